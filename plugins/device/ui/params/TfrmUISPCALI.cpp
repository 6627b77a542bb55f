/*
 * Edits a channel's calibration points in a four-column grid. The constructor sets up the grid and
 * a context menu, then LoadData rebuilds one row for each CALI child it finds. The menu actions
 * add a blank row, drop the last row or drop rows with an empty value, and they change only the
 * grid. CheckData collects the rows and hands them, with the channel's unit factor, to
 * CheckCaliRows. SaveData clears the CALI group and appends one point per row in grid order, so
 * the grid is the only working copy and LoadData discards unsaved edits.
 */
#include "plugins/device/ui/params/TfrmUISPCALI.h"

#include "ui_TfrmUISPCALI.h"

#include "plugins/device/model/ParamValueCheck.h"
#include "plugins/device/model/SampleParam.h"
#include "package/registry/Sys.h"
#include "plugins/device/ui/params/GridCells.h"
#include "plugins/device/ui/params/TfrmUISPKeyValue.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>

using GridCells::ReadOnlyItem;
using GridCells::SetAlignment;

namespace {

// Column indexes used by AppendRow, Cell and the menu handlers; the widths and the value header
// set below are placed by them.
enum { kColNo = 0, kColName = 1, kColValue = 2, kColCode = 3 };

// Value and code cells keep the default flags, so they stay editable, unlike the read-only number
// and name cells.
QTableWidgetItem* EditItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    SetAlignment(item, Qt::AlignRight);
    return item;
}

}  // namespace

TfrmUISPCALI::TfrmUISPCALI(TSampleParam& channel, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmUISPCALI>())
    , m_channel(channel)
{
    ui->setupUi(this);
    SetFreeOnClose(true);
    QTableWidget* grid = ui->gb;
    grid->setColumnWidth(kColNo, 30);
    grid->setColumnWidth(kColName, 80);
    grid->setColumnWidth(kColValue, 60);
    grid->setColumnWidth(kColCode, 60);
    grid->horizontalHeader()->setSectionsMovable(false);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->verticalHeader()->setFixedWidth(12);
    // Any trigger opens a cell editor, which is why CheckData commits an open editor before it
    // reads the cells.
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_pm1 = new QMenu(this);
    m_pm1->setObjectName(QStringLiteral("pm1"));
    m_pm1->addActions({ui->mniN1, ui->mniN2, ui->mniN4});
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click position arrives in viewport coordinates, so it is mapped from the viewport to
    // place the menu.
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_pm1->popup(ui->gb->viewport()->mapToGlobal(at)); });
    connect(ui->mniN1, &QAction::triggered, this, &TfrmUISPCALI::mniN1Click);
    connect(ui->mniN2, &QAction::triggered, this, &TfrmUISPCALI::mniN2Click);
    connect(ui->mniN4, &QAction::triggered, this, &TfrmUISPCALI::mniN4Click);
    // A failure here is not reported; the grid is simply left partly filled.
    LoadData();
}

TfrmUISPCALI::~TfrmUISPCALI() = default;

QTableWidget* TfrmUISPCALI::Grid() const
{
    return ui->gb;
}

TParamAttrItem* TfrmUISPCALI::Group() const
{
    return m_channel.GetChildByKey(QStringLiteral("CALI"));
}

QString TfrmUISPCALI::Cell(int row, int column) const
{
    const QTableWidgetItem* item = ui->gb->item(row, column);
    return item ? item->text() : QString();
}

void TfrmUISPCALI::AppendRow(const QString& value, const QString& code)
{
    QTableWidget* grid = ui->gb;
    const int row = grid->rowCount();
    grid->insertRow(row);
    grid->setVerticalHeaderItem(row, new QTableWidgetItem(QString()));
    // Number and name come from the row position at creation, e.g. row index 2 gets "3" and "第3点";
    // removing rows later does not renumber them.
    grid->setItem(row, kColNo, ReadOnlyItem(QString::number(row + 1), Qt::AlignCenter));
    grid->setItem(row, kColName, ReadOnlyItem(QStringLiteral("第%1点").arg(row + 1), Qt::AlignLeft));
    grid->setItem(row, kColValue, EditItem(value));
    grid->setItem(row, kColCode, EditItem(code));
}

