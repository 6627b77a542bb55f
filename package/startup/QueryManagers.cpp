/*
 * Keeps named publishers: each key is registered once with a query object, which may be null and
 * is not owned. Asking for an entry's descriptor or item asks its query for that key at that
 * moment, so nothing fetched is kept. The three managers differ only in which query method fetches
 * the item and in the duplicate message, and the UI manager also asks for the descriptor during
 * registration.
 */
#include "package/startup/QueryManagers.h"

#include "package/registry/SysException.h"
#include "package/files/SysFunction.h"

// ---- TQueryManager -----------------------------------------------------------------------------

template <class Query, class Item, class IManager>
int TQueryManager<Query, Item, IManager>::IndexOf(const QString& key) const
{
    // Letter case is ignored; since Reg refuses duplicates, at most one entry matches.
    for (int i = 0; i < Count(); ++i) {
        if (m_items[size_t(i)].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

template <class Query, class Item, class IManager>
const typename TQueryManager<Query, Item, IManager>::Entry& TQueryManager<Query, Item, IManager>::At(int index) const
{
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    return m_items[size_t(index)];
}

template <class Query, class Item, class IManager>
IKeyDisplayValue* TQueryManager<Query, Item, IManager>::GetKDV(int index)
{
    const Entry& e = At(index);
    // An entry registered with a null query yields null instead of raising.
    return e.query ? e.query->GetKDV(e.key) : nullptr;
}

template <class Query, class Item, class IManager>
Item* TQueryManager<Query, Item, IManager>::GetItem(int index)
{
    // A copy of the entry, so key and query stay valid for Fetch even if the list changes while
    // Fetch runs.
    const Entry e = At(index);
    return e.query ? Fetch(e.query, e.key) : nullptr;
}

template <class Query, class Item, class IManager>
void TQueryManager<Query, Item, IManager>::Reg(const QString& key, Query* query)
{
    // The check ignores letter case, so "Ui" after "UI" raises, the key taking the place of %s in
    // the manager's message.
    if (IndexOf(key) >= 0)
        throw Exception(Format(DuplicateMessage(), {key}));
    // The entry is added only after BeforeReg, so an exception there leaves the list unchanged.
    if (query)
        BeforeReg(query, key);
    m_items.push_back({key, query});
}

template <class Query, class Item, class IManager>
void TQueryManager<Query, Item, IManager>::UnReg(const QString& key)
{
    const int index = IndexOf(key);
    // An unknown key is ignored, and the query is never freed here.
    if (index >= 0)
        m_items.erase(m_items.begin() + index);
}

// The member definitions live only in this file, so these three combinations are the only ones
// that link.
template class TQueryManager<IExportChannelQuery, IExportChannel, IChannelManager>;
template class TQueryManager<IExportControlChannelQuery, IExportControlChannel, IControlChannelManager>;
template class TQueryManager<IUIQuery, IUI, IUIManager>;

// ---- the three publication managers -------------------------------------------------------------

TChannelManager::TChannelManager() = default;
TChannelManager::~TChannelManager() = default;

IExportChannel* TChannelManager::Fetch(IExportChannelQuery* query, const QString& key)
{
    return query->GetChannel(key);
}

QString TChannelManager::DuplicateMessage() const
{
    return QStringLiteral("error ChannelManager.Reg %s");
}

TControlChannelManager::TControlChannelManager() = default;
TControlChannelManager::~TControlChannelManager() = default;

IExportControlChannel* TControlChannelManager::Fetch(IExportControlChannelQuery* query, const QString& key)
{
    return query->GetControlChannel(key);
}

QString TControlChannelManager::DuplicateMessage() const
{
    return QStringLiteral("error ChannelManager.Reg %s");
}

TUIManager::TUIManager() = default;
TUIManager::~TUIManager() = default;

IUI* TUIManager::Fetch(IUIQuery* query, const QString& key)
{
    return query->GetUI(key);
}

QString TUIManager::DuplicateMessage() const
{
    return QStringLiteral("error exists <%s>!");
}

// Because Reg adds the entry only after this call, a query that raises when asked for the key's
// descriptor stops the registration.
void TUIManager::BeforeReg(IUIQuery* query, const QString& key)
{
    // The descriptor is asked for again on every GetKDV; keeping it would only
    // keep a pointer that its publisher may free.
    query->GetKDV(key);
}
