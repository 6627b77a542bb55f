/*
 * A report template editor dialog that lists the source's data sets, variables and functions as
 * insertable snippets, keeps the template text in a plain-text editor and shows a print preview
 * that is rendered again shortly after each edit. Open must come first: it stores the borrowed
 * source, the file name and the save callback, fills the list, sets the text as unmodified and
 * renders once. RefreshPreview parses and renders the text into m_report, and the preview's
 * paintRequested handler then paints that report onto the printer. Saving goes through the
 * callback and clears the modified flag, and closing asks to save pending changes.
 */
#include "shell/report/TfrmReportDesigner.h"

#include "ui_TfrmReportDesigner.h"

#include "shell/report/ReportOutput.h"
#include "shell/report/ReportSource.h"

#include "package/registry/Sys.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QPrintPreviewWidget>
#include <QPrinter>

namespace {

// The editor waits this long after the last keystroke before it renders.
constexpr int kRefreshDelayMs = 400;

// Doubles each double quote so that the text can sit inside a quoted name, e.g. ab"c becomes
// ab""c.
QString Quoted(const QString& text)
{
    return QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\""));
}

// Text as it may stand between elements of the template.
QString EscapeText(const QString& text)
{
    return QString(text)
        .replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

QString FieldPlaceholder(const QString& dataSet, const TReportField& field)
{
    // Uses the caption, or the name when the caption is empty, e.g. data set Run with caption Load
    // gives [Run."Load"], which is then escaped for the template text.
    return EscapeText(QStringLiteral("[%1.\"%2\"]").arg(dataSet, Quoted(field.caption.isEmpty() ? field.name : field.caption)));
}

// A table with a header row and a band row of every field of the data set.
QString BandSnippet(const TReportDataSet& ds)
{
    QString head;
    QString band;
    for (const TReportField& f : ds.Fields()) {
        head += QStringLiteral("<th>%1</th>").arg(EscapeText(f.caption.isEmpty() ? f.name : f.caption));
        band += QStringLiteral("<td>%1</td>").arg(FieldPlaceholder(ds.Name(), f));
    }
    // The header row holds the escaped captions; the second row is marked with data-band naming
    // the data set and holds one placeholder per field, in field order.
    return QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">\n"
                          "<tr>%1</tr>\n<tr data-band=\"%2\">%3</tr>\n</table>\n")
        .arg(head, ds.Name().toHtmlEscaped(), band);
}

QString CurveSnippet(const TReportDataSet& ds)
{
    const auto label = [](const TReportField& f) { return (f.caption.isEmpty() ? f.name : f.caption).toHtmlEscaped(); };
    const QList<TReportField>& fields = ds.Fields();
    // The x axis is the field "time" when present, else field 0; the y axis is "load" when
    // present, else field 1. For example, fields [load, time] give x=1 and y=0. The caller only
    // offers this snippet for data sets with at least two fields, so the fallback indices stay in
    // range.
    const int x = ds.FieldIndex(QStringLiteral("time")) >= 0 ? ds.FieldIndex(QStringLiteral("time")) : 0;
    const int y = ds.FieldIndex(QStringLiteral("load")) >= 0 ? ds.FieldIndex(QStringLiteral("load")) : 1;
    return QStringLiteral("<img data-curve=\"%1\" data-x=\"%2\" data-y=\"%3\" width=\"640\" height=\"320\"/>\n")
        .arg(ds.Name().toHtmlEscaped(), label(fields[x]), label(fields[y]));
}

} // namespace

