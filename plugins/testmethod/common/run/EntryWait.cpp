/*
 * Sets up the wait for the entry force and decides when loading begins. Reset arms nothing. Offer
 * arms once the load reaches the entry force, and from then on passes each reading to Rising.
 * Rising keeps the newest RiseSamples readings in a sliding window and tests whether they rise
 * strictly from at or above the entry force.
 */
#include "plugins/testmethod/common/run/EntryWait.h"

#include <algorithm>

namespace TestMethod {

void TEntryWait::Reset(float entryForce, int riseSamples)
{
    m_entryForce = entryForce;
    m_riseSamples = std::clamp(riseSamples, 0, kSlots);
    m_armed = false;
    m_count = 0;
}

bool TEntryWait::Offer(float time, float load)
{
    if (!m_armed && load >= m_entryForce)
        m_armed = true;
    return m_armed && Rising(time, load);
}

bool TEntryWait::Rising(float time, float load)
{
    if (m_riseSamples < 1)
        return true;
    if (m_count < m_riseSamples) {
        m_buffer[size_t(m_count)] = {time, load};
    } else {
        std::move(m_buffer.begin() + 1, m_buffer.begin() + m_riseSamples, m_buffer.begin());
        m_buffer[size_t(m_riseSamples - 1)] = {time, load};
    }
    ++m_count;
    // With riseSamples 3, the first three readings only fill the buffer. The fourth shifts the
    // oldest out and is the first to be checked.
    if (m_count <= m_riseSamples)
        return false;
    if (m_buffer[0].Load < m_entryForce)
        return false;
    for (int i = 0; i + 1 < m_riseSamples; ++i)
        if (!(m_buffer[size_t(i)].Load < m_buffer[size_t(i + 1)].Load))
            return false;
    return true;
}

} // namespace TestMethod
