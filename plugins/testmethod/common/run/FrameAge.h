#pragma once

#include <QtGlobal>

namespace TestMethod {

// How old the frame a run takes is when the tick takes it, next to the
// freshest frames of the run. A tick takes the newest frame the device
// read, and the device reads after the run's step (in the tick before): a
// tick held up (the program stalled) takes a frame that waited as long.
// The controller stamps its frames: between two frames taken its clock
// moved by f s, the program's by e s; the frame taken now lags the freshest
// by as much as e went beyond f since then, never less than 0.
//
// The controller's clock is trusted for short spans only: an age is never
// more than the program's time since the take before the last (a frame the
// device read after that take), so a controller whose clock runs slow, or a
// wrong time factor, leaves no growing shift.
class TFrameAge
{
public:
    // Up to this age (s) a frame counts as the tick's own: the frames'
    // spacing and the timer's jitter make the ages of fresh frames differ
    // by as much.
    static constexpr double kTickSlack = 0.1;

    // A new run: no frame taken yet.
    void Reset();
    // The frame taken at now (ms of the program's clock) with its time stamp
    // (s of the controller's clock); its age follows.
    void Take(qint64 now, double frameTime);
    // s the frame taken last is older than the run's freshest; 0 for the first.
    double Age() const { return m_age; }
    // Age() when above kTickSlack, else 0: what the frame's time is moved back by.
    double Late() const { return m_age > kTickSlack ? m_age : 0; }
    // s the controller's clock moved from the frame taken before to the one
    // taken last (0 for the first, or when its clock went back).
    double Moved() const { return m_moved; }

private:
    bool m_any = false;
    qint64 m_lastTake = 0;   // ms
    double m_lastFrame = 0;  // s of the controller
    double m_lastSpan = 0;   // s between the two takes before
    double m_age = 0;        // s
    double m_moved = 0;      // s of the controller
};

} // namespace TestMethod
