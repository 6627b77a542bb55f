#pragma once

#include "model/KeyDisplayValue.h"

#include <memory>
#include <vector>

// A multicast notification: an ordered list of handlers, each called with
// the sender. A handler that raises is passed over and the next one called.
class QUENDA_EXPORT TDelegateEvent : public TKeyDisplayValue, public virtual IDelegateEvent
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

// A handler appended for the lifetime of this object: removed again when it
// goes, so an event never calls a receiver that is gone. The event must
// outlive the connection.
class QUENDA_EXPORT TEventConnection
{
public:
    TEventConnection() = default;
    TEventConnection(IDelegateEvent* event, TNotifyEvent handler);
    ~TEventConnection();
    TEventConnection(TEventConnection&& other) noexcept;
    TEventConnection& operator=(TEventConnection&& other) noexcept;
    TEventConnection(const TEventConnection&) = delete;
    TEventConnection& operator=(const TEventConnection&) = delete;

    // Removes the handler now; harmless when already done.
    void Disconnect();
    bool IsConnected() const { return m_event != nullptr; }

private:
    IDelegateEvent* m_event = nullptr;
    TNotifyEvent m_handler;
};
