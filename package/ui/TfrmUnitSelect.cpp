/*
 * Implements the unit chooser. The constructor hides every column from kFirstHidden on and wires
 * the buttons and the double click. The first show fills the type list and runs the first query;
 * later shows keep what the operator entered. btnQueryClick refills the grid from
 * TUnitSearch::Find. UnitId and UnitTypeId read hidden columns of the focused row through Cell.
 */
#include "package/ui/TfrmUnitSelect.h"

#include "ui_TfrmUnitSelect.h"

#include "package/db/UnitSearch.h"
#include "package/registry/Sys.h"

#include <QTableWidget>

namespace {

// The grid's columns: the three shown (type, name, sign), then the hidden
// ones (eng_ut, id, utid, k, issys).
enum { kColId = 4, kColUtid = 5, kFirstHidden = 3 };

} // namespace

TfrmUnitSelect::TfrmUnitSelect(QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmUnitSelect>())
{
    ui->setupUi(this);
    // Only the type, name and sign columns stay visible.
    for (int c = kFirstHidden; c < ui->gUnits->columnCount(); ++c)
        ui->gUnits->setColumnHidden(c, true);
    connect(ui->btnQuery, &QPushButton::clicked, this, &TfrmUnitSelect::btnQueryClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmUnitSelect::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click ends the dialog like OK, so it also needs a focused row.
    connect(ui->gUnits, &QTableWidget::cellDoubleClicked, this, &TfrmUnitSelect::btnOKClick);
}

TfrmUnitSelect::~TfrmUnitSelect() = default;

QTableWidget* TfrmUnitSelect::Grid() const
{
    return ui->gUnits;
}

void TfrmUnitSelect::showEvent(QShowEvent* event)
{
    // m_filled limits the database queries to the first show.
    if (!m_filled) {
        m_filled = true;
        FillTypes();
        btnQueryClick();
    }
    TfrmBaseForm::showEvent(event);
}

void TfrmUnitSelect::FillTypes()
{
    ui->cbbType->clear();
    // The empty first entry, with empty data, stands for all types.
    ui->cbbType->addItem(QString(), QString());
    try {
        for (const TUnitTypeEntry& type : TUnitSearch().Types())
            ui->cbbType->addItem(type.Name, type.Id);
    } catch (const std::exception& e) {
        // On failure the list keeps the empty entry and any types added before the error.
        sys().Dialogs()->ShowError(e);
    }
    ui->cbbType->setCurrentIndex(0);
}

void TfrmUnitSelect::btnQueryClick()
{
    // Index 0 sends an empty type to Find; any other entry sends its stored id.
    const QString type = ui->cbbType->currentIndex() > 0 ? ui->cbbType->currentData().toString() : QString();
    QTableWidget* grid = ui->gUnits;
    // The old results are cleared first, so a failing query leaves the grid empty.
    grid->setRowCount(0);
    try {
        for (const TUnitSearchRow& unit : TUnitSearch().Find(type, ui->teName->text())) {
            const int row = grid->rowCount();
            grid->insertRow(row);
            // This order sets the columns: Id lands in column 4 and TypeId in 5, the positions
            // kColId and kColUtid read.
            const QString texts[] = {unit.TypeName, unit.Name, unit.Sign, unit.TypeEngName,
                                     unit.Id,       unit.TypeId, unit.K,  unit.IsSys};
            for (int c = 0; c < int(std::size(texts)); ++c)
                grid->setItem(row, c, new QTableWidgetItem(texts[c]));
        }
    } catch (const std::exception& e) {
        sys().Dialogs()->ShowError(e);
    }
    // Focusing the first result lets OK work right after a query without a click.
    if (grid->rowCount() > 0)
        grid->setCurrentCell(0, 0);
}

QString TfrmUnitSelect::Cell(int column) const
{
    const int row = ui->gUnits->currentRow();
    // With no focused row, or no item in that cell, the result is empty.
    const QTableWidgetItem* item = row >= 0 ? ui->gUnits->item(row, column) : nullptr;
    return item ? item->text() : QString();
}

QString TfrmUnitSelect::UnitId() const
{
    return Cell(kColId);
}

QString TfrmUnitSelect::UnitTypeId() const
{
    return Cell(kColUtid);
}

void TfrmUnitSelect::btnOKClick()
{
    // Without a focused row the click does nothing and the dialog stays open.
    if (ui->gUnits->currentRow() >= 0)
        accept();
}
