#include "package/registry/SysClock.h"

#include <chrono>
#include <thread>

namespace {

using Steady = std::chrono::steady_clock;

// Taken while the shared library is loaded, before main runs.
const Steady::time_point g_programStart = Steady::now();

} // namespace

qint64 TProgramClock::Milliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - g_programStart).count();
}

void TProgramClock::Sleep(qint64 ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
