#pragma once

// Records the waits that code on this thread asks of poll() while a recorder
// is alive, and lets poll() return at once instead. A test sees how long a
// call would have blocked without waiting for it and without measuring time.
// The test program defines poll() itself (and exports it), so a library it
// loads reaches this definition first.

class PollRecorder
{
public:
    PollRecorder();
    ~PollRecorder();
    PollRecorder(const PollRecorder&) = delete;
    PollRecorder& operator=(const PollRecorder&) = delete;

    // The sum of the timeouts asked for, ms (a wait without end counts as a
    // very long one).
    long long RequestedMs() const { return m_requestedMs; }
    int Calls() const { return m_calls; }
    void Clear() { m_requestedMs = 0, m_calls = 0; }

    // Called by poll() on this thread.
    void Record(int timeoutMs);

private:
    long long m_requestedMs = 0;
    int m_calls = 0;
};
