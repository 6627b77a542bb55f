/*
 * Serves the report requests of the program. Design, Preview and Print each call Prepare, which
 * drops the previous job, creates a missing template, takes the job's data through TReportSource
 * and reads the template text. RenderCurrent parses that stored text again and renders it on each
 * call. Every dialog runs through m_runModal. Failures in the preview's slots and buttons are
 * shown through the dialog service, while those of the public requests propagate to the caller.
 */
#include "shell/report/TfrmPrintSettings.h"

#include "package/report/PrintData.h"
#include "shell/report/ReportOutput.h"
#include "shell/report/ReportPreview.h"
#include "shell/report/ReportSource.h"
#include "shell/report/TemplateFiles.h"
#include "shell/report/TfrmReportDesigner.h"

#include "package/registry/Sys.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

// dlg1: the designer's save-as dialog.
const char* const kTemplateFilter = "报表文件(*.fr3);;全部文件(*.*)";
const char* const kPdfFilter = "PDF文件(*.pdf);;全部文件(*.*)";

} // namespace

TfrmPrintSettings::TfrmPrintSettings(QWidget* parent)
    : TfrmBaseForm(parent)
    , m_runModal([](QDialog& dialog) { return dialog.exec(); })
{
    setObjectName(QStringLiteral("frmPrintSettings"));
}

TfrmPrintSettings::~TfrmPrintSettings()
{
    DropJob();
}

void TfrmPrintSettings::SetModalRunner(TModalRunner runner)
{
    m_runModal = std::move(runner);
}

QWidget* TfrmPrintSettings::DialogParent()
{
    // Without a parent, the form itself parents the dialogs.
    return parentWidget() ? parentWidget() : this;
}

// What was made for the job goes first: it borrows the job's data sets and
// must not outlive them, and its destruction touches none of them.
void TfrmPrintSettings::DropJob()
{
    m_source.reset();
    m_templateText.clear();
    m_job.reset();
}

void TfrmPrintSettings::Prepare(std::shared_ptr<TPrintData> job)
{
    // The old job is dropped before the null check, so a refused request leaves no job current. A
    // failure after the job is stored leaves it current with only what was made before the
    // failure.
    DropJob();
    if (!job)
        throw EReportError(QStringLiteral("没有报表任务"));
    m_job = std::move(job);
    // The template is created before it is read, so a new job with a missing file reads an empty
    // template.
    CreateMissingTemplate(m_job->ReportFile);
    m_source = TReportSource::FromJob(*m_job);
    m_templateText = ReadTemplateFile(m_job->ReportFile);
}

TRenderedReport TfrmPrintSettings::RenderCurrent() const
{
    // A parse failure raises EReportError here, before any dialog opens.
    const TReportTemplate parsed = TReportTemplate::Parse(m_templateText, m_job->ReportFile);
    return TReportRenderer(*m_source).Render(parsed, m_job->ReportFile);
}

void TfrmPrintSettings::Design(std::shared_ptr<TPrintData> job)
{
    Prepare(std::move(job));
    TfrmReportDesigner designer(DialogParent());
    designer.Open(*m_source, m_job->ReportFile, m_templateText,
                  [this](bool saveAs, const QString& text) { return fd1SaveReport(saveAs, text); });
    m_runModal(designer);
}

void TfrmPrintSettings::Preview(std::shared_ptr<TPrintData> job)
{
    Prepare(std::move(job));
    const TRenderedReport report = RenderCurrent();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(report.page.Layout());
    printer.setDocName(DocumentFileName(m_job->DocumentName, report.templateName));
    QPrintPreviewDialog dialog(&printer, DialogParent());
    dialog.setWindowTitle(QStringLiteral("打印预览 - %1").arg(QFileInfo(report.templateName).fileName()));
    // Slots must not let exceptions out: a failure is shown here, at the boundary.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&report](QPrinter* target) {
        try {
            PaintReport(report, *target);
        } catch (const std::exception& e) {
            sys().Dialogs()->ShowError(e);
        }
    });
    // Both callbacks capture locals by reference and are used only while m_runModal runs below.
    SetUpReportPreview(
        dialog, [&] { PreviewPrint(report, printer, dialog); }, [&] { PreviewExportPdf(report); });
    m_runModal(dialog);
}

