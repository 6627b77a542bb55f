/*
 * Keeps owned TParam objects in insertion order under the key each had when added, with lookups by
 * position or by key; every removal takes the object out of its entry before the entry goes.
 */
#include "package/model/ParamList.h"

#include "package/registry/SysException.h"

TParamList::~TParamList()
{
    Clear();
}

int TParamList::Add(std::unique_ptr<TParam> param)
{
    // A null object is listed under the empty key.
    QString key = param ? param->GetKey() : QString();
    m_items.push_back({std::move(key), std::move(param)});
    return Count() - 1;
}

int TParamList::IndexOf(const QString& key) const
{
    for (int i = 0; i < Count(); ++i) {
        // Linear scan, so a key added twice is always found at its first position.
        if (m_items[size_t(i)].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TParam* TParamList::GetParam(int index) const
{
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    return m_items[size_t(index)].param.get();
}

TParam* TParamList::GetParam(const QString& key) const
{
    const int i = IndexOf(key);
    return i < 0 ? nullptr : m_items[size_t(i)].param.get();
}

void TParamList::Delete(int index)
{
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    // Take the object out first: its destructor may look at this list.
    std::unique_ptr<TParam> gone = std::move(m_items[size_t(index)].param);
    m_items.erase(m_items.begin() + index);
}

void TParamList::Clear()
{
    while (!m_items.empty()) {
        // As in Delete, the object is destroyed only after its entry has been popped.
        std::unique_ptr<TParam> gone = std::move(m_items.back().param);
        m_items.pop_back();
    }
}
