#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <vector>

// Named objects in insertion order; names compared without regard to
// letter case; the list owns the objects.
template <class T>
class TItemList
{
public:
    int Count() const { return int(m_items.size()); }
    int IndexOf(const QString& name) const
    {
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].first.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }
    T* Find(const QString& name) const
    {
        const int i = IndexOf(name);
        return i < 0 ? nullptr : m_items[size_t(i)].second.get();
    }
    // The entry at the position; nullptr outside the list.
    T* At(int index) const
    {
        return index < 0 || index >= Count() ? nullptr : m_items[size_t(index)].second.get();
    }
    QString NameAt(int index) const { return index < 0 || index >= Count() ? QString() : m_items[size_t(index)].first; }
    void Add(const QString& name, std::unique_ptr<T> item) { m_items.emplace_back(name, std::move(item)); }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::pair<QString, std::unique_ptr<T>>> m_items;
};
