#pragma once

// The clock of the benchmarks: CPU time of the calling thread. The machines
// they run on are shared, and wall time would count the other programs'
// turns on the cores as well.

#include <ctime>

// CPU time of the calling thread since it started, in ms.
inline double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Laps of thread CPU time, in ms.
class TThreadTimer
{
public:
    TThreadTimer() { start(); }
    void start() { m_start = ThreadCpuMs(); }
    // Since start.
    double ms() const { return ThreadCpuMs() - m_start; }

private:
    double m_start = 0;
};
