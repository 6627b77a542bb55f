/*
 * Implements the manual upload window over a TOnlineUploadList bound to the test. The filter strip
 * becomes a TOnlineUploadFilter, Query has the list reload its rows, and FillGrid copies them into
 * the grid, keeping the record code in a hidden column. Upload asks through the replaceable
 * AskUpload callback, copies the grid's ticks back into the list's rows, uploads the ticked ones,
 * and writes each row's last error into the grid. Grid rows and list rows are matched by index, so
 * the grid is refilled after every query. An empty date box holds a sentinel date and reads back
 * as an invalid date.
 */
#include "plugins/testmethod/ui/online/TfrmOnLineUpload.h"

#include "ui_TfrmOnLineUpload.h"

#include "plugins/testmethod/common/MethodTest.h"
#include "plugins/testmethod/ui/online/TfrmOnLineUploadPrompt.h"

#include <QApplication>
#include <QHeaderView>

namespace TestMethod {

namespace {
// The date boxes show nothing at this date: no bound.
const QDate kNoDate(2000, 1, 1);

void PrepareDateBox(QDateEdit* box)
{
    // The sentinel is also the minimum date, so no earlier date can be picked, and
    // setSpecialValueText shows a blank whenever the box holds it.
    box->setMinimumDate(kNoDate);
    box->setSpecialValueText(QStringLiteral(" "));
    box->setDate(kNoDate);
}

QDate BoxDate(const QDateEdit* box)
{
    // The sentinel becomes an invalid QDate, which the filter treats as no bound.
    return box->date() == kNoDate ? QDate() : box->date();
}

QTableWidgetItem* ReadOnlyCell(const QString& text)
{
    auto* cell = new QTableWidgetItem(text);
    // No cell text can be edited in place; FillGrid then makes only the check column
    // user-checkable.
    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    return cell;
}
} // namespace

TfrmOnLineUpload::TfrmOnLineUpload(TMethodTest& test, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmOnLineUpload>())
    , m_list(test)
{
    ui->setupUi(this);
    PrepareDateBox(ui->de1);
    PrepareDateBox(ui->de2);
    // Hidden from view, but Cell can still read it.
    ui->gtv->setColumnHidden(gcCode, true);
    ui->gtv->verticalHeader()->setVisible(false);
    ui->gtv->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->gtv->horizontalHeader()->setStretchLastSection(true);
    // The default prompt; tests can assign another function so Upload runs without a modal dialog.
    AskUpload = [this](bool& overwrite) { return TfrmOnLineUploadPrompt::Ask(this, overwrite); };
    connect(ui->btnQuery, &QPushButton::clicked, this, &TfrmOnLineUpload::Query);
    connect(ui->btnUpload, &QPushButton::clicked, this, &TfrmOnLineUpload::Upload);
}

TfrmOnLineUpload::~TfrmOnLineUpload() = default;

TOnlineUploadFilter TfrmOnLineUpload::Filter() const
{
    return {ui->te1->text(), ui->te2->text(), BoxDate(ui->de1), BoxDate(ui->de2)};
}

void TfrmOnLineUpload::SetFilter(const TOnlineUploadFilter& filter)
{
    ui->te1->setText(filter.GroupFrom);
    ui->te2->setText(filter.GroupTo);
    ui->de1->setDate(filter.DateFrom.isValid() ? filter.DateFrom : kNoDate);
    ui->de2->setDate(filter.DateTo.isValid() ? filter.DateTo : kNoDate);
}

void TfrmOnLineUpload::Query()
{
    // Cleared first, so old rows are gone even if the list's query throws.
    ui->gtv->setRowCount(0);
    m_list.Query(Filter());
    FillGrid();
}

void TfrmOnLineUpload::FillGrid()
{
    const std::vector<TOnlineUploadRow>& rows = m_list.Rows();
    ui->gtv->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TOnlineUploadRow& row = rows[size_t(r)];
        auto* check = ReadOnlyCell(QString());
        // Removing ItemIsEditable does not stop the check state from being toggled, so ticking
        // still works.
        check->setFlags(check->flags() | Qt::ItemIsUserCheckable);
        check->setCheckState(row.Checked ? Qt::Checked : Qt::Unchecked);
        ui->gtv->setItem(r, gcCheck, check);
        ui->gtv->setItem(r, gcCode, ReadOnlyCell(row.Code));
        ui->gtv->setItem(r, gcGroup, ReadOnlyCell(row.Group));
        ui->gtv->setItem(r, gcDate, ReadOnlyCell(row.Date));
        ui->gtv->setItem(r, gcBlocks, ReadOnlyCell(row.Blocks));
        ui->gtv->setItem(r, gcLoad, ReadOnlyCell(row.Load));
        ui->gtv->setItem(r, gcStrength, ReadOnlyCell(row.Strength));
        ui->gtv->setItem(r, gcError, ReadOnlyCell(row.LastError));
    }
}

void TfrmOnLineUpload::ReadChecks()
{
    std::vector<TOnlineUploadRow>& rows = m_list.Rows();
    // Bounded by both counts, so a grid and a list of different sizes never index past either;
    // grid row r is taken as list row r.
    for (int r = 0; r < int(rows.size()) && r < ui->gtv->rowCount(); ++r)
        rows[size_t(r)].Checked = ui->gtv->item(r, gcCheck)->checkState() == Qt::Checked;
}

void TfrmOnLineUpload::Upload()
{
    bool overwrite = false;
    // Cancel, or no prompt at all, stops before any tick is read, so the list keeps its earlier
    // check state.
    if (!AskUpload || !AskUpload(overwrite))
        return;
    ReadChecks();
    // With nothing ticked there is no upload, and the error column stays as it was.
    if (m_list.CheckedCount() == 0)
        return;
    m_list.Upload(overwrite);
    const std::vector<TOnlineUploadRow>& rows = m_list.Rows();
    // Each grid row gets the error of the list row at the same position.
    for (int r = 0; r < int(rows.size()); ++r)
        ui->gtv->item(r, gcError)->setText(rows[size_t(r)].LastError);
}

int TfrmOnLineUpload::RowCount() const
{
    return ui->gtv->rowCount();
}

QString TfrmOnLineUpload::Cell(int row, int column) const
{
    const QTableWidgetItem* item = ui->gtv->item(row, column);
    if (!item)
        return QString();
    if (column == gcCheck)
        return item->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
    return item->text();
}

void TfrmOnLineUpload::SetChecked(int row, bool checked)
{
    if (QTableWidgetItem* item = ui->gtv->item(row, gcCheck))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmOnLineUpload::Execute(TMethodTest& test)
{
    // The active window becomes the parent, so the dialog is modal over it; with no active window
    // it is top-level.
    TfrmOnLineUpload window(test, QApplication::activeWindow());
    window.exec();
}

} // namespace TestMethod
