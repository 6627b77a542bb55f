#pragma once

#include "package/channels/ExportChannel.h"

#include <QMap>

// A context the test drives: sample index, clock and registered channels.
class TTestContext : public IChannelContext
{
public:
    int SampleIndex() override { return index; }
    IExportChannel* FindChannel(const QString& key) override { return channels.value(key.toUpper(), nullptr); }
    double TickCount() override { return tick; }

    void Register(const QString& key, IExportChannel* channel) { channels.insert(key.toUpper(), channel); }
    // The next timer tick.
    void Tick() { ++index; }

    int index = 0;
    double tick = 0; // ms
    QMap<QString, IExportChannel*> channels;
};

// A channel whose next value the test sets; counts its recomputations.
class TManualChannel : public TExportChannel
{
public:
    explicit TManualChannel(IChannelContext* context, double value = 0)
        : TExportChannel(context)
        , next(value)
    {
    }
    double next;
    int computed = 0;

protected:
    void GetCurrValue() override
    {
        if (!IsNeedRefresh())
            return;
        ++computed;
        m_currValue = next;
    }
};
