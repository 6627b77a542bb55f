/*
 * Shows a TVekParamCheck reconciliation as nested tabs: one page per channel, each holding one
 * read-only grid per group. BuildPages creates the pages and grids once and keeps pointers to them
 * in m_groupPages and m_grids, indexed by channel and group. Refresh refills every grid from the
 * check's current rows and colours the differing rows and their page captions. Each button calls
 * one TVekParamCheck action and then Refresh, so the grids follow the model. OK first looks for a
 * remaining mismatch, writes and saves only when none is found, and accepts the dialog when that
 * succeeds.
 */
#include "plugins/device/ui/params/TfrmVekCheckParam.h"

#include "ui_TfrmVekCheckParam.h"

#include "plugins/device/model/SampleParam.h"
#include "package/registry/Sys.h"

#include <QApplication>
#include <QHeaderView>
#include <QTabBar>
#include <QTableWidget>

namespace {

// Columns of the CTRL, MASTER and PID grids; the key column is not shown.
enum { kColNo = 0, kColKey = 1, kColName = 2, kColProgram = 3, kColDevice = 4 };
// Columns of the CALI grid.
enum { kCaliNo = 0, kCaliName = 1, kCaliValue = 2, kCaliCode = 3, kCaliDeviceValue = 4, kCaliDeviceCode = 5 };

// Example: "值" with sign "kN" gives "值(kN)"; an empty sign leaves the caption bare rather than
// "值()".
QString WithUnit(const QString& caption, const QString& sign)
{
    return sign.isEmpty() ? caption : caption + QStringLiteral("(") + sign + QStringLiteral(")");
}

// A row whose two sides differ: its cells on a pale red with dark text
// (readable in every skin), the differing columns' text bold.
const QColor kDifferBack(0xFF, 0xD6, 0xD6);
const QColor kDifferText(0x40, 0x00, 0x00);
// Colour of the page captions that contain a differing row.
const QColor kDifferTab(0xB0, 0x00, 0x00);

// An existing item is reused on refills; freshly made grids have no items, so the first fill
// creates them.
void SetCell(QTableWidget* table, int row, int column, const QString& text)
{
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    item->setText(text);
}

// Resetting the roles to an empty QVariant clears the marks when a row has become equal again.
void MarkCell(QTableWidget* table, int row, int column, bool differs, bool bold)
{
    QTableWidgetItem* item = table->item(row, column);
    if (!item)
        return;
    item->setData(Qt::BackgroundRole, differs ? QVariant(kDifferBack) : QVariant());
    item->setData(Qt::ForegroundRole, differs ? QVariant(kDifferText) : QVariant());
    item->setToolTip(differs ? QStringLiteral("软件与设备的数据不一致") : QString());
    // Starting from the table's font makes a cleared cell return to the normal look; bold applies
    // only to a differing cell.
    QFont font = table->font();
    font.setBold(differs && bold);
    item->setFont(font);
}

}  // namespace

TfrmVekCheckParam::TfrmVekCheckParam(TVekParamCheck& check, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmVekCheckParam>())
    , m_check(check)
{
    ui->setupUi(this);
    connect(ui->btn1, &QPushButton::clicked, this, &TfrmVekCheckParam::btn1Click);
    connect(ui->btn2, &QPushButton::clicked, this, &TfrmVekCheckParam::btn2Click);
    connect(ui->btn3, &QPushButton::clicked, this, &TfrmVekCheckParam::btn3Click);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmVekCheckParam::btnOKClick);
    connect(ui->btn4, &QPushButton::clicked, this, &TfrmVekCheckParam::btn4Click);
    BuildPages();
    Refresh();
}

TfrmVekCheckParam::~TfrmVekCheckParam() = default;

QTabWidget* TfrmVekCheckParam::ChannelPages() const
{
    return ui->pgcChannels;
}

void TfrmVekCheckParam::BuildPages()
{
    // Refresh and FocusRow index these vectors by the check's channel and group numbers, so they
    // rely on the order built here.
    for (int c = 0; c < m_check.ChannelCount(); ++c) {
        const TCheckChannel& channel = m_check.Channel(c);
        auto* groups = new QTabWidget;
        // A channel without Param gets an empty object name.
        groups->setObjectName(channel.Param ? QStringLiteral("pgc") + channel.Param->StoredKey() : QString());
        std::array<QTableWidget*, TVekParamCheck::kGroups> grids{};
        for (int g = 0; g < TVekParamCheck::kGroups; ++g) {
            const TCheckGrid& grid = channel.Grids[size_t(g)];
            grids[size_t(g)] = MakeGrid(channel, grid);
            groups->addTab(grids[size_t(g)], grid.Caption);
        }
        // addTab reparents the group tab widget to the channel tab widget, which then owns it.
        ui->pgcChannels->addTab(groups, channel.Caption);
        m_groupPages.push_back(groups);
        m_grids.push_back(grids);
    }
    ui->pgcChannels->setCurrentIndex(0);
}

QTableWidget* TfrmVekCheckParam::MakeGrid(const TCheckChannel& channel, const TCheckGrid& grid)
{
    // The row count comes from the model at creation; CALI grids have six columns (value and code
    // on both sides), the others five, including the hidden key.
    auto* table = new QTableWidget(int(grid.Rows.size()), grid.IsCali() ? 6 : 5);
    table->setObjectName(QStringLiteral("grd") + grid.GroupKey);
    // The grids are for reading only; choices go through the buttons.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    if (grid.IsCali()) {
        table->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("参数名称"),
                                          WithUnit(QStringLiteral("值"), channel.UnitSign), QStringLiteral("码"),
                                          WithUnit(QStringLiteral("设备值"), channel.UnitSign),
                                          QStringLiteral("设备码")});
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        // The number column fits its contents while the other columns share the width.
        table->horizontalHeader()->setSectionResizeMode(kCaliNo, QHeaderView::ResizeToContents);
    } else {
        table->setHorizontalHeaderLabels({QStringLiteral("序号"), QString(), QStringLiteral("参数名称"),
                                          QStringLiteral("参数值"), QStringLiteral("设备值")});
        table->setColumnHidden(kColKey, true);
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        table->horizontalHeader()->setSectionResizeMode(kColNo, QHeaderView::ResizeToContents);
    }
    return table;
}

