/*
 * Implements the three-column parameter grids. Setup sizes a grid, and AddRow appends one row per
 * parameter item. Load, Store, Row, Value and SetValue move values between the value cells and a
 * group's children, matched through the hidden key column. Check-box rows are marked by a custom
 * data role on the value cell, and Value and SetValue branch on that mark, so a row's kind is
 * fixed when it is added.
 */
#include "ui/VekParamGrid.h"

#include "files/SysFunction.h"
#include "model/ParamAttrItem.h"

#include <QHeaderView>
#include <QTableWidget>

namespace VekParamGrid {

namespace {

// This role on the value cell marks check-box rows. Cells without it read as false and are handled
// as text.
constexpr int kCheckRole = Qt::UserRole + 1;  // the row edits a Boolean

// Any text that StrToBool rejects counts as false, so SetValue never throws here and an unreadable
// stored value shows as unchecked.
bool ReadBool(const QString& text)
{
    try {
        return StrToBool(text);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void Setup(QTableWidget* grid, int nameWidth, int valueWidth)
{
    grid->setColumnHidden(kKey, true);
    grid->setColumnWidth(kName, nameWidth);
    // Never narrower than its texts.
    grid->horizontalHeader()->setMinimumSectionSize(nameWidth < valueWidth ? nameWidth : valueWidth);
    grid->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::ResizeToContents);
    grid->setColumnWidth(kValue, valueWidth);
    grid->verticalHeader()->setDefaultSectionSize(25);
}

void AddRow(QTableWidget* grid, const TParamAttrItem& item, const QString& sign, bool firstOnly, bool checkBox)
{
    QString name = item.GetDisplay();
    const QString marker = QStringLiteral("[UNIT]");
    // For example, "Speed[UNIT]/[UNIT]" with sign "mm" becomes "Speedmm/mm", or "Speedmm/[UNIT]"
    // when firstOnly is set.
    if (!firstOnly)
        name.replace(marker, sign);
    else if (const int at = name.indexOf(marker); at >= 0)
        name.replace(at, marker.size(), sign);
    // Rows are appended, so the grid keeps the order of the AddRow calls.
    const int row = grid->rowCount();
    grid->insertRow(row);
    auto* key = new QTableWidgetItem(item.StoredKey());
    auto* caption = new QTableWidgetItem(name);
    caption->setFlags(caption->flags() & ~Qt::ItemIsEditable);
    auto* value = new QTableWidgetItem;
    if (checkBox) {
        value->setData(kCheckRole, true);
        // Check-box cells toggle but open no text editor, and they stay unchecked until Load sets
        // them.
        value->setFlags((value->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        value->setCheckState(Qt::Unchecked);
    }
    grid->setItem(row, kKey, key);
    grid->setItem(row, kName, caption);
    grid->setItem(row, kValue, value);
}

int Row(const QTableWidget* grid, const QString& key)
{
    // This assumes every row has a key item, which AddRow always sets. The first match wins.
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->item(row, kKey)->text().compare(key, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

QString Value(const QTableWidget* grid, int row)
{
    const QTableWidgetItem* cell = grid->item(row, kValue);
    // Check-box rows read as "True" or "False"; other rows give the cell text as typed.
    if (cell->data(kCheckRole).toBool())
        return cell->checkState() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False");
    return cell->text();
}

void SetValue(QTableWidget* grid, int row, const QString& value)
{
    QTableWidgetItem* cell = grid->item(row, kValue);
    if (cell->data(kCheckRole).toBool())
        cell->setCheckState(ReadBool(value) ? Qt::Checked : Qt::Unchecked);
    else
        cell->setText(value);
}

void Load(QTableWidget* grid, const TParamAttrItem& group)
{
    // Rows whose key has no child in the group are left as they are, and Store skips them the same
    // way.
    for (int row = 0; row < grid->rowCount(); ++row)
        if (TParamAttrItem* child = group.GetChildByKey(grid->item(row, kKey)->text()))
            SetValue(grid, row, child->GetValue());
}

void Store(const QTableWidget* grid, TParamAttrItem& group)
{
    for (int row = 0; row < grid->rowCount(); ++row)
        if (TParamAttrItem* child = group.GetChildByKey(grid->item(row, kKey)->text()))
            child->SetValue(Value(grid, row));
}

} // namespace VekParamGrid
