/*
 * Builds the rows of a new-group form from the test's PARAM group without any widgets. The
 * constructor picks the used items, orders them, inserts three shape rows after SS and proposes
 * the next ZH value. FillShape refills the shape rows from a child of the SS item. RecordCode lets
 * the test build its code from the row values in place of the items' own values, and Apply writes
 * the row values back into the items and into the chosen shape's spv attributes. Row indexes shift
 * when the shape rows are inserted, so rows are always found by key through RowOf.
 */
#include "plugins/testmethod/ui/run/NewGroupRows.h"

#include "plugins/testmethod/common/MethodTest.h"
#include "plugins/testmethod/common/definition/NumberText.h"

#include "package/files/KeyCompare.h"
#include "package/files/SysFunction.h"
#include "package/files/XmlAttribute.h"
#include "package/model/ParamAttrItem.h"

#include <algorithm>

namespace TestMethod {

TNewGroupRows::TNewGroupRows(TMethodTest& test)
    : m_test(test)
{
    // A missing PARAM group leaves no rows, because the loop tests the pointer.
    TParamAttrItem* params = test.ParamGroup(QStringLiteral("PARAM"));
    for (int i = 0; params && i < params->Count(); ++i) {
        TParamAttrItem* item = params->GetChild(i);
        if (!XmlBoolean(item->GetAttrValue(QStringLiteral("used"))))
            continue;
        // Item keeps the pointer so that RowValue and Apply can find the parameter behind the row
        // again.
        m_rows.push_back({item->GetKey(), item->GetDisplay(), item->GetValue(), item->GetAttrValue(QStringLiteral("used")),
                          item->GetAttrValue(QStringLiteral("index")), item});
    }
    // Example: indexes "2", "x", "1" sort as 1, 2, x, because "x" counts as 99.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const TNewGroupRow& a, const TNewGroupRow& b) {
        return TextToInt(a.Index, 99) < TextToInt(b.Index, 99);
    });
    // SS is looked up after sorting, so the shape rows land right after its sorted place.
    const int ss = RowOf(QStringLiteral("SS"));
    if (ss >= 0) {
        // A copy, not a reference: the inserts below may reallocate the vector.
        const TNewGroupRow shape = m_rows[size_t(ss)];
        // Each insert goes in at ss+1 and n counts down from 2, so the rows end up as SP0, SP1,
        // SP2.
        for (int n = 2; n >= 0; --n)
            m_rows.insert(m_rows.begin() + ss + 1,
                          {QStringLiteral("SP%1").arg(n), QStringLiteral("--"), QString(), shape.Used, shape.Index, nullptr});
        // Until a shape matches the SS value, the shape rows keep the name "--" and an empty
        // value.
        FillShape(shape.Value);
    }
    const int zh = RowOf(QStringLiteral("ZH"));
    if (zh < 0)
        return;
    QStringList numbers;
    bool open = true;
    // open starts true, so a call that leaves it unchanged counts as an open list.
    const bool online = test.OnlineGroupNumbers(numbers, open);
    // No row is inserted after this point, so the reference stays valid.
    QString& value = m_rows[size_t(zh)].Value;
    if (!online)
        value = ProposeGroup(value, {}, true);
    else if (numbers.isEmpty() && !open)
        value.clear(); // a closed list without numbers admits none
    else
        value = ProposeGroup(value, numbers, open);
}

// Example with online {"A1","A2","A3"}: "A1" gives "A2", "A3" stays "A3", and "B7" gives
// NextStr("B7"), or empty when the list is closed.
QString TNewGroupRows::ProposeGroup(const QString& current, const QStringList& online, bool otherNumbersAllowed)
{
    if (online.isEmpty())
        return NextStr(current);
    // The match is exact and case-sensitive, unlike the key lookups.
    const qsizetype at = online.indexOf(current);
    if (at >= 0)
        return at + 1 < online.size() ? online.at(at + 1) : current;
    return otherNumbersAllowed ? NextStr(current) : QString();
}

int TNewGroupRows::RowOf(const QString& key) const
{
    // With duplicate keys, the first row wins.
    for (size_t r = 0; r < m_rows.size(); ++r)
        if (SameKey(m_rows[r].Key, key))
            return int(r);
    return -1;
}

void TNewGroupRows::FillShape(const QString& name)
{
    const int ss = RowOf(QStringLiteral("SS"));
    // The shape rows have no item, and an SS row without an item has no shapes to search.
    if (ss < 0 || !m_rows[size_t(ss)].Item)
        return;
    TParamAttrItem* shape = m_rows[size_t(ss)].Item->GetChildByValue(name);
    if (!shape)
        return;
    // This is set only after a shape is found, so an unknown name leaves the SS value as it was.
    m_rows[size_t(ss)].Value = name;
    for (int n = 0; n < 3; ++n) {
        const int row = RowOf(QStringLiteral("SP%1").arg(n));
        if (row < 0)
            continue;
        // spnN and spvN feed row SPN; for example, SP0 takes spn0 and spv0.
        m_rows[size_t(row)].Name = shape->GetAttrValue(QStringLiteral("spn%1").arg(n));
        m_rows[size_t(row)].Value = shape->GetAttrValue(QStringLiteral("spv%1").arg(n));
    }
}

// Items without a row, such as unused ones, fall back to their stored value. The code therefore
// mixes typed and stored values.
QString TNewGroupRows::RowValue(TParamAttrItem* item) const
{
    for (const TNewGroupRow& row : m_rows)
        if (row.Item == item)
            return row.Value;
    return item->GetValue();
}

QString TNewGroupRows::RecordCode() const
{
    // The test walks its own items and asks the lambda for each value. The lambda reads the rows
    // only.
    return m_test.RecordCode([this](TParamAttrItem* item) { return RowValue(item); });
}

void TNewGroupRows::Apply()
{
    // The shape rows are skipped here, since they have no item; their values go to the shape
    // below.
    for (const TNewGroupRow& row : m_rows)
        if (row.Item)
            row.Item->SetValue(row.Value);
    const int ss = RowOf(QStringLiteral("SS"));
    if (ss < 0)
        return;
    // The shape is found by the SS row's current value, which is the last one chosen or read from
    // the grid.
    TParamAttrItem* shape = m_rows[size_t(ss)].Item->GetChildByValue(m_rows[size_t(ss)].Value);
    if (!shape)
        return;
    for (int n = 0; n < 3; ++n) {
        const int row = RowOf(QStringLiteral("SP%1").arg(n));
        const QString name = QStringLiteral("spv%1").arg(n);
        const int at = shape->IndexOfAttr(name);
        // A missing spvN attribute is appended, so the shape holds all three afterwards. The
        // constructor inserts the SP rows together with SS, so row is valid here.
        TParam* attr = at >= 0 ? shape->GetAttr(at) : shape->AttrAppend(name);
        attr->SetValue(m_rows[size_t(row)].Value);
    }
}

} // namespace TestMethod
