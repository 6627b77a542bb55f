#include "link/VekClock.h"

#include <chrono>
#include <thread>

quint32 TSystemClock::Now()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return static_cast<quint32>(static_cast<quint64>(ms));
}

void TSystemClock::Sleep(quint32 ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

IVekClock& SystemClock()
{
    static TSystemClock clock;
    return clock;
}
