#pragma once

#include "package/model/KeyDisplayValue.h"
#include "package/registry/Registration.h"

#include <memory>
#include <vector>

// A multicast notification: an ordered list of handlers, each called with
// the sender. A handler that raises is passed over and the next one called.
// Its life token lets the handles of AppendHandler outlive it harmlessly.
class QUENDA_EXPORT TDelegateEvent : public TKeyDisplayValue, public virtual IDelegateEvent, public TLifeToken
{
public:
    TDelegateEvent();
    ~TDelegateEvent() override;

    int Append(const TNotifyEvent& handler) override;
    void Remove(const TNotifyEvent& handler) override;
    void Exec(QObject* sender) override;
    // Position of the first entry of that receiver and method, -1 when none.
    int IndexOf(const TNotifyEvent& handler) const;
    int Count() const { return int(m_items.size()); }

private:
    // Entries are shared with a running Exec, so a handler that removes
    // entries of the same event never leaves Exec holding a freed one.
    std::vector<std::shared_ptr<TNotifyEvent>> m_items;
};

// Appends the handler and hands back the handle that removes it again, so an
// event never calls a receiver that is gone. A handle that outlives a
// TDelegateEvent does nothing; any other event must outlive the handle.
[[nodiscard]] QUENDA_EXPORT TRegistration AppendHandler(IDelegateEvent* event, const TNotifyEvent& handler);
