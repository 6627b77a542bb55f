/*
 * Implements the report query window for one test. The columns start from DefaultQueryColumns and
 * may be overridden by the layout stored in the definition file. They drive both the
 * TReportQueryRows model and the grid's captions, widths, visibility and visual order. The filter
 * strip feeds ReadReportQuery on the report database, and the current row's code drives preview,
 * print, template design and deletion. Every action runs inside Guarded, so an exception becomes
 * an error dialog. Order in the constructor matters: fields are set before the model is attached,
 * the layout is applied before columns are shown and sized, and the first query runs last.
 */
#include "plugins/testmethod/ui/print/TfrmLumoPrintQuery.h"

#include "ui_TfrmLumoPrintQuery.h"

#include "plugins/testmethod/common/MethodTest.h"
#include "plugins/testmethod/common/definition/NumberText.h"
#include "plugins/testmethod/common/TestText.h"
#include "plugins/testmethod/ui/print/TfrmQueryFieldSettings.h"

#include "package/files/SysFunction.h"
#include "package/intf/PrintIntf.h"
#include "package/registry/Sys.h"

#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>

#include <algorithm>
#include <numeric>

namespace TestMethod {

namespace {

constexpr int kMinColumnWidth = 80; // pixels
constexpr int kCaptionPadding = 12; // pixels each side of a caption
constexpr int kMinWindowWidth = 640; // pixels
constexpr int kScreenShare = 95;     // percent of the screen's width the window may take

// The earliest date of the date edits; an edit showing it is empty.
const QDate kNoDate(1900, 1, 1);

// Runs the command and turns any std::exception into an error dialog; exceptions of other types
// still propagate.
template <class Command>
void Guarded(Command command)
{
    try {
        command();
    } catch (const std::exception& error) {
        sys().Dialogs()->ShowError(error);
    }
}

// Grid updates off while it lives, back on when it goes (also after an error).
class TUpdatesSuspended
{
public:
    explicit TUpdatesSuspended(QWidget* widget)
        : m_widget(widget)
    {
        m_widget->setUpdatesEnabled(false);
    }
    // The destructor restores updates, so they come back even when the guarded work throws.
    // Copying is deleted so the restore happens only once.
    ~TUpdatesSuspended() { m_widget->setUpdatesEnabled(true); }
    TUpdatesSuspended(const TUpdatesSuspended&) = delete;
    TUpdatesSuspended& operator=(const TUpdatesSuspended&) = delete;

private:
    QWidget* m_widget;
};

void PrepareDateEdit(QDateEdit* edit)
{
    // Dates before the sentinel cannot be picked, and the sentinel itself shows as blank.
    edit->setMinimumDate(kNoDate);
    edit->setSpecialValueText(QStringLiteral(" "));
}

} // namespace

TfrmLumoPrintQuery::TfrmLumoPrintQuery(TMethodTest& test, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmLumoPrintQuery>())
    , m_test(test)
    , m_key(test.GetKey())
    , m_columns(DefaultQueryColumns())
{
    ui->setupUi(this);
    QStringList fields;
    for (const TQueryColumn& column : m_columns)
        fields << column.Field;
    // The model's fields follow m_columns order, which keeps logical column i equal to
    // m_columns[i].
    m_rows.SetFields(fields);
    ui->gtv1->setModel(&m_rows);
    PrepareDateEdit(ui->de1);
    PrepareDateEdit(ui->de2);
    BuildToolBar();
    const QDate today = QDate::currentDate();
    // The default filter has no group bounds and spans the last month up to today. addMonths
    // clamps to the last day of a shorter month.
    SetFilter(QString(), QString(), today.addMonths(-1), today);
    const auto bind = [this](QAction* action, void (TfrmLumoPrintQuery::*command)()) {
        // Each action goes through Guarded, so a failing command shows its error instead of
        // propagating out of the signal.
        connect(action, &QAction::triggered, this, [this, command] { Guarded([this, command] { (this->*command)(); }); });
    };
    bind(ui->actQuery, &TfrmLumoPrintQuery::actQueryExecute);
    bind(ui->actPrint, &TfrmLumoPrintQuery::actPrintExecute);
    bind(ui->actSettings, &TfrmLumoPrintQuery::actSettingsExecute);
    bind(ui->actDel, &TfrmLumoPrintQuery::actDelExecute);
    bind(ui->actBatDel, &TfrmLumoPrintQuery::actBatDelExecute);
    bind(ui->actFieldSettings, &TfrmLumoPrintQuery::actFieldSettingsExecute);
    connect(ui->actExit, &QAction::triggered, this, &QDialog::close);
    // Buttons and double clicks trigger the actions rather than calling the slots, so they share
    // the same error guard.
    connect(ui->btnQuery, &QPushButton::clicked, ui->actQuery, &QAction::trigger);
    connect(ui->btnPrint, &QPushButton::clicked, ui->actPrint, &QAction::trigger);
    connect(ui->gtv1, &QAbstractItemView::doubleClicked, ui->actPrint, &QAction::trigger);
    // A failing layout load is shown as an error, and construction continues.
    Guarded([this] { ApplyLayout(); });
    ShowColumns();
    FitToColumns();
    // Runs after the columns are final, so ColumnOf can find the zh column for the first
    // selection.
    Guarded([this] { actQueryExecute(); });
}

TfrmLumoPrintQuery::~TfrmLumoPrintQuery() = default;

void TfrmLumoPrintQuery::Execute(TMethodTest& test)
{
    QWidget* owner = nullptr;
    try {
        // MainForm may throw, or the cast may fail, when there is no main window; the window then
        // opens without a parent.
        owner = dynamic_cast<QWidget*>(sys().MainForm());
    } catch (const std::exception&) {
        // no main window: a window of its own
    }
    TfrmLumoPrintQuery window(test, owner);
    window.exec();
}

QTableView* TfrmLumoPrintQuery::Grid() const
{
    return ui->gtv1;
}

QString TfrmLumoPrintQuery::DefinitionFile() const
{
    return m_test.FileName();
}

void TfrmLumoPrintQuery::BuildToolBar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tb1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addActions({ui->actBatDel, ui->actDel});
    bar->addSeparator();
    bar->addActions({ui->actFieldSettings, ui->actParam, ui->actSettings, ui->actAdvQuery});
    bar->addSeparator();
    bar->addActions({ui->actBatPrint, ui->actPrint});
    bar->addSeparator();
    bar->addAction(ui->actExit);
    ui->layMain->insertWidget(0, bar);
}

