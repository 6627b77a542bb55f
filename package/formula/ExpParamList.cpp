/*
 * Keeps a formula's parameters in a list that owns them and compares names without regard to
 * letter case. Add changes the value of a name already listed and appends any other name. SetValue
 * and GetValue answer false for an unknown name.
 */
#include "package/formula/ExpParamList.h"

void TExpParamList::Add(const QString& name, const QString& value)
{
    if (TParamItem* item = m_items.Find(name)) {
        item->Value = value;
        return;
    }
    // The stored Name keeps the letter case of the first Add; a later Add that differs only in
    // case changes the value alone.
    m_items.Add(name, std::make_unique<TParamItem>(TParamItem{name, value}));
}

bool TExpParamList::SetValue(const QString& name, const QString& value)
{
    TParamItem* item = m_items.Find(name);
    if (!item)
        return false;
    item->Value = value;
    return true;
}

bool TExpParamList::GetValue(const QString& name, QString& value) const
{
    const TParamItem* item = m_items.Find(name);
    if (!item)
        return false;
    value = item->Value;
    return true;
}

QString TExpParamList::GetParamName(int index) const
{
    const TParamItem* item = m_items.At(index);
    return item ? item->Name : QString();
}
