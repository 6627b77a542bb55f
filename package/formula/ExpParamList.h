#pragma once

#include "package/formula/ItemList.h"
#include "package/registry/QuendaGlobal.h"

// A formula parameter: its name and the text of its value.
struct TParamItem
{
    QString Name;
    QString Value;
};

// The parameters of a formula, in order of first appearance: the evaluator's
// own parameter list (not the parameter tree's TParamList).
class QUENDA_EXPORT TExpParamList
{
public:
    // Adds the parameter, or sets its value when the name is listed.
    void Add(const QString& name, const QString& value);
    // False when the name is not listed.
    bool SetValue(const QString& name, const QString& value);
    bool GetValue(const QString& name, QString& value) const;
    // The name at the position; empty outside the list.
    QString GetParamName(int index) const;
    int Count() const { return m_items.Count(); }
    void Clear() { m_items.Clear(); }

private:
    TItemList<TParamItem> m_items;
};
