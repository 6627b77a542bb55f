/*
 * Helpers that keep parameter rows in a three-column QTableWidget: a hidden key, a read-only name
 * and a value. A value cell with check-state data is a switch and reads as "True"/"False"; any
 * other cell reads as its text. Value and SetValue are the single path between cells and strings,
 * which Rows, Load and Store all go through. Load and Store pair rows with the group's children by
 * key and touch only rows whose key has a child.
 */
#include "package/ui/ParamGrid.h"

#include "package/files/KeyCompare.h"
#include "package/files/XmlAttribute.h"
#include "package/model/ParamAttrItem.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolButton>

namespace ParamGrid {

namespace {

bool IsSwitch(const QTableWidgetItem* cell)
{
    // AddRow gives switch cells an Unchecked state, so they carry check-state data; plain cells
    // never get any, so this test tells the two apart.
    return cell->data(Qt::CheckStateRole).isValid();
}

} // namespace

void Setup(QTableWidget* grid, int nameWidth, int valueWidth)
{
    // The key stays in the table for Row, Load and Store but is not shown.
    grid->setColumnHidden(kKey, true);
    // Both widths must be positive; otherwise the column widths are left as they were.
    if (nameWidth > 0 && valueWidth > 0) {
        grid->setColumnWidth(kName, nameWidth);
        grid->setColumnWidth(kValue, valueWidth);
        // Never narrower than its texts.
        grid->horizontalHeader()->setMinimumSectionSize(qMin(nameWidth, valueWidth));
    }
    // Set after the widths, so the name column's width then follows its texts.
    grid->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::ResizeToContents);
}

int AddRow(QTableWidget* grid, const QString& key, const QString& name, bool isSwitch)
{
    const int row = grid->rowCount();
    grid->insertRow(row);
    auto* caption = new QTableWidgetItem(name);
    caption->setFlags(caption->flags() & ~Qt::ItemIsEditable);
    auto* value = new QTableWidgetItem;
    if (isSwitch) {
        // A switch is ticked by its check box only, never typed into, and it starts unchecked.
        value->setFlags((value->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        value->setCheckState(Qt::Unchecked);
    }
    // The grid takes ownership of the three items.
    grid->setItem(row, kKey, new QTableWidgetItem(key));
    grid->setItem(row, kName, caption);
    grid->setItem(row, kValue, value);
    return row;
}

QToolButton* AddButton(QTableWidget* grid, int row, const QString& buttonName)
{
    QTableWidgetItem* value = grid->item(row, kValue);
    // The text under the button must not be edited in place; the button opens the editor.
    value->setFlags(value->flags() & ~Qt::ItemIsEditable);
    auto* holder = new QWidget(grid);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the button to the right edge of the cell.
    layout->addStretch();
    auto* button = new QToolButton(holder);
    button->setObjectName(buttonName);
    button->setText(QStringLiteral("…"));
    layout->addWidget(button);
    grid->setCellWidget(row, kValue, holder);
    return button;
}

int Row(const QTableWidget* grid, const QString& key)
{
    // A null grid gives -1. Keys are compared with SameKey, and the first matching row wins.
    for (int row = 0; grid && row < grid->rowCount(); ++row)
        if (SameKey(grid->item(row, kKey)->text(), key))
            return row;
    return -1;
}

QString Value(const QTableWidget* grid, int row)
{
    const QTableWidgetItem* cell = grid->item(row, kValue);
    if (IsSwitch(cell))
        return cell->checkState() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False");
    return cell->text();
}

void SetValue(QTableWidget* grid, int row, const QString& value)
{
    QTableWidgetItem* cell = grid->item(row, kValue);
    if (IsSwitch(cell))
        cell->setCheckState(XmlBoolean(value) ? Qt::Checked : Qt::Unchecked);
    else
        cell->setText(value);
}

std::vector<TParamRow> Rows(const QTableWidget* grid)
{
    std::vector<TParamRow> rows;
    for (int row = 0; row < grid->rowCount(); ++row)
        rows.push_back({grid->item(row, kKey)->text(), grid->item(row, kName)->text(), Value(grid, row)});
    return rows;
}

void Load(QTableWidget* grid, const TParamAttrItem& group)
{
    // Rows whose key matches no child keep their current value.
    for (int row = 0; row < grid->rowCount(); ++row)
        if (TParamAttrItem* child = group.GetChildByKey(grid->item(row, kKey)->text()))
            SetValue(grid, row, child->GetValue());
}

void Store(const QTableWidget* grid, TParamAttrItem& group)
{
    // Children with no matching row, and rows with no matching child, are left untouched.
    for (int row = 0; row < grid->rowCount(); ++row)
        if (TParamAttrItem* child = group.GetChildByKey(grid->item(row, kKey)->text()))
            child->SetValue(Value(grid, row));
}

} // namespace ParamGrid