TfrmReportDesigner::TfrmReportDesigner(QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmReportDesigner>())
    , m_printer(std::make_unique<QPrinter>(QPrinter::ScreenResolution))
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The printer behind the preview is set to PDF output rather than a physical device.
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    // The preview is parented to wgtPreview but holds a raw pointer to m_printer, so it must not
    // outlive the printer.
    m_preview = new QPrintPreviewWidget(m_printer.get(), ui->wgtPreview);
    ui->layPreview->addWidget(m_preview);
    ui->splMain->setStretchFactor(0, 1);
    ui->splMain->setStretchFactor(1, 3);
    ui->splMain->setStretchFactor(2, 3);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Adds a CJK monospace family as a fallback, so that Chinese text in the template is still
    // drawn monospaced when the system fixed font lacks those glyphs.
    mono.setFamilies({mono.family(), QStringLiteral("Noto Sans Mono CJK SC")});
    ui->edtSource->setFont(mono);

    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshDelayMs);
    connect(&m_refresh, &QTimer::timeout, this, &TfrmReportDesigner::RefreshPreview);
    // Each keystroke restarts the single-shot timer, so rendering runs only once typing has paused
    // for kRefreshDelayMs.
    connect(ui->edtSource, &QPlainTextEdit::textChanged, this, [this] { m_refresh.start(); });
    // This paints the last report that rendered successfully; before any has, nothing is painted.
    // Paint errors go to the status line instead of escaping the Qt slot.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        if (!m_report)
            return;
        try {
            PaintReport(*m_report, *printer);
        } catch (const std::exception& e) {
            SetStatus(ExceptionMessage(e), false);
        }
    });
    connect(ui->btnSave, &QPushButton::clicked, this, [this] { Save(false); });
    connect(ui->btnSaveAs, &QPushButton::clicked, this, [this] { Save(true); });
    connect(ui->btnInsert, &QPushButton::clicked, this, &TfrmReportDesigner::InsertSelected);
    connect(ui->tvFields, &QTreeWidget::itemDoubleClicked, this, &TfrmReportDesigner::InsertSelected);
    // Closing goes through reject, which ends in done(), where the unsaved-changes question is
    // asked.
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmReportDesigner::~TfrmReportDesigner()
{
    // The preview borrows the printer: it goes first.
    delete m_preview;
}

// The order matters: m_source is set before FillFields and RefreshPreview dereference it. SetText
// fires textChanged and so starts the timer, and the direct RefreshPreview then stops it.
void TfrmReportDesigner::Open(const TReportSource& source, const QString& fileName, const QString& text,
                              TSaveReport save)
{
    m_source = &source;
    m_fileName = fileName;
    m_save = std::move(save);
    setWindowTitle(QStringLiteral("报表设计 - %1").arg(QFileInfo(fileName).fileName()));
    FillFields();
    SetText(text);
    RefreshPreview();
}

QString TfrmReportDesigner::Text() const
{
    return ui->edtSource->toPlainText();
}

void TfrmReportDesigner::SetText(const QString& text)
{
    ui->edtSource->setPlainText(text);
    ui->edtSource->document()->setModified(false);
}

bool TfrmReportDesigner::IsModified() const
{
    return ui->edtSource->document()->isModified();
}

QString TfrmReportDesigner::StatusText() const
{
    return ui->lblStatus->text();
}

void TfrmReportDesigner::SetStatus(const QString& text, bool good)
{
    ui->lblStatus->setText(text);
    ui->lblStatus->setStyleSheet(good ? QStringLiteral("color: #006000;") : QStringLiteral("color: #c00000;"));
}

// A template that cannot be parsed keeps the last good pages on show and
// names its error; one with unknown names shows them marked and lists them.
void TfrmReportDesigner::RefreshPreview()
{
    // A direct call stops any pending timeout, so the same text is not rendered a second time.
    m_refresh.stop();
    if (!m_source)
        return;
    try {
        // m_report is replaced only after both parsing and rendering succeed; on a throw, the old
        // report and the pages already shown remain.
        const TReportTemplate parsed = TReportTemplate::Parse(Text(), m_fileName);
        m_report = std::make_unique<TRenderedReport>(TReportRenderer(*m_source).Render(parsed, m_fileName));
    } catch (const std::exception& e) {
        SetStatus(ExceptionMessage(e), false);
        return;
    }
    // The template's page layout is applied before updatePreview, so that the new pages use it;
    // pageCount is read afterwards and so counts the new pages.
    m_printer->setPageLayout(m_report->page.Layout());
    m_preview->updatePreview();
    if (m_report->unknownNames.isEmpty())
        SetStatus(QStringLiteral("模板正确, 共%1页").arg(m_preview->pageCount()), true);
    else
        SetStatus(QStringLiteral("任务中没有这些名称: %1").arg(m_report->unknownNames.join(QStringLiteral(", "))), false);
}

