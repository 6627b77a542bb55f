#include "plugins/testmethod/common/run/FrameAge.h"

#include <algorithm>

namespace TestMethod {

void TFrameAge::Reset()
{
    *this = TFrameAge();
}

void TFrameAge::Take(qint64 now, double frameTime)
{
    if (!m_any) {
        m_any = true;
        m_age = 0;
        m_lastSpan = 0;
        m_moved = 0;
    } else {
        const double span = double(now - m_lastTake) * 0.001;
        const double moved = frameTime - m_lastFrame;
        // A clock that went back (a controller started again) says nothing
        // of the age: the frame starts the count afresh.
        m_age = moved < 0 ? 0 : std::clamp(m_age + span - moved, 0.0, span + m_lastSpan);
        m_lastSpan = span;
        m_moved = std::max(moved, 0.0);
    }
    m_lastTake = now;
    m_lastFrame = frameTime;
}

} // namespace TestMethod
