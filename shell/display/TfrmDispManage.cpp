/*
 * Shows one row per display type and reads back its two tick columns. SetRows keeps the rows it
 * was given, and Rows returns that copy with only ShowValue and ShowSpeed taken from the grid. The
 * hidden key, kind, unit type and zero columns are therefore written but never read back.
 */
#include "shell/display/TfrmDispManage.h"
#include "ui_TfrmDispManage.h"

#include <QHeaderView>

namespace {
// These are column indexes into the grid. kReserved is always written unticked and never read.
enum Column { kKey, kName, kShowValue, kShowSpeed, kReserved, kKind, kUnitType, kCanZero };

QTableWidgetItem* Tick(bool ticked)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    return item;
}
} // namespace

TfrmDispManage::TfrmDispManage(QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmDispManage>())
{
    ui->setupUi(this);
    // Only the name and the two tick columns stay visible.
    for (int column : {kKey, kReserved, kKind, kUnitType, kCanZero})
        ui->grid->setColumnHidden(column, true);
    ui->grid->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
    connect(ui->btnSaveExit, &QPushButton::clicked, this, &QDialog::accept);
    if (parent)
        move(parent->window()->geometry().center() - rect().center());
}

TfrmDispManage::~TfrmDispManage() = default;

void TfrmDispManage::SetRows(const QList<TDisplayManage::TTypeRow>& rows)
{
    m_rows = rows;
    ui->grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const TDisplayManage::TTypeRow& row = rows[r];
        ui->grid->setItem(r, kKey, new QTableWidgetItem(row.Key));
        auto* name = new QTableWidgetItem(row.Display);
        // The name is read-only; the ticks are the only edits the table offers.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        ui->grid->setItem(r, kName, name);
        ui->grid->setItem(r, kShowValue, Tick(row.ShowValue));
        ui->grid->setItem(r, kShowSpeed, Tick(row.ShowSpeed));
        ui->grid->setItem(r, kReserved, Tick(false));
        ui->grid->setItem(r, kKind, new QTableWidgetItem(QString::number(row.Kind)));
        ui->grid->setItem(r, kUnitType, new QTableWidgetItem(row.UnitType));
        ui->grid->setItem(r, kCanZero, new QTableWidgetItem(row.IsCanZero ? QStringLiteral("1") : QStringLiteral("0")));
    }
}

QList<TDisplayManage::TTypeRow> TfrmDispManage::Rows() const
{
    // Rows assumes the grid still has exactly the rows SetRows made. Each row must hold tick items
    // at kShowValue and kShowSpeed.
    QList<TDisplayManage::TTypeRow> rows = m_rows;
    for (int r = 0; r < rows.size(); ++r) {
        rows[r].ShowValue = ui->grid->item(r, kShowValue)->checkState() == Qt::Checked;
        rows[r].ShowSpeed = ui->grid->item(r, kShowSpeed)->checkState() == Qt::Checked;
    }
    return rows;
}

void TfrmDispManage::SetTick(int row, int column, bool ticked)
{
    // Row and column must name an item SetRows created, which for a tick means kShowValue or
    // kShowSpeed.
    ui->grid->item(row, column)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}