bool TfrmUISPCALI::LoadData()
{
    try {
        QTableWidget* grid = ui->gb;
        // Rows are removed from the bottom so the indexes still to visit stay valid.
        for (int row = grid->rowCount() - 1; row >= 0; --row)
            grid->removeRow(row);
        // The value header carries the unit sign, e.g. "值(kN)", or "值()" when the unit is not
        // known.
        grid->horizontalHeaderItem(kColValue)->setText(QStringLiteral("值(") + ChannelUnitSign(m_channel)
                                                       + QStringLiteral(")"));
        const TParamAttrItem* group = Group();
        // Keys are probed by index from CaliKey(i); a missing point leaves no blank row, so later
        // points move up.
        for (int i = 0; group && i < Vek::kCaliPoints; ++i) {
            const TParamAttrItem* point = group->GetChildByKey(CaliKey(i));
            if (!point)
                continue;
            // The code is the point's first attribute.
            const QString code = point->AttrCount() > 0 ? point->GetAttr(0)->GetValue() : QString();
            AppendRow(point->GetValue(), code);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TfrmUISPCALI::mniN1Click()
{
    AppendRow(QString(), QString());
}

void TfrmUISPCALI::mniN2Click()
{
    // At least one row is kept; with zero or one row the action does nothing.
    if (ui->gb->rowCount() > 1)
        ui->gb->removeRow(ui->gb->rowCount() - 1);
}

void TfrmUISPCALI::mniN4Click()
{
    // Walks from the bottom so removals do not shift rows not yet visited; the raw text is tested,
    // so a value of spaces counts as filled.
    for (int row = ui->gb->rowCount() - 1; row >= 0; --row)
        if (Cell(row, kColValue).isEmpty())
            ui->gb->removeRow(row);
}

bool TfrmUISPCALI::CheckData()
{
    // Commits an open editor so that the check sees the values shown on screen.
    CommitOpenEdit(ui->gb);
    std::vector<TCaliGridRow> rows;
    for (int row = 0; row < ui->gb->rowCount(); ++row)
        rows.push_back({Cell(row, kColName), Cell(row, kColValue), Cell(row, kColCode)});
    double factor = 1;
    try {
        factor = m_channel.UnitFactor();
    } catch (const std::exception&) {
        factor = 1;  // the send refuses a channel without unit before any write
    }
    // An empty message means every row passed; otherwise Row names the failing row, which is
    // focused only when it lies inside the grid.
    const TCaliCheck check = CheckCaliRows(rows, factor);
    if (check.Message.isEmpty())
        return true;
    if (check.Row >= 0 && check.Row < ui->gb->rowCount())
        ui->gb->setCurrentCell(check.Row, kColValue);
    try {
        // When the dialog service throws, the message goes to the log instead.
        sys().Dialogs()->ShowError(check.Message);
    } catch (const std::exception&) {
        qWarning("%s", qUtf8Printable(check.Message));
    }
    return false;
}

bool TfrmUISPCALI::SaveData()
{
    try {
        TParamAttrItem* group = Group();
        // Without a CALI group nothing is saved and false is returned.
        if (!group)
            return false;
        // The captions of the points stay with their positions.
        std::vector<QString> captions;
        // Captions are collected before the group is cleared; a row beyond the old point count
        // gets an empty caption, e.g. 3 old points and 5 rows leave rows 4 and 5 without one.
        for (int i = 0; i < ui->gb->rowCount(); ++i) {
            const TParamAttrItem* old = group->GetChildByKey(CaliKey(i));
            captions.push_back(old ? old->GetDisplay() : QString());
        }
        group->ReCreateChilds(QStringLiteral("ITEM"));
        group->Clear();
        for (int row = 0; row < ui->gb->rowCount(); ++row) {
            TParamAttrItem* point = group->Append(CaliKey(row));
            point->SetDisplay(captions[size_t(row)]);
            // Value and code are trimmed on save, so "  12 " is stored as "12".
            point->SetValue(Cell(row, kColValue).trimmed());
            // The code goes into the attribute "code", which LoadData reads back as the point's
            // first attribute.
            point->AttrAppend(QStringLiteral("code"))->SetValue(Cell(row, kColCode).trimmed());
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TfrmUISPCALI::CloseUI()
{
    close();
}
