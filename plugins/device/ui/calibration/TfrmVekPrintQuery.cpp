/*
 * Lists a calibration run's saved records in a grid and acts on the selected one. The constructor
 * sets a one-month date filter and runs the query once. actQueryExecute refills the grid from the
 * run's store and keeps each record's code in a hidden column. Print, design and delete read that
 * code through CurrentCode, while batch delete walks every listed row. The buttons and a
 * double-click trigger the same actions that the toolbar commands are bound to.
 */
#include "plugins/device/ui/calibration/TfrmVekPrintQuery.h"

#include "ui_TfrmVekPrintQuery.h"

#include "plugins/device/calibration/VekTest.h"
#include "package/intf/PrintIntf.h"
#include "package/registry/Sys.h"
#include "package/ui/Guarded.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTableWidget>
#include <QToolBar>

namespace {

// kCode is hidden in the constructor, but print and delete read the record's code from it.
enum { kGroup = 0, kTester = 1, kDate = 2, kCode = 3 };

// A stored date and time shown as its day; other texts as they are.
QString DayOf(const QString& stored)
{
    if (stored.isEmpty())
        return stored;
    // The space-separated form is tried first, then ISO; only a parsed value is cut to its day, so
    // an empty or unparsable text comes back unchanged.
    QDateTime at = QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!at.isValid())
        at = QDateTime::fromString(stored, Qt::ISODate);
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd")) : stored;
}

} // namespace

TfrmVekPrintQuery::TfrmVekPrintQuery(TVekTest& run, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmVekPrintQuery>())
    , m_run(run)
{
    ui->setupUi(this);
    ui->grid->setColumnHidden(kCode, true);
    ui->grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    BuildToolBar();
    const QDate today = QDate::currentDate();
    // Empty group texts leave the group range open; the dates span one month back to today.
    SetFilter(QString(), QString(), today.addMonths(-1), today);
    connect(ui->chkDate, &QCheckBox::toggled, this, &TfrmVekPrintQuery::SetDateFilter);
    // The editors' enabled state is set directly, because setChecked to a value the box already
    // has emits no toggled.
    SetDateFilter(true);
    const auto bind = [this](QAction* action, void (TfrmVekPrintQuery::*command)()) {
        // Each command runs inside Guarded. Buttons and the double-click connect to the actions,
        // so they take this same path.
        connect(action, &QAction::triggered, this, [this, command] { Guarded([this, command] { (this->*command)(); }); });
    };
    bind(ui->actQuery, &TfrmVekPrintQuery::actQueryExecute);
    bind(ui->actPrint, &TfrmVekPrintQuery::actPrintExecute);
    bind(ui->actSettings, &TfrmVekPrintQuery::actSettingsExecute);
    bind(ui->actDel, &TfrmVekPrintQuery::actDelExecute);
    bind(ui->actBatDel, &TfrmVekPrintQuery::actBatDelExecute);
    connect(ui->actExit, &QAction::triggered, this, &QDialog::close);
    connect(ui->btnQuery, &QPushButton::clicked, ui->actQuery, &QAction::trigger);
    connect(ui->btnPrint, &QPushButton::clicked, ui->actPrint, &QAction::trigger);
    connect(ui->grid, &QTableWidget::cellDoubleClicked, ui->actPrint, &QAction::trigger);
    // The list is filled once when the window opens, with the default filter.
    Guarded([this] { actQueryExecute(); });
}

TfrmVekPrintQuery::~TfrmVekPrintQuery() = default;

void TfrmVekPrintQuery::Execute(TVekTest& run)
{
    QWidget* owner = nullptr;
    try {
        // dynamic_cast gives null when the main form is no QWidget, and a raised exception leaves
        // owner null too; either way the window opens without a parent.
        owner = dynamic_cast<QWidget*>(sys().MainForm());
    } catch (const std::exception&) {
        // no main window: a window of its own
    }
    TfrmVekPrintQuery window(run, owner);
    // exec blocks until the window closes, and the stack object is destroyed on return.
    window.exec();
}

QTableWidget* TfrmVekPrintQuery::Grid() const
{
    return ui->grid;
}

