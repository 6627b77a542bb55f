// <poll.h> is not included: its fortified inline wrapper would clash with
// the definition of poll() below.
#include "tests/transport/PollRecorder.h"

#include <dlfcn.h>

namespace {

constexpr long long kEndlessMs = 1000LL * 1000 * 1000;  // what a wait without end counts as

thread_local PollRecorder* t_recorder = nullptr;

}  // namespace

PollRecorder::PollRecorder()
{
    t_recorder = this;
}

PollRecorder::~PollRecorder()
{
    t_recorder = nullptr;
}

void PollRecorder::Record(int timeoutMs)
{
    m_requestedMs += timeoutMs < 0 ? kEndlessMs : timeoutMs;
    ++m_calls;
}

struct pollfd;

// Exported despite the hidden default, so that loaded libraries bind to it.
extern "C" __attribute__((visibility("default"))) int poll(struct pollfd* fds, unsigned long count, int timeoutMs)
{
    using Poll = int (*)(struct pollfd*, unsigned long, int);
    static const Poll next = reinterpret_cast<Poll>(::dlsym(RTLD_NEXT, "poll"));
    if (t_recorder) {
        t_recorder->Record(timeoutMs);
        timeoutMs = 0;
    }
    return next(fds, count, timeoutMs);
}
