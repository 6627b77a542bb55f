/*
 * Implements the column editor for the report query. SetColumns copies each TQueryColumn into a
 * row, keeps the input in m_given, and sorts the rows by column index. Columns reads the rows back
 * in shown order. Each column starts from the given one with the same field, so members without a
 * cell keep their values. Numbers are stored as integers under the edit role; a cell that no
 * longer parses as an integer falls back to the given value.
 */
#include "plugins/testmethod/ui/print/TfrmQueryFieldSettings.h"

#include "ui_TfrmQueryFieldSettings.h"

#include "package/ui/BaseForm.h"

#include <QHeaderView>

namespace TestMethod {

namespace {

// The cell columns of each row; kBand is hidden by the constructor.
enum { kField = 0, kCaption = 1, kBand = 2, kColIndex = 3, kWidth = 4, kVisible = 5 };

QTableWidgetItem* ReadOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QTableWidgetItem* NumberItem(int value, bool editable)
{
    auto* item = new QTableWidgetItem;
    // Stored as an int, so sorting compares numbers rather than text: 10 sorts after 9.
    item->setData(Qt::EditRole, value);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

int NumberOf(const QTableWidgetItem* item, int fallback)
{
    bool ok = false;
    // The text is trimmed, then parsed: " 12 " gives 12, while "abc", an empty cell or a missing
    // item gives the fallback.
    const int value = item ? item->data(Qt::EditRole).toString().trimmed().toInt(&ok) : 0;
    return ok ? value : fallback;
}

} // namespace

TfrmQueryFieldSettings::TfrmQueryFieldSettings(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmQueryFieldSettings>())
{
    ui->setupUi(this);
    setFont(TfrmBaseForm::HouseFont());
    ui->gtv1->setColumnHidden(kBand, true);
    QHeaderView* header = ui->gtv1->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(kCaption, QHeaderView::Stretch);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmQueryFieldSettings::~TfrmQueryFieldSettings() = default;

QTableWidget* TfrmQueryFieldSettings::Grid() const
{
    return ui->gtv1;
}

void TfrmQueryFieldSettings::SetColumns(const std::vector<TQueryColumn>& columns)
{
    m_given = columns;
    QTableWidget* grid = ui->gtv1;
    // Sorting is off while filling; otherwise rows could move as items are set, and later cells
    // would land in the wrong rows.
    grid->setSortingEnabled(false);
    grid->setRowCount(int(columns.size()));
    for (int row = 0; row < int(columns.size()); ++row) {
        const TQueryColumn& c = columns[size_t(row)];
        grid->setItem(row, kField, ReadOnlyItem(c.Field));
        grid->setItem(row, kCaption, new QTableWidgetItem(c.Caption));
        grid->setItem(row, kBand, NumberItem(c.BandIndex, false));
        grid->setItem(row, kColIndex, NumberItem(c.ColIndex, true));
        grid->setItem(row, kWidth, NumberItem(c.Width, true));
        auto* visible = new QTableWidgetItem;
        // Checkable but not editable: the box toggles, and the cell opens no text editor.
        visible->setFlags((visible->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        visible->setCheckState(c.Visible ? Qt::Checked : Qt::Unchecked);
        grid->setItem(row, kVisible, visible);
    }
    grid->setSortingEnabled(true);
    grid->sortItems(kColIndex, Qt::AscendingOrder);
}

std::vector<TQueryColumn> TfrmQueryFieldSettings::Columns() const
{
    std::vector<TQueryColumn> columns;
    const QTableWidget* grid = ui->gtv1;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QString field = grid->item(row, kField)->text();
        TQueryColumn column;
        // Searches all given columns, so if two share a field the last one wins. An unknown field
        // starts from a default TQueryColumn.
        for (const TQueryColumn& given : m_given)
            if (given.Field == field)
                column = given;
        column.Field = field;
        column.Caption = grid->item(row, kCaption)->text();
        // The fallback is the given value, so a number cell edited into text keeps the old number.
        column.BandIndex = NumberOf(grid->item(row, kBand), column.BandIndex);
        column.ColIndex = NumberOf(grid->item(row, kColIndex), column.ColIndex);
        column.Width = NumberOf(grid->item(row, kWidth), column.Width);
        column.Visible = grid->item(row, kVisible)->checkState() == Qt::Checked;
        columns.push_back(column);
    }
    return columns;
}

} // namespace TestMethod
