#pragma once

#include "package/intf/BaseIntf.h"

#include <QString>

// What a channel needs from the running system: the sample index of the
// current timer tick, the other channels by key and the millisecond clock.
// Channels take it through this narrow interface so that their arithmetic
// can be driven without the system object (tests give a context of their own).
class QUENDA_EXPORT IChannelContext
{
public:
    virtual ~IChannelContext() = default;
    // The sample index of the current timer tick (advanced once per tick).
    virtual int SampleIndex() = 0;
    // The channel registered under the key with the channel manager, owned by
    // its publisher while the key is registered; nullptr when none is.
    virtual IExportChannel* FindChannel(const QString& key) = 0;
    // A monotonic clock, ms (the system's: since the program started).
    virtual double TickCount() = 0;
};

// The context of channels that were given none: the system object's sample
// index, channel manager and clock.
QUENDA_EXPORT IChannelContext& SystemChannelContext();