void TfrmLumoPrintQuery::ApplyLayout()
{
    // Overwrites m_columns from the layout saved in the definition file, and keeps the returned
    // flag for HasSavedLayout.
    m_savedLayout = ApplyQueryLayout(DefinitionFile(), m_columns);
    // The filter labels take the captions of the zh and syrq columns, so renaming a caption
    // renames its label too.
    if (const TQueryColumn* zh = FindQueryColumn(m_columns, QStringLiteral("zh")))
        ui->lbl1->setText(zh->Caption + QLatin1Char(':'));
    if (const TQueryColumn* syrq = FindQueryColumn(m_columns, QStringLiteral("syrq")))
        ui->lbl3->setText(syrq->Caption + QLatin1Char(':'));
}

void TfrmLumoPrintQuery::ShowColumns()
{
    QTableView* grid = ui->gtv1;
    QHeaderView* header = grid->horizontalHeader();
    QStringList captions;
    for (const TQueryColumn& c : m_columns)
        captions << c.Caption;
    m_rows.SetCaptions(captions);
    for (int i = 0; i < int(m_columns.size()); ++i) {
        const TQueryColumn& c = m_columns[size_t(i)];
        grid->setColumnHidden(i, !c.Visible);
        // A column with no stored width gets its caption's pixel width plus 12 on each side, but
        // at least 80. For example, a caption 100 pixels wide gives 124.
        const int captionWidth = header->fontMetrics().horizontalAdvance(c.Caption) + 2 * kCaptionPadding;
        grid->setColumnWidth(i, c.Width > 0 ? c.Width : std::max(kMinColumnWidth, captionWidth));
    }
    std::vector<int> order(m_columns.size());
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps logical order among equal ColIndex values. For example, ColIndex values
    // {2,0,0} give the order {1,2,0}.
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return m_columns[size_t(a)].ColIndex < m_columns[size_t(b)].ColIndex; });
    for (int visual = 0; visual < int(order.size()); ++visual)
        header->moveSection(header->visualIndex(order[size_t(visual)]), visual);
}

