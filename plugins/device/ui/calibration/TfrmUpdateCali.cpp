/*
 * Edits a channel's calibration table in a fixed-size dialog. The read-only left grid shows rows
 * that are set or imported, and the editable right grid shows the TVekCaliTable loaded from the
 * channel. Every change to m_left or m_right goes through Refresh, which refills both grids while
 * m_filling is set, so cellChanged reports only the operator's edits back into m_right. Toolbar
 * actions and popups run table commands, copy left into right, and import or export either side
 * scaled by the channel's unit factor. OK accepts only when the right table passes Check.
 */
#include "plugins/device/ui/calibration/TfrmUpdateCali.h"

#include "ui_TfrmUpdateCali.h"

#include "plugins/device/calibration/VekTest.h"
#include "package/files/SysFunction.h"
#include "plugins/device/model/SampleParam.h"
#include "package/registry/Sys.h"

#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QToolBar>

namespace {

// This is the column order of both grids; the number column is never editable.
enum { kNumber = 0, kValue = 1, kCode = 2 };
const QString kFilter = QStringLiteral("校准表 (*.xml)");

// Cells are editable by default, so only the flag is removed when editable is false.
QTableWidgetItem* Cell(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

void Fill(QTableWidget* grid, const std::vector<TCaliRow>& rows, bool editable)
{
    // The row count is set to the vector's size first, so extra rows are dropped and each row's
    // three cells are replaced.
    grid->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const TCaliRow& row = rows[size_t(i)];
        grid->setItem(i, kNumber, Cell(row.Number, false));
        grid->setItem(i, kValue, Cell(row.Value, editable));
        grid->setItem(i, kCode, Cell(row.Code, editable));
    }
}

} // namespace

