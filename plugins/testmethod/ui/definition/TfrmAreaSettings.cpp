/*
 * A dialog that edits the shape list as a table. The constructor fills the grid from ReadShapes,
 * and the buttons add a row, delete the focused row, or save. Saving reads the grid back into
 * rows, trimming every cell except the parameter names, and validates them with CheckShapes. Only
 * a list that passes is written to the borrowed item through WriteShapes, after which the dialog
 * closes with OK. Result reads the focused row's name from the grid.
 */
#include "plugins/testmethod/ui/definition/TfrmAreaSettings.h"

#include "ui_TfrmAreaSettings.h"

#include "package/model/ParamAttrItem.h"
#include "package/registry/Sys.h"

#include <QHeaderView>

namespace TestMethod {

namespace {
// The table has gcCount columns: 0 is the code, 1 the name, 2 to 7 the three name/value pairs, and
// gcExp (8) the formula.
enum Column { gcKey = 0, gcName = 1, gcParam0 = 2, gcExp = 8, gcCount = 9 };
}

TfrmAreaSettings::TfrmAreaSettings(TParamAttrItem& shapes, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmAreaSettings>())
    , m_shapes(shapes)
{
    ui->setupUi(this);
    setWindowTitle(shapes.GetDisplay());
    ui->gtv->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->gtv->horizontalHeader()->setStretchLastSection(true);
    const std::vector<TShapeRow> rows = ReadShapes(shapes);
    ui->gtv->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TShapeRow& row = rows[size_t(r)];
        SetCell(r, gcKey, row.Key);
        SetCell(r, gcName, row.Name);
        for (int n = 0; n < 3; ++n) {
            // Parameter n fills columns 2+2n (name) and 3+2n (value); for example, SP1 uses
            // columns 4 and 5.
            SetCell(r, gcParam0 + 2 * n, row.Param[size_t(n)]);
            SetCell(r, gcParam0 + 2 * n + 1, row.Value[size_t(n)]);
        }
        SetCell(r, gcExp, row.Exp);
    }
    if (!rows.empty())
        FocusRow(0);
    connect(ui->btnAdd, &QPushButton::clicked, this, &TfrmAreaSettings::AddRow);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TfrmAreaSettings::DeleteRow);
    // SaveAndExit's bool result is not needed here; on failure the dialog simply stays open.
    connect(ui->btnSave, &QPushButton::clicked, this, [this] { SaveAndExit(); });
}

TfrmAreaSettings::~TfrmAreaSettings() = default;

void TfrmAreaSettings::SetCell(int row, int column, const QString& text)
{
    // An existing cell is reused; otherwise a new item is created and handed to the table.
    if (QTableWidgetItem* cell = ui->gtv->item(row, column))
        cell->setText(text);
    else
        ui->gtv->setItem(row, column, new QTableWidgetItem(text));
}

QString TfrmAreaSettings::Text(int row, int column) const
{
    QTableWidgetItem* cell = ui->gtv->item(row, column);
    // A cell with no item reads as empty text.
    return cell ? cell->text() : QString();
}

int TfrmAreaSettings::RowCount() const
{
    return ui->gtv->rowCount();
}

void TfrmAreaSettings::FocusRow(int row)
{
    ui->gtv->setCurrentCell(row, gcKey);
}

void TfrmAreaSettings::AddRow()
{
    const int r = ui->gtv->rowCount();
    ui->gtv->setRowCount(r + 1);
    for (int c = 0; c < gcCount; ++c)
        SetCell(r, c, QString());
    FocusRow(r);
}

void TfrmAreaSettings::DeleteRow()
{
    const int r = ui->gtv->currentRow();
    // With no current row, nothing is removed.
    if (r >= 0)
        ui->gtv->removeRow(r);
}

std::vector<TShapeRow> TfrmAreaSettings::Rows() const
{
    std::vector<TShapeRow> rows;
    for (int r = 0; r < ui->gtv->rowCount(); ++r) {
        TShapeRow row{Text(r, gcKey).trimmed(), Text(r, gcName).trimmed(), {}, {}, Text(r, gcExp).trimmed()};
        for (int n = 0; n < 3; ++n) {
            // Parameter names are kept as typed; every other cell is trimmed.
            row.Param[size_t(n)] = Text(r, gcParam0 + 2 * n);
            row.Value[size_t(n)] = Text(r, gcParam0 + 2 * n + 1).trimmed();
        }
        rows.push_back(row);
    }
    return rows;
}

bool TfrmAreaSettings::SaveAndExit()
{
    const std::vector<TShapeRow> rows = Rows();
    const QString error = CheckShapes(rows);
    // On an error nothing is written, and the dialog stays open.
    if (!error.isEmpty()) {
        sys().Dialogs()->ShowError(error);
        return false;
    }
    // The item changes only after the whole list has passed, then the dialog closes with OK.
    WriteShapes(m_shapes, rows);
    accept();
    return true;
}

QString TfrmAreaSettings::Result() const
{
    const int r = ui->gtv->currentRow();
    // Reads the grid, so the result is still available after a save has closed the dialog.
    return r >= 0 ? Text(r, gcName).trimmed() : QString();
}

} // namespace TestMethod