// Wide enough for every shown column and the filter strip, as far as the
// screen has room; beyond that the grid scrolls.
void TfrmLumoPrintQuery::FitToColumns()
{
    QTableView* grid = ui->gtv1;
    int columns = 0;
    // Only shown columns count toward the width.
    for (int i = 0; i < m_rows.columnCount(); ++i) {
        if (!grid->isColumnHidden(i))
            columns += grid->columnWidth(i);
    }
    // Polished first, so the style metrics and the minimum size hint match the final style.
    ensurePolished();
    const QMargins margins = ui->layMain->contentsMargins();
    // The space around the columns: the row header, both frame edges, a vertical scroll bar and
    // the layout's side margins.
    const int around = grid->verticalHeader()->sizeHint().width() + 2 * grid->frameWidth()
        + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid) + margins.left() + margins.right();
    int width = std::max(columns + around, minimumSizeHint().width());
    if (const QScreen* room = screen())
        width = std::min(width, room->availableGeometry().width() * kScreenShare / 100);
    // The 640-pixel floor wins even over the screen cap, and the height is kept.
    resize(std::max(width, kMinWindowWidth), height());
}

int TfrmLumoPrintQuery::ColumnOf(const QString& field) const
{
    // Matching ignores letter case, and the first match wins.
    for (int i = 0; i < int(m_columns.size()); ++i)
        if (m_columns[size_t(i)].Field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::vector<TQueryColumn> TfrmLumoPrintQuery::GridColumns() const
{
    const QHeaderView* header = ui->gtv1->horizontalHeader();
    std::vector<TQueryColumn> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        // Walks the visual positions, so the result is in on-screen order, and each column's
        // ColIndex becomes its visual position.
        const int logical = header->logicalIndex(visual);
        TQueryColumn column = m_columns[size_t(logical)];
        column.ColIndex = visual;
        // A hidden section reports size 0, so a hidden column keeps its stored width instead.
        if (!ui->gtv1->isColumnHidden(logical))
            column.Width = header->sectionSize(logical);
        columns.push_back(column);
    }
    return columns;
}

void TfrmLumoPrintQuery::SetFilter(const QString& groupFrom, const QString& groupTo, const QDate& from, const QDate& to)
{
    ui->te1->setText(groupFrom);
    ui->te2->setText(groupTo);
    // An invalid date stores the sentinel, which the edit shows as blank.
    ui->de1->setDate(from.isValid() ? from : kNoDate);
    ui->de2->setDate(to.isValid() ? to : kNoDate);
}

TReportFilter TfrmLumoPrintQuery::Filter() const
{
    const auto day = [](const QDateEdit* edit) { return edit->date() == kNoDate ? QDate() : edit->date(); };
    // Group bounds are trimmed, so spaces alone mean no bound. A blank date edit yields an invalid
    // date.
    return {ui->te1->text().trimmed(), ui->te2->text().trimmed(), day(ui->de1), day(ui->de2)};
}

void TfrmLumoPrintQuery::actQueryExecute()
{
    ReadReportQuery(sys().DBRep(), m_key, Filter(), m_rows);
    // Selects the first row in the zh column, or in column 0 when there is none, so print and
    // delete have a current row.
    if (m_rows.rowCount() > 0)
        ui->gtv1->setCurrentIndex(m_rows.index(0, std::max(0, ColumnOf(QStringLiteral("zh")))));
}

int TfrmLumoPrintQuery::CurrentRow() const
{
    // With no current index, row() is -1 and is clamped to 0; callers check for an empty model
    // first.
    return std::max(ui->gtv1->currentIndex().row(), 0);
}

QString TfrmLumoPrintQuery::RowCode(int row) const
{
    return m_rows.Code(row);
}

QString TfrmLumoPrintQuery::CurrentCode() const
{
    return m_rows.rowCount() == 0 ? QString() : RowCode(CurrentRow());
}

void TfrmLumoPrintQuery::actPrintExecute()
{
    if (m_rows.rowCount() == 0)
        return;
    const std::shared_ptr<TPrintData> job = m_test.BuildPrintData(sys().DBRep(), CurrentCode());
    // The parameter's text is read as a boolean defaulting to true, so an unset value previews
    // instead of printing.
    if (TextToBool(m_test.TestParamValue(QStringLiteral("TP12")), true))
        sys().PrintReport()->Preview(job);
    else
        sys().PrintReport()->Print(job);
}

void TfrmLumoPrintQuery::actSettingsExecute()
{
    if (m_rows.rowCount() > 0)
        sys().PrintReport()->Design(m_test.BuildPrintData(sys().DBRep(), CurrentCode()));
}

void TfrmLumoPrintQuery::actDelExecute()
{
    if (m_rows.rowCount() == 0)
        return;
    const QString code = CurrentCode();
    // Declining the question deletes nothing.
    if (!sys().Dialogs()->Ask(Utf8("提示"), Utf8("确定删除一组试验 %1 ?").arg(code)))
        return;
    DeleteRows(CurrentRow(), {code});
}

void TfrmLumoPrintQuery::actBatDelExecute()
{
    if (m_rows.rowCount() == 0 || !sys().Dialogs()->Ask(Utf8("提示"), Utf8("确定删除以下全部试验?")))
        return;
    // Repaints stay off for the whole batch and come back when this scope ends, even on an error.
    const TUpdatesSuspended suspended(ui->gtv1);
    QStringList codes;
    codes.reserve(m_rows.rowCount());
    for (int row = 0; row < m_rows.rowCount(); ++row)
        codes << RowCode(row);
    // All listed codes go together from row 0, so a success empties the model.
    DeleteRows(0, codes);
}

void TfrmLumoPrintQuery::DeleteRows(int first, const QStringList& codes)
{
    try {
        // The stored data goes first; model rows are removed only after the delete succeeds.
        DeleteStoredGroups(sys().DBRep(), sys().DBIndex(), m_key, codes);
    } catch (const std::exception&) {
        // Some went, maybe from one database only: the grid shows what is stored.
        actQueryExecute();
        throw;
    }
    // Removes one contiguous block: a single row for one code, or every row from 0 for the batch.
    m_rows.removeRows(first, int(codes.size()));
}

void TfrmLumoPrintQuery::actFieldSettingsExecute()
{
    TfrmQueryFieldSettings settings(this);
    // The dialog starts from the on-screen order and current widths.
    settings.SetColumns(GridColumns());
    if (settings.exec() == QDialog::Accepted)
        ApplyFieldSettings(settings.Columns());
}

void TfrmLumoPrintQuery::ApplyFieldSettings(const std::vector<TQueryColumn>& rows)
{
    for (const TQueryColumn& row : rows) {
        // Rows are matched by field name, and a field missing from m_columns is skipped.
        TQueryColumn* column = FindQueryColumn(m_columns, row.Field);
        if (!column)
            continue;
        column->Caption = row.Caption;
        column->BandIndex = row.BandIndex;
        column->ColIndex = row.ColIndex;
        column->Width = row.Width;
        column->Visible = row.Visible;
    }
    // ShowColumns reorders by the edited ColIndex before GridColumns reads that order back for
    // saving.
    ShowColumns();
    if (!SaveQueryLayout(DefinitionFile(), GridColumns()))
        sys().Dialogs()->ShowError(Utf8("保存失败!"));
}

} // namespace TestMethod