void TfrmPrintSettings::PreviewPrint(const TRenderedReport& report, QPrinter& printer, QDialog& preview)
{
    try {
        // An incomplete report is refused before the print dialog opens.
        report.CheckComplete();
        QPrintDialog dialog(&printer, &preview);
        if (m_runModal(dialog) != QDialog::Accepted)
            return;
        PaintReport(report, printer);
        // After printing, the preview is closed too.
        preview.accept();
    } catch (const std::exception& e) {
        sys().Dialogs()->ShowError(e);
    }
}

void TfrmPrintSettings::PreviewExportPdf(const TRenderedReport& report)
{
    try {
        report.CheckComplete();
        // A report goes to the user's documents, named after the job's
        // document (test and group), else after its template.
        const QString proposed = ProposedPdfFile(m_job->DocumentName, report.templateName);
        const QString fileName = ChooseSaveFile(QString::fromUtf8(kPdfFilter), QStringLiteral("pdf"), proposed);
        // An empty name means the choice was cancelled, and nothing is written.
        if (!fileName.isEmpty())
            ExportReportPdf(report, fileName);
    } catch (const std::exception& e) {
        sys().Dialogs()->ShowError(e);
    }
}

bool TfrmPrintSettings::Print(std::shared_ptr<TPrintData> job)
{
    Prepare(std::move(job));
    const TRenderedReport report = RenderCurrent();
    // Checked before the dialog, so nothing is printed for a report with unknown names.
    report.CheckComplete();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(report.page.Layout());
    printer.setDocName(DocumentFileName(m_job->DocumentName, report.templateName));
    QPrintDialog dialog(&printer, DialogParent());
    if (m_runModal(dialog) != QDialog::Accepted)
        return false;
    PaintReport(report, printer);
    return true;
}

void TfrmPrintSettings::ExportPdf(const QString& fileName)
{
    if (!m_job)
        throw EReportError(QStringLiteral("没有报表任务"));
    // The report is rendered again from the text read at the last request.
    ExportReportPdf(RenderCurrent(), fileName);
}

QString TfrmPrintSettings::ChooseSaveFile(const QString& filter, const QString& suffix, const QString& proposed)
{
    QFileDialog dialog(DialogParent());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    dialog.setSizeGripEnabled(true);
    // The overwrite question is the service's own, through the dialog service.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Save as passes a folder. The PDF export passes a full file path, split here into a folder
    // and a selected name.
    if (QFileInfo(proposed).isDir()) {
        dialog.setDirectory(proposed);
    } else {
        dialog.setDirectory(QFileInfo(proposed).absolutePath());
        dialog.selectFile(QFileInfo(proposed).fileName());
    }
    // Cancelling, or accepting with no file selected, answers empty.
    if (m_runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool TfrmPrintSettings::fd1SaveReport(bool saveAs, const QString& text)
{
    if (!m_job)
        return false;
    if (!saveAs) {
        WriteTemplateFile(m_job->ReportFile, text);
        return true;
    }
    const QString chosen =
        ChooseSaveFile(QString::fromUtf8(kTemplateFilter), QStringLiteral("fr3"), QFileInfo(m_job->ReportFile).absolutePath());
    if (chosen.isEmpty())
        return false;
    // The overwrite question is asked here, since the dialog was told not to ask.
    if (QFileInfo::exists(chosen)
        && !sys().Dialogs()->Ask(QStringLiteral("系统提示"), QStringLiteral("文件已存在,是否覆盖?")))
        return false;
    // The chosen file is written first. If that fails, the job's template stays as it was.
    WriteTemplateFile(chosen, text);
    WriteTemplateFile(m_job->ReportFile, text);
    return true;
}
