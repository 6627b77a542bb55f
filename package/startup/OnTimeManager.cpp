/*
 * Calls the timer listeners kept in one vector, in order of appending. A removal during a pass
 * leaves a null in place, so positions do not shift under the running loop; the nulls are erased
 * when the outermost pass ends. m_passes counts nested passes, and m_running is a stack of the
 * listeners currently inside their OnTime, which a nested pass skips.
 */
#include "package/startup/OnTimeManager.h"

#include <algorithm>

TRegistration AppendOnTime(IOnTimeManager* manager, IOnTime* listener)
{
    manager->Append(listener);
    return TRegistration(manager, [manager, listener] { manager->Remove(listener); });
}

// ---- TOnTimeManager -------------------------------------------------------------------------------

TOnTimeManager::TOnTimeManager() = default;
TOnTimeManager::~TOnTimeManager() = default;

int TOnTimeManager::Count() const
{
    // Nulls left by a removal during a pass are not counted.
    return int(std::count_if(m_listeners.begin(), m_listeners.end(), [](IOnTime* l) { return l != nullptr; }));
}

int TOnTimeManager::Append(IOnTime* listener)
{
    m_listeners.push_back(listener);
    return int(m_listeners.size()) - 1;
}

void TOnTimeManager::Remove(IOnTime* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    // Removing nullptr does nothing, because nulls are placeholders.
    if (it == m_listeners.end() || !listener)
        return;
    // Erasing during a pass would move the next listener onto the current index, and the loop
    // would skip it.
    if (m_passes > 0)
        *it = nullptr; // the running pass skips it; compacted when the pass ends
    else
        m_listeners.erase(it);
}

void TOnTimeManager::Compact()
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), nullptr), m_listeners.end());
}

void TOnTimeManager::OnTime(QObject* sender)
{
    struct Pass
    {
        TOnTimeManager& m;
        explicit Pass(TOnTimeManager& manager) : m(manager) { ++m.m_passes; }
        ~Pass()
        {
            // Only the outermost pass compacts: an inner one would move entries under the outer
            // loop's index. A destructor runs even when a listener throws.
            if (--m.m_passes == 0)
                m.Compact();
        }
    } pass(*this);
    struct Running
    {
        std::vector<IOnTime*>& running;
        Running(std::vector<IOnTime*>& list, IOnTime* listener) : running(list) { running.push_back(listener); }
        ~Running() { running.pop_back(); }
    };
    // The size at the start bounds the loop, so listeners appended during the pass are not called
    // until the next one.
    const size_t count = m_listeners.size();
    for (size_t i = 0; i < count && i < m_listeners.size(); ++i) {
        IOnTime* listener = m_listeners[i];
        if (!listener || std::find(m_running.begin(), m_running.end(), listener) != m_running.end())
            continue;
        // Popped again when OnTime returns or throws.
        Running running(m_running, listener);
        listener->OnTime(sender);
    }
}
