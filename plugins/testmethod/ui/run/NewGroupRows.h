#pragma once

// The rows of the new-group dialog and what it does with them, without a
// window: the proposed group number, the shape rows, the record code of the
// values typed and their application to the test's parameters.

#include <QString>
#include <QStringList>

#include <vector>

class TParamAttrItem;

namespace TestMethod {

class TMethodTest;

struct TNewGroupRow
{
    QString Key;
    QString Name;
    QString Value;
    QString Used;
    QString Index;
    // The PARAM item behind the row (borrowed); nullptr for the shape rows SP0..SP2.
    TParamAttrItem* Item = nullptr;
};

class TNewGroupRows
{
public:
    // One row per PARAM item whose "used" reads true, sorted by "index"
    // (a non-number sorts as 99, equal indexes keep the item order); after
    // the row of "SS" its three shape rows. Each row shows its item's value,
    // "ZH" the proposal for the next group (from the online group numbers
    // when the test has an online configuration).
    explicit TNewGroupRows(TMethodTest& test);

    // The group number proposed after the current one. Without online group
    // numbers: NextStr of it. With them: the next listed number, the same
    // number when it is the last, and for a number not listed NextStr of it
    // when other numbers are allowed, else empty.
    static QString ProposeGroup(const QString& current, const QStringList& online, bool otherNumbersAllowed);

    std::vector<TNewGroupRow>& Rows() { return m_rows; }
    // Row index of that key (case-insensitive); -1 when there is none.
    int RowOf(const QString& key) const;
    // The "SS" row shows the shape named so and the shape rows take its
    // parameter names and values; a name no shape has changes nothing.
    void FillShape(const QString& name);
    // The record code the rows make, built as the test builds it from its
    // items (pk items in item order, "key" lists by the child's key, × "k").
    // Raises EConvertError when a value or factor of a "k" item is not a number.
    QString RecordCode() const;
    // The rows' texts into their items; the chosen shape's spv0..spv2 from the shape rows.
    void Apply();

private:
    QString RowValue(TParamAttrItem* item) const;

    TMethodTest& m_test;
    std::vector<TNewGroupRow> m_rows;
};

} // namespace TestMethod
