#include "package/model/DelegateEvent.h"

#include <algorithm>

TDelegateEvent::TDelegateEvent() = default;

TDelegateEvent::~TDelegateEvent() = default;

int TDelegateEvent::Append(const TNotifyEvent& handler)
{
    m_items.push_back(std::make_shared<TNotifyEvent>(handler));
    return Count() - 1;
}

void TDelegateEvent::Remove(const TNotifyEvent& handler)
{
    const int i = IndexOf(handler);
    if (i >= 0)
        m_items.erase(m_items.begin() + i);
}

int TDelegateEvent::IndexOf(const TNotifyEvent& handler) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_items[size_t(i)]->SameHandler(handler))
            return i;
    }
    return -1;
}

void TDelegateEvent::Exec(QObject* sender)
{
    // The entries of the moment: handlers appended during the run are not
    // called in it, handlers removed during the run are not called any more.
    const std::vector<std::shared_ptr<TNotifyEvent>> snapshot = m_items;
    for (const auto& entry : snapshot) {
        if (entry->IsEmpty())
            continue;
        const bool stillThere = std::any_of(m_items.begin(), m_items.end(),
                                            [&](const auto& item) { return item == entry; });
        if (!stillThere)
            continue;
        try {
            (*entry)(sender);
        } catch (...) {
            // A failing handler must not keep the others from their notification.
        }
    }
}

TRegistration AppendHandler(IDelegateEvent* event, const TNotifyEvent& handler)
{
    if (!event)
        return {};
    event->Append(handler);
    return TRegistration(event, [event, handler] { event->Remove(handler); });
}
