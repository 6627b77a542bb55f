#pragma once

// The simulator's console for a test that runs it as a child process
// (--console): every well-formed host frame is reported on standard output
// as "HOST cccc" (its command code in four hexadecimal digits), and lines
// on standard input act on the machine from outside the controller:
//   force N     a fresh specimen carries N newtons from now on
//   break       the specimen fails now
//   split N     the next real-time frame, reporting N newtons, in two datagrams
//   garbage N   N datagrams of garbage to the host (TSimGarbage)
//   lose        what the host sent and waits unread is dropped (a link that was down)
//   deaf        from now on the host's frames are dropped unread; real-time frames go on
//   listen      the host's frames are taken again
//   stutter FIRST LAST STEP RUN
//               held up again and again: holds of FIRST, FIRST + STEP, ... up
//               to LAST ms, running RUN ms between them (TSimController::Stutter)
// Unknown or malformed lines are answered on standard error and ignored.

#include "tools/vek-sim/SimController.h"

#include <cstdint>
#include <string>

class TSimConsole
{
public:
    // The controller is borrowed and must outlive the console.
    explicit TSimConsole(TSimController& controller);

    // Bytes read from standard input, any split; each complete line is
    // acted on. Returns the complaints about refused lines (one per line,
    // each ending in a newline), empty when every line was taken.
    std::string Feed(const char* data, size_t size);
    // One line without its end; false with the reason in error.
    bool Handle(const std::string& line, std::string& error);

    // The report line of a host frame with that command code, newline included.
    static std::string HostFrameLine(uint16_t command);

    // Longest line kept while waiting for its end; a longer one is refused.
    static constexpr size_t kMaxLine = 256;

private:
    // "stutter FIRST LAST STEP RUN"; false with the reason in error.
    bool Stutter(const std::string& line, std::string& error);

    TSimController& m_controller;
    std::string m_pending;
    bool m_discarding = false; // inside a line that grew too long
};
