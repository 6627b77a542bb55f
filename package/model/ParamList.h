#pragma once

#include "package/model/KeyDisplayValue.h"

#include <memory>
#include <vector>

// A keyed list of TParam objects that owns them. Each is listed under its
// key at the time it was added; keys are compared without regard to letter
// case, duplicates are allowed and the first one wins on lookup.
class QUENDA_EXPORT TParamList : public TParam
{
public:
    using TParam::TParam;
    ~TParamList() override;

    // Takes the object; returns its position.
    int Add(std::unique_ptr<TParam> param);
    int Count() const { return int(m_items.size()); }
    // Position of the first object listed under the key, -1 when absent.
    int IndexOf(const QString& key) const;
    // The object at the position, owned by the list; raises EListError outside the list.
    TParam* GetParam(int index) const;
    // The first object listed under the key; nullptr when absent.
    TParam* GetParam(const QString& key) const;
    // Frees and removes the object at the position; raises EListError outside the list.
    void Delete(int index);
    // Frees every object, last first.
    void Clear();

private:
    struct Entry
    {
        QString key;
        std::unique_ptr<TParam> param;
    };
    std::vector<Entry> m_items;
};