bool TfrmVekCheckParam::FillGrid(QTableWidget* table, const TCheckGrid& grid)
{
    bool anyDiffers = false;
    for (int r = 0; r < int(grid.Rows.size()); ++r) {
        const TCheckRow& row = grid.Rows[size_t(r)];
        const QString number = QString::number(r + 1);
        if (grid.IsCali()) {
            SetCell(table, r, kCaliNo, number);
            SetCell(table, r, kCaliName, row.Name);
            SetCell(table, r, kCaliValue, row.Program);
            SetCell(table, r, kCaliCode, row.ProgramCode);
            SetCell(table, r, kCaliDeviceValue, row.Device);
            SetCell(table, r, kCaliDeviceCode, row.DeviceCode);
            // Values and codes are compared separately; the call passing true gives the codes
            // flag. The whole row is tinted when either differs, but bold goes only to the side
            // that differs, e.g. a code mismatch bolds only 码 and 设备码.
            const bool values = TVekParamCheck::RowDiffers(grid, r);
            const bool codes = TVekParamCheck::RowDiffers(grid, r, true);
            for (int column : {kCaliNo, kCaliName})
                MarkCell(table, r, column, values || codes, false);
            for (int column : {kCaliValue, kCaliDeviceValue})
                MarkCell(table, r, column, values || codes, values);
            for (int column : {kCaliCode, kCaliDeviceCode})
                MarkCell(table, r, column, values || codes, codes);
            anyDiffers = anyDiffers || values || codes;
        } else {
            SetCell(table, r, kColNo, number);
            SetCell(table, r, kColKey, row.Key);
            SetCell(table, r, kColName, row.Name);
            SetCell(table, r, kColProgram, row.Program);
            SetCell(table, r, kColDevice, row.Device);
            const bool differs = TVekParamCheck::RowDiffers(grid, r);
            // Plain groups have a single comparison: the number and name cells are tinted, and the
            // program and device cells are also bold.
            for (int column : {kColNo, kColName, kColProgram, kColDevice})
                MarkCell(table, r, column, differs, column == kColProgram || column == kColDevice);
            anyDiffers = anyDiffers || differs;
        }
    }
    return anyDiffers;
}

void TfrmVekCheckParam::Refresh()
{
    // The pages that hold a differing row show their captions in red.
    const QColor normal = palette().color(QPalette::WindowText);
    // Every grid is refilled, so marks from an earlier state are cleared as well.
    for (int c = 0; c < m_check.ChannelCount(); ++c) {
        bool channelDiffers = false;
        for (int g = 0; g < TVekParamCheck::kGroups; ++g) {
            const bool differs = FillGrid(Grid(c, g), m_check.Channel(c).Grids[size_t(g)]);
            // Tab g matches grid g because BuildPages added them in that order.
            GroupPages(c)->tabBar()->setTabTextColor(g, differs ? kDifferTab : normal);
            channelDiffers = channelDiffers || differs;
        }
        // A channel caption turns red when any of its groups differ.
        ui->pgcChannels->tabBar()->setTabTextColor(c, channelDiffers ? kDifferTab : normal);
    }
}

void TfrmVekCheckParam::FocusRow(const TCheckMismatch& at)
{
    // The outer and inner pages are switched first so the selected row is visible.
    ui->pgcChannels->setCurrentIndex(at.Channel);
    GroupPages(at.Channel)->setCurrentIndex(at.Grid);
    QTableWidget* table = Grid(at.Channel, at.Grid);
    table->selectRow(at.Row);
    table->scrollToItem(table->item(at.Row, 0));
    table->setFocus();
}

void TfrmVekCheckParam::btn1Click()
{
    // Each action changes only the model; Refresh then shows the result.
    m_check.ReadDevice();
    Refresh();
}

void TfrmVekCheckParam::btn2Click()
{
    m_check.UseProgram();
    Refresh();
}

void TfrmVekCheckParam::btn3Click()
{
    m_check.UseDevice();
    Refresh();
}

void TfrmVekCheckParam::btnOKClick()
{
    TCheckMismatch at;
    // A remaining mismatch is focused and reported, and nothing is written.
    if (m_check.FindMismatch(at)) {
        FocusRow(at);
        m_check.ShowMismatch(at);
        return;
    }
    // Refresh runs even when writing fails, so the grids show what the check holds afterwards; the
    // dialog closes only on success.
    const bool done = m_check.WriteAndSave();
    Refresh();
    if (done)
        accept();
}

void TfrmVekCheckParam::btn4Click()
{
    m_check.ShowNotes();
}

namespace {

// The main window when it is a widget (the window is centred on it), else
// the active window.
QWidget* OwnerWindow()
{
    // A main form that is not a QWidget is passed over; when sys() throws, the active window is
    // used, which may be null.
    try {
        if (auto* main = dynamic_cast<QWidget*>(sys().MainForm()))
            return main;
    } catch (const std::exception&) {
        // no main window registered
    }
    return QApplication::activeWindow();
}

}  // namespace

void ShowVekCheckParam(TVekParamCheck& check)
{
    // The window lives on the stack and exec blocks until it closes, so check must stay alive that
    // long.
    TfrmVekCheckParam window(check, OwnerWindow());
    window.exec();
}
