/*
 * Keeps the owned type objects of TTypeManager as a vector of key and object. Reg makes an object
 * through the type class and IndexOf finds it without letter case. UnReg and Clear free an object
 * only after taking it out of the list. Only the two instantiations at the end are available to
 * other files.
 */
#include "package/startup/TypeManagers.h"

#include "package/model/KeyDisplayValue.h"
#include "package/registry/SysException.h"

template <class IType, class IManager, class TClass>
int TTypeManager<IType, IManager, TClass>::IndexOf(const QString& key) const
{
    // A linear search: "vek.so" finds "Vek.so", and -1 means absent.
    for (int i = 0; i < Count(); ++i) {
        if (m_items[size_t(i)].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

template <class IType, class IManager, class TClass>
IType* TTypeManager<IType, IManager, TClass>::GetItem(int index)
{
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    // The pointer is borrowed and is freed by UnReg of its key.
    return m_items[size_t(index)].object.get();
}

template <class IType, class IManager, class TClass>
void TTypeManager<IType, IManager, TClass>::Reg(const QString& key, const TClass& typeClass)
{
    // Checked before the type class runs, so a duplicate builds no object, and any failure here
    // leaves the list unchanged.
    if (IndexOf(key) >= 0)
        throw Exception(key + QStringLiteral(" Is Exists ！"));
    std::unique_ptr<IType> object = typeClass ? typeClass() : nullptr;
    if (!object)
        throw Exception(key + QStringLiteral(": the type class made no object"));
    // The type carries its registration key.
    if (auto* kdv = dynamic_cast<TKeyDisplayValue*>(object.get()))
        kdv->SetKey(key);
    m_items.push_back({key, std::move(object)});
}

template <class IType, class IManager, class TClass>
void TTypeManager<IType, IManager, TClass>::UnReg(const QString& key)
{
    const int index = IndexOf(key);
    if (index < 0)
        return;
    // Out of the list first: the type's destructor may look at the manager.
    std::unique_ptr<IType> gone = std::move(m_items[size_t(index)].object);
    // gone outlives the erase and frees the type on return.
    m_items.erase(m_items.begin() + index);
}

template <class IType, class IManager, class TClass>
QStringList TTypeManager<IType, IManager, TClass>::Keys() const
{
    QStringList keys;
    for (const Entry& e : m_items)
        keys.append(e.key);
    return keys;
}

template <class IType, class IManager, class TClass>
void TTypeManager<IType, IManager, TClass>::Clear()
{
    while (!m_items.empty()) {
        // Last registered first, each out of the list before its destructor runs.
        std::unique_ptr<IType> gone = std::move(m_items.back().object);
        m_items.pop_back();
    }
}

template class TTypeManager<IDeviceType, IDeviceTypeManager, TDeviceTypeClass>;
template class TTypeManager<ITestType, ITestTypeManager, TTestTypeClass>;

TDeviceTypeManager::TDeviceTypeManager() = default;
TDeviceTypeManager::~TDeviceTypeManager() = default;

TTestTypeManager::TTestTypeManager() = default;
TTestTypeManager::~TTestTypeManager() = default;
