#pragma once

#include "channels/ExportChannel.h"

// The elapsed time of a run, s: the time since the run's start, read from a
// clock channel (the channel named by this channel's value, normally
// "APP.TIME") and, with a Factor above 0, advanced while the force rises by
// the force increase divided by the commanded loading speed. The value moves
// only while the test state is tsEntry, tsTest or tsFinally.
class TExportChannelTestTime : public TExportChannel
{
public:
    explicit TExportChannelTestTime(IChannelContext* context = nullptr);
    ~TExportChannelTestTime() override;

    // StartTime := the source's reading; value, maximum and LastAux := 0;
    // Adjusted and LastSource := StartTime.
    void Start();
    // Moves the start: the value grows by the old start - newStart.
    void ShiftStart(double newStart);
    // Keeps the clock channel (borrowed); nullptr looks the channel named by
    // the value up in the channel manager. A bound source sets Adjusted and
    // LastSource to its reading.
    void Bind(IExportChannel* source);
    // The force channel of the run (borrowed; nullptr: none); LastAux := its reading.
    void SetAux(IExportChannel* channel);

    IExportChannel* Source() const { return m_source; }
    IExportChannel* Aux() const { return m_aux; }
    double StartTime() const { return m_startTime; }

    double Rate = 0;    // speed of the current load step, force units per s
    double Factor = 0;  // weight of the force-based correction; 0 switches it off

protected:
    void GetCurrValue() override;

private:
    static bool Measuring();

    IExportChannel* m_source = nullptr;
    IExportChannel* m_aux = nullptr;
    double m_startTime = 0;
    double m_lastAux = 0;
    double m_adjusted = 0;
    double m_lastSource = 0;
};
