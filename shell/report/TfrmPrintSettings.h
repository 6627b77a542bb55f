#pragma once

#include "package/intf/PrintIntf.h"
#include "package/ui/BaseForm.h"

#include <functional>
#include <memory>

class QPrinter;
class TPrintData;
class TReportSource;
struct TRenderedReport;

// The report service of the program: answers IPrintReport for the whole
// system. The main window makes it with itself as parent and registers it;
// the window is never shown, it parents the preview, print and designer
// dialogs.
//
// Each request prepares its job first: the previous job and what was made
// for it are dropped (without touching the previous job's data sets), a
// missing template file is created as an empty template, and the job's data
// sets, user data sets, variables and functions are taken for the template.
// All three requests are modal; the job stays current until the next one.
class TfrmPrintSettings : public TfrmBaseForm, public virtual IPrintReport
{
    Q_OBJECT
public:
    explicit TfrmPrintSettings(QWidget* parent = nullptr);
    ~TfrmPrintSettings() override;

    // The template editor on the job's template; returns when it closes.
    // An unreadable template raises; an unparsable one opens with its error shown.
    void Design(std::shared_ptr<TPrintData> job) override;
    // The report in a print preview, which also prints and exports to PDF;
    // returns when it closes. An unparsable template raises EReportError.
    void Preview(std::shared_ptr<TPrintData> job) override;
    // The print dialog, then the report on the chosen printer. False when the
    // dialog was cancelled. A template with names the job lacks raises
    // EReportError before anything is printed, as does an unparsable one.
    bool Print(std::shared_ptr<TPrintData> job) override;

    // Saving in the designer. A plain save writes the text to the job's
    // template. Save as asks for a file (dlg1); on an existing file it asks
    // "文件已存在,是否覆盖?" under "系统提示"; then it writes the chosen file
    // and the template. False when cancelled or declined, nothing written.
    // A file that cannot be written raises.
    bool fd1SaveReport(bool saveAs, const QString& text);

    // Exports the report of the current job to a PDF file; raises
    // EReportError (writing nothing) when it has unknown names.
    void ExportPdf(const QString& fileName);

    // Runs a modal dialog and answers its result. Every dialog of the service
    // (preview, print, designer, file choice) goes through it, so tests can
    // answer them without a display.
    using TModalRunner = std::function<int(QDialog&)>;
    void SetModalRunner(TModalRunner runner);

    // The job of the running or last request (nullptr before the first).
    const TPrintData* CurrentJob() const { return m_job.get(); }
    // What the current job offers its template (nullptr before the first request).
    const TReportSource* CurrentSource() const { return m_source.get(); }

private:
    void Prepare(std::shared_ptr<TPrintData> job);
    void DropJob();
    TRenderedReport RenderCurrent() const;
    QWidget* DialogParent();
    void PreviewPrint(const TRenderedReport& report, QPrinter& printer, QDialog& preview);
    void PreviewExportPdf(const TRenderedReport& report);
    // The file chosen in a save dialog opened on `proposed` (a folder, or a
    // file in it); empty when cancelled.
    QString ChooseSaveFile(const QString& filter, const QString& suffix, const QString& proposed);

    std::shared_ptr<TPrintData> m_job;
    std::unique_ptr<TReportSource> m_source; // the data set components of the current job
    QString m_templateText;
    TModalRunner m_runModal;
};
