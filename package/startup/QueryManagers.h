#pragma once

#include "package/registry/IntfObj.h"
#include "package/registry/Registration.h"
#include "package/intf/ManagerIntf.h"

#include <vector>

// Registers the query under the key and hands back the handle that unregisters it.
// A handle that outlives a manager of this file does nothing.
template <class Manager, class Query>
[[nodiscard]] TRegistration RegQuery(Manager* manager, const QString& key, Query* query)
{
    manager->Reg(key, query);
    return TRegistration(manager, [manager, key] { manager->UnReg(key); });
}

// Keys published with a query interface that answers for them, in the order
// of registration; keys compare without letter case and the first wins. The
// manager does not own the queries: every publisher unregisters its keys
// before it goes (TRegistration does it).
template <class Query, class Item, class IManager>
class QUENDA_EXPORT TQueryManager : public virtual IManager, public TLifeToken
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
