#pragma once

#include "plugins/testmethod/common/run/TestSample.h"

#include <array>

namespace TestMethod {

// The wait for the entry force before a block loads: the load must reach
// the entry force once, and then the newest readings (RiseSamples of them,
// at most kSlots) must rise strictly from at or above it.
class TEntryWait
{
public:
    static constexpr int kSlots = 64;

    // Before every block: disarmed, no readings; riseSamples is bounded to 0..kSlots.
    void Reset(float entryForce, int riseSamples);

    // One tick's reading (time in s, load in N): true when loading begins.
    // Arms once the load reaches the entry force; armed, with no readings
    // asked for, it begins at once; otherwise the reading is kept and the
    // check runs from the call after the buffer became full: the oldest kept
    // load at or above the entry force and every kept load strictly below the next.
    bool Offer(float time, float load);

    bool Armed() const { return m_armed; }
    int RiseSamples() const { return m_riseSamples; }
    // The kept readings, oldest first (RiseSamples of them once full).
    int Kept() const { return m_count < m_riseSamples ? m_count : m_riseSamples; }
    const TTestSample& Reading(int index) const { return m_buffer.at(size_t(index)); }

private:
    bool Rising(float time, float load);

    float m_entryForce = 0;
    int m_riseSamples = 0;
    bool m_armed = false;
    int m_count = 0; // readings offered while armed
    std::array<TTestSample, kSlots> m_buffer{};
};

} // namespace TestMethod