void TfrmVekPrintQuery::BuildToolBar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tb1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addActions({ui->actBatDel, ui->actDel, ui->actSettings, ui->actAdvQuery});
    bar->addSeparator();
    bar->addActions({ui->actBatPrint, ui->actPrint});
    bar->addSeparator();
    bar->addAction(ui->actExit);
    // Index 0 puts the toolbar above everything else in layMain.
    ui->layMain->insertWidget(0, bar);
}

void TfrmVekPrintQuery::SetFilter(const QString& groupFrom, const QString& groupTo, const QDate& from, const QDate& to)
{
    ui->te1->setText(groupFrom);
    ui->te2->setText(groupTo);
    ui->de1->setDate(from);
    ui->de2->setDate(to);
}

void TfrmVekPrintQuery::SetDateFilter(bool on)
{
    // When called from the toggled signal the value is already set, so no second signal follows.
    ui->chkDate->setChecked(on);
    ui->de1->setEnabled(on);
    ui->de2->setEnabled(on);
}

bool TfrmVekPrintQuery::DateFilter() const
{
    return ui->chkDate->isChecked();
}

void TfrmVekPrintQuery::actQueryExecute()
{
    // A query that fails lists nothing rather than the rows of the one before.
    ui->grid->setRowCount(0);
    // With the date filter off, both bounds are passed as invalid QDate values.
    const bool dated = DateFilter();
    const auto rows = m_run.Store().Query(ui->te1->text().trimmed(), ui->te2->text().trimmed(),
                                          dated ? ui->de1->date() : QDate(), dated ? ui->de2->date() : QDate());
    ui->grid->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const auto& row = rows[size_t(i)];
        ui->grid->setItem(i, kGroup, new QTableWidgetItem(row.Group));
        ui->grid->setItem(i, kTester, new QTableWidgetItem(row.Tester));
        ui->grid->setItem(i, kDate, new QTableWidgetItem(DayOf(row.Date)));
        ui->grid->setItem(i, kCode, new QTableWidgetItem(row.Code));
    }
    // The first row becomes current, so print and delete have a record without a click.
    if (!rows.empty())
        ui->grid->setCurrentCell(0, kGroup);
}

QString TfrmVekPrintQuery::CurrentCode() const
{
    // An empty grid gives -1 and so an empty code. With rows but no current row (currentRow -1),
    // row 0 is used: three rows and nothing selected yields the first row's code.
    const int row = ui->grid->rowCount() > 0 ? qMax(ui->grid->currentRow(), 0) : -1;
    return row >= 0 ? ui->grid->item(row, kCode)->text() : QString();
}

void TfrmVekPrintQuery::actPrintExecute()
{
    const QString code = CurrentCode();
    // The same record data goes to the report service, previewed here and designed in
    // actSettingsExecute.
    if (!code.isEmpty())
        sys().PrintReport()->Preview(m_run.PrintRun(sys().DBRep(), code));
}

void TfrmVekPrintQuery::actSettingsExecute()
{
    const QString code = CurrentCode();
    if (!code.isEmpty())
        sys().PrintReport()->Design(m_run.PrintRun(sys().DBRep(), code));
}

void TfrmVekPrintQuery::actDelExecute()
{
    const QString code = CurrentCode();
    if (code.isEmpty()
        || !sys().Dialogs()->Ask(QStringLiteral("提示"), QStringLiteral("确定删除一组试验 %1 ?").arg(code)))
        return;
    // The row is chosen the same way as in CurrentCode. The store record goes first, so a raised
    // delete leaves the row listed.
    const int row = qMax(ui->grid->currentRow(), 0);
    m_run.Store().DeleteRecord(code);
    ui->grid->removeRow(row);
}

void TfrmVekPrintQuery::actBatDelExecute()
{
    if (ui->grid->rowCount() == 0 || !sys().Dialogs()->Ask(QStringLiteral("提示"), QStringLiteral("确定删除以下全部试验?")))
        return;
    // Screen updates wait for the end of the deletes, also when one raises:
    // the rows deleted so far are gone, the others stay listed.
    ui->grid->setUpdatesEnabled(false);
    const auto updatesBack = qScopeGuard([this] { ui->grid->setUpdatesEnabled(true); });
    // Row 0 is taken each time because every removeRow shifts the rest up. Only the listed records
    // are deleted, not the whole store.
    while (ui->grid->rowCount() > 0) {
        m_run.Store().DeleteRecord(ui->grid->item(0, kCode)->text());
        ui->grid->removeRow(0);
    }
}
