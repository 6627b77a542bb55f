/*
 * A modal picker for an online sample. FillOnlineSelect builds a read-only grid from a
 * TOnlineSelection, focuses the first row and sizes the form. OK, by btn3 or a double click,
 * accepts only when rows exist; afterwards FocusedCell reads the chosen row by column index.
 */
#include "plugins/testmethod/kelt/TfrmOnLineSelect.h"

#include "ui_TfrmOnLineSelect.h"

#include <QHeaderView>

namespace TestMethod {

namespace {
constexpr int kRowHeight = 25;
constexpr int kColumnWidth = 120;
} // namespace

TfrmOnLineSelect::TfrmOnLineSelect(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmOnLineSelect>())
{
    ui->setupUi(this);
    ui->gtv1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    ui->gtv1->horizontalHeader()->setSectionsMovable(false);
    connect(ui->btn3, &QPushButton::clicked, this, &TfrmOnLineSelect::btn3Click);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on any cell accepts, and the clicked cell is already current by then.
    connect(ui->gtv1, &QTableWidget::cellDoubleClicked, this, [this] { btn3Click(); });
}

TfrmOnLineSelect::~TfrmOnLineSelect() = default;

void TfrmOnLineSelect::FillOnlineSelect(const TOnlineSelection& selection)
{
    QTableWidget* grid = ui->gtv1;
    // clear drops the old items and header items, so a refill starts empty.
    grid->clear();
    grid->setColumnCount(int(selection.Keys.size()));
    grid->setHorizontalHeaderLabels(selection.Captions);
    for (int j = 0; j < grid->columnCount(); ++j) {
        // Each header keeps its key under UserRole; this relies on one caption per key, as
        // MakeOnlineSelection gives, so that every column has a header item.
        grid->horizontalHeaderItem(j)->setData(Qt::UserRole, selection.Keys[j]);
        grid->setColumnWidth(j, kColumnWidth);
    }
    grid->setRowCount(int(selection.Rows.size()));
    for (int i = 0; i < grid->rowCount(); ++i) {
        for (int j = 0; j < grid->columnCount(); ++j) {
            // value(j) gives an empty string for a row shorter than the column count.
            auto* item = new QTableWidgetItem(selection.Rows[size_t(i)].value(j));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grid->setItem(i, j, item);
        }
    }
    if (grid->rowCount() > 0)
        SetFocusedRow(0);
    // Only the width follows the selection; the height stays as designed.
    resize(selection.Width, height());
}

void TfrmOnLineSelect::btn3Click()
{
    if (ui->gtv1->rowCount() > 0)
        accept();
}

int TfrmOnLineSelect::FocusedRow() const
{
    return ui->gtv1->currentRow();
}

void TfrmOnLineSelect::SetFocusedRow(int row)
{
    // Column 0 is made current so that FocusedRow reports this row.
    ui->gtv1->setCurrentCell(row, 0);
    ui->gtv1->selectRow(row);
}

QString TfrmOnLineSelect::FocusedCell(int column) const
{
    // With no current row, currentRow is -1, item() returns null and the result is empty.
    const QTableWidgetItem* item = ui->gtv1->item(FocusedRow(), column);
    return item ? item->text() : QString();
}

} // namespace TestMethod
