#pragma once

#include "registry/IntfObj.h"
#include "intf/ManagerIntf.h"

#include <functional>
#include <memory>
#include <vector>

// Lets a registration handle tell whether its manager still exists.
class QUENDA_EXPORT TManagerLife
{
public:
    std::weak_ptr<const void> LifeToken() const { return m_life; }

private:
    std::shared_ptr<const void> m_life = std::make_shared<int>(0);
};

// One registration in a manager, undone when the handle goes (or at Release).
// The publisher keeps it as a member declared after what it registers, so
// the registration goes before the registered object does. When the manager
// is already gone the handle does nothing.
class QUENDA_EXPORT TRegistration
{
public:
    TRegistration() = default;
    TRegistration(std::function<void()> undo, const IInterface* manager);
    ~TRegistration();
    TRegistration(TRegistration&& other) noexcept;
    TRegistration& operator=(TRegistration&& other) noexcept;
    TRegistration(const TRegistration&) = delete;
    TRegistration& operator=(const TRegistration&) = delete;

    // Undoes the registration now.
    void Release();
    bool Active() const { return bool(m_undo); }

private:
    std::function<void()> m_undo;
    std::weak_ptr<const void> m_life;
    bool m_tracked = false;
};

// Registers the query under the key and hands back the handle that unregisters it.
template <class Manager, class Query>
TRegistration RegQuery(Manager* manager, const QString& key, Query* query)
{
    manager->Reg(key, query);
    return TRegistration([manager, key] { manager->UnReg(key); }, manager);
}

// Appends the timer listener and hands back the handle that removes it.
QUENDA_EXPORT TRegistration AppendOnTime(IOnTimeManager* manager, IOnTime* listener);

// Keys published with a query interface that answers for them, in the order
// of registration; keys compare without letter case and the first wins. The
// manager does not own the queries: every publisher unregisters its keys
// before it goes (TRegistration does it).
template <class Query, class Item, class IManager>
class QUENDA_EXPORT TQueryManager : public virtual IManager, public TManagerLife
{
public:
    int Count() const override { return int(m_items.size()); }
    int IndexOf(const QString& key) const override;
    // Asks the query at the position for its descriptor; EListError outside the list.
    IKeyDisplayValue* GetKDV(int index) override;
    // Asks the query at the position for the item (a panel is made on every request).
    Item* GetItem(int index) override;
    // A known key raises the manager's message and keeps the first registration.
    void Reg(const QString& key, Query* query) override;
    void UnReg(const QString& key) override;

protected:
    virtual Item* Fetch(Query* query, const QString& key) = 0;
    virtual QString DuplicateMessage() const = 0;
    virtual void BeforeReg(Query*, const QString&) {}

private:
    struct Entry
    {
        QString key;
        Query* query;
    };
    const Entry& At(int index) const;
    std::vector<Entry> m_items;
};

class QUENDA_EXPORT TChannelManager
    : public TIntfObj, public TQueryManager<IExportChannelQuery, IExportChannel, IChannelManager>
{
public:
    using OwnIntfs = TIntfList<IChannelManager>;
    TChannelManager();
    ~TChannelManager() override;

protected:
    IExportChannel* Fetch(IExportChannelQuery* query, const QString& key) override;
    QString DuplicateMessage() const override;
};

class QUENDA_EXPORT TControlChannelManager
    : public TIntfObj, public TQueryManager<IExportControlChannelQuery, IExportControlChannel, IControlChannelManager>
{
public:
    using OwnIntfs = TIntfList<IControlChannelManager>;
    TControlChannelManager();
    ~TControlChannelManager() override;

protected:
    IExportControlChannel* Fetch(IExportControlChannelQuery* query, const QString& key) override;
    QString DuplicateMessage() const override;
};

class QUENDA_EXPORT TUIManager : public TIntfObj, public TQueryManager<IUIQuery, IUI, IUIManager>
{
public:
    using OwnIntfs = TIntfList<IUIManager>;
    TUIManager();
    ~TUIManager() override;

protected:
    IUI* Fetch(IUIQuery* query, const QString& key) override;
    QString DuplicateMessage() const override;
    // The publisher is asked for the key's descriptor when it registers.
    void BeforeReg(IUIQuery* query, const QString& key) override;
};

// The listeners of the main window's timer, called in the order of appending.
// Listeners are not owned; each removes itself before it goes.
class QUENDA_EXPORT TOnTimeManager : public TIntfObj, public virtual IOnTimeManager, public TManagerLife
{
public:
    using OwnIntfs = TIntfList<IOnTimeManager>;
    TOnTimeManager();
    ~TOnTimeManager() override;

    // Adds at the end, duplicates allowed; returns the position.
    int Append(IOnTime* listener) override;
    // Removes the first occurrence; nothing when absent.
    void Remove(IOnTime* listener) override;
    // Calls the listeners present when the pass starts, first to last. A
    // listener removed during the pass is not called; one appended during it
    // waits for the next pass. A listener's exception ends the pass and
    // reaches the caller.
    void OnTime(QObject* sender) override;
    int Count() const;

private:
    void Compact();

    std::vector<IOnTime*> m_listeners; // nullptr: removed during a pass
    int m_passes = 0;                  // passes running (a listener may start one)
};
