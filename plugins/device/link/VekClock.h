#pragma once

#include <QtGlobal>

// The time source of the controller link: a millisecond tick that wraps like
// a 32-bit counter, and a sleep. The link polls the transport between sleeps;
// tests hand in a clock whose sleep only advances its tick, so no test waits
// through a real reply timeout.
class IVekClock
{
public:
    virtual ~IVekClock() = default;
    // Milliseconds of a monotonic clock, modulo 2^32. Differences of two ticks
    // (taken as unsigned) are the elapsed time even across the wrap.
    virtual quint32 Now() = 0;
    // Blocks the calling thread for about ms milliseconds. Pumps no events.
    virtual void Sleep(quint32 ms) = 0;
};

// The system object's clock (TSys::Clock). One shared instance serves every link.
class TSystemClock final : public IVekClock
{
public:
    quint32 Now() override;
    void Sleep(quint32 ms) override;
};

// The shared system clock; lives as long as the process.
IVekClock& SystemClock();
