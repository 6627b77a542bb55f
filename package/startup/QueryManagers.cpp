#include "startup/QueryManagers.h"

#include "registry/SysException.h"
#include "files/SysFunction.h"

#include <algorithm>

// ---- TRegistration -------------------------------------------------------------------------

TRegistration::TRegistration(std::function<void()> undo, const IInterface* manager)
    : m_undo(std::move(undo))
{
    if (const auto* life = dynamic_cast<const TManagerLife*>(manager)) {
        m_life = life->LifeToken();
        m_tracked = true;
    }
}

TRegistration::~TRegistration()
{
    Release();
}

TRegistration::TRegistration(TRegistration&& other) noexcept
    : m_undo(std::move(other.m_undo))
    , m_life(std::move(other.m_life))
    , m_tracked(other.m_tracked)
{
    other.m_undo = nullptr;
}

TRegistration& TRegistration::operator=(TRegistration&& other) noexcept
{
    if (this != &other) {
        Release();
        m_undo = std::move(other.m_undo);
        m_life = std::move(other.m_life);
        m_tracked = other.m_tracked;
        other.m_undo = nullptr;
    }
    return *this;
}

void TRegistration::Release()
{
    std::function<void()> undo = std::move(m_undo);
    m_undo = nullptr;
    if (!undo || (m_tracked && m_life.expired()))
        return;
    undo();
}

TRegistration AppendOnTime(IOnTimeManager* manager, IOnTime* listener)
{
    manager->Append(listener);
    return TRegistration([manager, listener] { manager->Remove(listener); }, manager);
}

// ---- TQueryManager -----------------------------------------------------------------------------

template <class Query, class Item, class IManager>
int TQueryManager<Query, Item, IManager>::IndexOf(const QString& key) const
{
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
    return e.query ? e.query->GetKDV(e.key) : nullptr;
}

template <class Query, class Item, class IManager>
Item* TQueryManager<Query, Item, IManager>::GetItem(int index)
{
    const Entry e = At(index);
    return e.query ? Fetch(e.query, e.key) : nullptr;
}

template <class Query, class Item, class IManager>
void TQueryManager<Query, Item, IManager>::Reg(const QString& key, Query* query)
{
    if (IndexOf(key) >= 0)
        throw Exception(Format(DuplicateMessage(), {key}));
    if (query)
        BeforeReg(query, key);
    m_items.push_back({key, query});
}

template <class Query, class Item, class IManager>
void TQueryManager<Query, Item, IManager>::UnReg(const QString& key)
{
    const int index = IndexOf(key);
    if (index >= 0)
        m_items.erase(m_items.begin() + index);
}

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

void TUIManager::BeforeReg(IUIQuery* query, const QString& key)
{
    // The descriptor is asked for again on every GetKDV; keeping it would only
    // keep a pointer that its publisher may free.
    query->GetKDV(key);
}

// ---- TOnTimeManager -------------------------------------------------------------------------------

TOnTimeManager::TOnTimeManager() = default;
TOnTimeManager::~TOnTimeManager() = default;

int TOnTimeManager::Count() const
{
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
    if (it == m_listeners.end() || !listener)
        return;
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
            if (--m.m_passes == 0)
                m.Compact();
        }
    } pass(*this);
    const size_t count = m_listeners.size();
    for (size_t i = 0; i < count && i < m_listeners.size(); ++i) {
        if (IOnTime* listener = m_listeners[i])
            listener->OnTime(sender);
    }
}