TfrmUpdateCali::TfrmUpdateCali(TVekTest& run, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmUpdateCali>())
    , m_run(run)
{
    ui->setupUi(this);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    for (QTableWidget* grid : {ui->g1, ui->g2}) {
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        grid->verticalHeader()->setDefaultSectionSize(25);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // The left grid opens no editors, and Fill also builds its cells as non-editable.
    ui->g1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BuildToolBar();
    connect(ui->btn2, &QPushButton::clicked, this, [this] {
        // Both copy buttons change m_right from m_left and then call Refresh, because the grids
        // show only what Refresh last wrote.
        m_right.CorrectMatching(m_left);
        Refresh();
    });
    connect(ui->btn4, &QPushButton::clicked, this, [this] {
        m_right.ReplaceAll(m_left);
        Refresh();
    });
    connect(ui->btn5, &QPushButton::clicked, this, &TfrmUpdateCali::LoadSystemTable);
    connect(ui->btn3, &QPushButton::clicked, this, &TfrmUpdateCali::btn3Click);
    connect(ui->btn1, &QPushButton::clicked, this, &QDialog::reject);
    // Edits in the right grid go straight into m_right, while Refresh's own fills are skipped
    // through m_filling.
    connect(ui->g2, &QTableWidget::cellChanged, this, &TfrmUpdateCali::RightEdited);
    // This first load comes after the cellChanged connection, so its Refresh already relies on the
    // m_filling guard.
    LoadSystemTable();
}

TfrmUpdateCali::~TfrmUpdateCali() = default;

QTableWidget* TfrmUpdateCali::LeftGrid() const
{
    return ui->g1;
}

QTableWidget* TfrmUpdateCali::RightGrid() const
{
    return ui->g2;
}

TSampleParam& TfrmUpdateCali::Channel() const
{
    return *m_run.Channel();
}

float TfrmUpdateCali::UnitFactor() const
{
    return Channel().UnitFactor();
}

void TfrmUpdateCali::BuildToolBar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tb1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addActions({ui->act1, ui->act2});
    bar->addSeparator();
    bar->addActions({ui->act3, ui->act4});
    bar->addSeparator();
    bar->addAction(ui->act8);
    bar->addSeparator();
    bar->addActions({ui->act5, ui->act6, ui->act7});
    // The toolbar is inserted at the top of the main layout, above the grids.
    ui->layMain->insertWidget(0, bar);

    connect(ui->act1, &QAction::triggered, this, [this] { ImportCaliTable(true); });
    connect(ui->act2, &QAction::triggered, this, [this] { ExportCaliTable(true); });
    connect(ui->act3, &QAction::triggered, this, [this] { ImportCaliTable(false); });
    connect(ui->act4, &QAction::triggered, this, [this] { ExportCaliTable(false); });
    // Each of these runs a TVekCaliTable command on m_right and then calls Refresh.
    connect(ui->act5, &QAction::triggered, this, [this] { Edit(&TVekCaliTable::AddRow); });
    connect(ui->act6, &QAction::triggered, this, [this] { Edit(&TVekCaliTable::DeleteRow); });
    connect(ui->act7, &QAction::triggered, this, [this] { Edit(&TVekCaliTable::DeleteEmptyRows); });
    connect(ui->act8, &QAction::triggered, this, [this] { Edit(&TVekCaliTable::ExtendCodes); });

    auto* pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    // The left grid's popup offers only import and export of the current table, while the right
    // grid's popup reuses the toolbar actions.
    pm1->addAction(QStringLiteral("当前表导入"), this, [this] { ImportCaliTable(true); });
    pm1->addAction(QStringLiteral("当前表导出"), this, [this] { ExportCaliTable(true); });
    auto* pm2 = new QMenu(this);
    pm2->setObjectName(QStringLiteral("pm2"));
    pm2->addAction(QStringLiteral("增加校准点"), ui->act5, &QAction::trigger);
    pm2->addAction(QStringLiteral("删除校准点"), ui->act6, &QAction::trigger);
    pm2->addAction(QStringLiteral("删除空值行"), ui->act7, &QAction::trigger);
    pm2->addSeparator();
    pm2->addAction(QStringLiteral("自动计算余点"), ui->act8, &QAction::trigger);
    pm2->addSeparator();
    pm2->addAction(QStringLiteral("系统表导入"), ui->act3, &QAction::trigger);
    pm2->addAction(QStringLiteral("系统表导出"), ui->act4, &QAction::trigger);
    // The request gives positions in viewport coordinates, so they are mapped to global
    // coordinates from the viewport.
    connect(ui->g1, &QWidget::customContextMenuRequested, this,
            [this, pm1](const QPoint& at) { pm1->popup(ui->g1->viewport()->mapToGlobal(at)); });
    connect(ui->g2, &QWidget::customContextMenuRequested, this,
            [this, pm2](const QPoint& at) { pm2->popup(ui->g2->viewport()->mapToGlobal(at)); });
}

void TfrmUpdateCali::SetCaptions(const QStringList& left, const QStringList& right)
{
    ui->g1->setHorizontalHeaderLabels(left);
    ui->g2->setHorizontalHeaderLabels(right);
}

void TfrmUpdateCali::SetLeftRows(const std::vector<TCaliRow>& rows)
{
    m_left = rows;
    Refresh();
}

void TfrmUpdateCali::Refresh()
{
    // m_filling covers both fills, because setItem on g2 emits cellChanged for each cell.
    m_filling = true;
    Fill(ui->g1, m_left, false);
    Fill(ui->g2, m_right.Rows, true);
    m_filling = false;
}

void TfrmUpdateCali::RightEdited(int row, int column)
{
    // Changes made during Refresh and rows past the end of m_right.Rows are ignored, and so is the
    // number column.
    if (m_filling || row < 0 || row >= int(m_right.Rows.size()))
        return;
    // Values are stored trimmed, so " 12 " is kept as "12".
    const QString text = ui->g2->item(row, column)->text().trimmed();
    if (column == kValue)
        m_right.Rows[size_t(row)].Value = text;
    else if (column == kCode)
        m_right.Rows[size_t(row)].Code = text;
}