bool TfrmReportDesigner::Save(bool saveAs)
{
    if (!m_save)
        return false;
    try {
        // A false answer from the callback leaves the modified flag set.
        if (!m_save(saveAs, Text()))
            return false;
    } catch (const std::exception& e) {
        sys().Dialogs()->ShowError(e);
        return false;
    }
    ui->edtSource->document()->setModified(false);
    return true;
}

void TfrmReportDesigner::done(int result)
{
    // The close goes ahead when nothing is modified, when the user declines to save, or when the
    // save succeeds; a failed or refused save keeps the dialog open.
    if (IsModified()
        && sys().Dialogs()->Ask(QStringLiteral("提示"), QStringLiteral("报表已修改,是否保存?")) && !Save(false))
        return;
    TfrmBaseForm::done(result);
}

void TfrmReportDesigner::FillFields()
{
    // The list is rebuilt in this order: data sets, then the 变量 group, then the 函数 group; an empty
    // group gets no heading.
    ui->tvFields->clear();
    AddDataSetItems();
    QList<QPair<QString, QString>> variables;
    for (const TPrintVar& v : m_source->Variables())
        variables.append({v.Name, QStringLiteral("[%1]").arg(v.Name)});
    AddNamedItems(QStringLiteral("变量"), variables);
    QList<QPair<QString, QString>> functions;
    for (const TReportFunction& f : m_source->Functions())
        functions.append({f.declaration, QStringLiteral("[%1()]").arg(f.name)});
    AddNamedItems(QStringLiteral("函数"), functions);
    ui->tvFields->expandAll();
}

// A data set inserts a table with a band row of its fields; its entry
// "曲线图" a curve picture; a field its placeholder.
void TfrmReportDesigner::AddDataSetItems()
{
    for (const auto& ds : m_source->DataSets()) {
        auto* top = new QTreeWidgetItem(ui->tvFields, {ds->Name()});
        top->setData(0, Qt::UserRole, BandSnippet(*ds));
        top->setToolTip(0, QStringLiteral("插入按记录重复的表格"));
        // The curve entry appears only with two or more fields, because CurveSnippet falls back to
        // field indices 0 and 1.
        if (ds->Fields().size() >= 2) {
            auto* curve = new QTreeWidgetItem(top, {QStringLiteral("曲线图")});
            curve->setData(0, Qt::UserRole, CurveSnippet(*ds));
        }
        for (const TReportField& f : ds->Fields()) {
            auto* item = new QTreeWidgetItem(top, {f.caption.isEmpty() ? f.name : f.caption});
            item->setData(0, Qt::UserRole, FieldPlaceholder(ds->Name(), f));
            item->setToolTip(0, f.name);
        }
    }
}

void TfrmReportDesigner::AddNamedItems(const QString& title, const QList<QPair<QString, QString>>& entries)
{
    if (entries.isEmpty())
        return;
    auto* top = new QTreeWidgetItem(ui->tvFields, {title});
    for (const auto& [label, insert] : entries) {
        auto* item = new QTreeWidgetItem(top, {label});
        item->setData(0, Qt::UserRole, insert);
        item->setToolTip(0, label);
    }
}

void TfrmReportDesigner::InsertSelected()
{
    const QTreeWidgetItem* item = ui->tvFields->currentItem();
    // The group headings of variables and functions carry no user data, so selecting one inserts
    // nothing.
    const QString text = item ? item->data(0, Qt::UserRole).toString() : QString();
    if (text.isEmpty())
        return;
    // Focus returns to the editor so typing can continue; the inserted text also fires textChanged
    // and schedules a refresh.
    ui->edtSource->insertPlainText(text);
    ui->edtSource->setFocus();
}
