#pragma once

// A system clock for tests: time moves only when the test (or a Sleep) moves
// it, so no test waits through a real timeout. Hand it to the system object:
//   auto clock = std::make_unique<fakes::ManualClock>();
//   fakes::ManualClock* time = clock.get();
//   sys().SetClock(std::move(clock));

#include "package/registry/SysClock.h"

namespace fakes {

class ManualClock : public ISysClock
{
public:
    qint64 now = 0; // ms since the program started
    qint64 Milliseconds() override { return now; }
    void Sleep(qint64 ms) override
    {
        if (ms > 0)
            now += ms;
    }
};

} // namespace fakes
