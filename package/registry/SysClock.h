#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QtGlobal>

// The system's millisecond clock: the time since the program started, from a
// monotonic source (never a clock since boot, so times kept as singles keep
// their precision however long the machine has run). The system object owns
// one (TSys::Clock); channels, the controller link, the runs and their holds
// take their time from it, and tests put a clock of their own in its place.
class QUENDA_EXPORT ISysClock
{
public:
    virtual ~ISysClock() = default;
    // Milliseconds since the program started; never decreases, never wraps.
    virtual qint64 Milliseconds() = 0;
    // Blocks the calling thread for about ms milliseconds (nothing for 0 or
    // less). Pumps no events.
    virtual void Sleep(qint64 ms) = 0;
};

// The program's clock: the steady clock, counted from the loading of the
// shared library, which the program links and so loads as it starts.
class QUENDA_EXPORT TProgramClock final : public ISysClock
{
public:
    qint64 Milliseconds() override;
    void Sleep(qint64 ms) override;
};