void TfrmUpdateCali::Edit(void (TVekCaliTable::*command)())
{
    (m_right.*command)();
    Refresh();
}

void TfrmUpdateCali::LoadSystemTable()
{
    // On failure the message is shown, and Refresh still runs to show whatever m_right holds.
    if (!m_right.LoadSystemTable(Channel()))
        sys().Dialogs()->ShowMessage(QStringLiteral("找不到CALI"));
    Refresh();
}

void TfrmUpdateCali::btn3Click()
{
    TCaliPoints points;
    QString message;
    int row = -1;
    // Check fills the points, the message and the failing row. On success the dialog closes at
    // once.
    if (m_right.Check(UnitFactor(), points, message, row)) {
        accept();
        return;
    }
    // The failing row's value cell is selected before the message shows; row stays -1 when Check
    // names no row.
    if (row >= 0)
        ui->g2->setCurrentCell(row, kValue);
    sys().Dialogs()->ShowError(message);
}

// ---- the exchange file -----------------------------------------------------------------

void TfrmUpdateCali::ExportCaliTable(bool left)
{
    // The proposed name is the channel's display name followed by today's date as "[yyyy-MM-dd]".
    const QString proposal = Channel().GetDisplay() + QDate::currentDate().toString(QStringLiteral("[yyyy-MM-dd]"));
    // The file dialog's own overwrite question is turned off because ExportCaliTableTo asks
    // instead.
    const QString file = QFileDialog::getSaveFileName(this, QString(), proposal + QStringLiteral(".xml"), kFilter,
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (!file.isEmpty())
        ExportCaliTableTo(left, file);
}

bool TfrmUpdateCali::ExportCaliTableTo(bool left, const QString& fileName)
{
    // If the file exists and the operator declines to overwrite it, nothing is written and false
    // is returned.
    if (QFileInfo::exists(fileName) && !sys().Dialogs()->Ask(QStringLiteral("提示"), QStringLiteral("文件已存在,是否覆盖?")))
        return false;
    try {
        // The lines carry the channel's key, its display name and the chosen side's rows, scaled
        // by the unit factor.
        const QStringList lines = VekCaliFile::Lines(Channel().StoredKey(), Channel().GetDisplay(),
                                                     left ? m_left : m_right.Rows, UnitFactor());
        VekCaliFile::Write(fileName, lines);
        return true;
    } catch (const std::exception& error) {
        sys().Dialogs()->ShowError(error);
        return false;
    }
}

void TfrmUpdateCali::ImportCaliTable(bool left)
{
    const QString file = QFileDialog::getOpenFileName(this, QString(), Channel().GetDisplay(), kFilter);
    // Cancel gives an empty name, and a name that does not exist is ignored as well.
    if (!file.isEmpty() && QFileInfo::exists(file))
        ImportCaliTableFrom(left, file);
}

bool TfrmUpdateCali::ImportCaliTableFrom(bool left, const QString& fileName)
{
    VekCaliFile::TImport imported;
    try {
        // If the file cannot be read, its error is shown and neither side changes.
        imported = VekCaliFile::Read(fileName, UnitFactor());
    } catch (const std::exception& error) {
        sys().Dialogs()->ShowError(error);
        return false;
    }
    // When the file's name differs from the channel's key (letter case ignored), the operator must
    // confirm with both display names shown. Declining keeps both tables.
    if (imported.Name.compare(Channel().StoredKey(), Qt::CaseInsensitive) != 0
        && !sys().Dialogs()->Ask(QStringLiteral("提示"), QStringLiteral("导入标定表为:") + imported.Display
                                                            + QStringLiteral("\r当前标定表为:") + Channel().GetDisplay()
                                                            + QStringLiteral("\r是否继续导入?")))
        return false;
    (left ? m_left : m_right.Rows) = imported.Rows;
    // The chosen side is replaced as a whole, and then both grids are refilled.
    Refresh();
    return true;
}
