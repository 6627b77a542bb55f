#pragma once

#include "package/ui/BaseForm.h"

#include <QTimer>

#include <functional>
#include <memory>

class QPrinter;
class QPrintPreviewWidget;
class QTreeWidgetItem;
class TReportSource;
struct TRenderedReport;

namespace Ui {
class TfrmReportDesigner;
}

// The template editor (the report designer fd1): the job's data sets with
// their fields, its variables and functions on the left for insertion, the
// template source in the middle and a live preview of the pages on the
// right, with the state of the template (parse error with its position, or
// the names the job lacks) below. Saving goes through the report service.
class TfrmReportDesigner : public TfrmBaseForm
{
    Q_OBJECT
public:
    // Save (saveAs false) or save as the text; true when it was saved.
    using TSaveReport = std::function<bool(bool saveAs, const QString& text)>;

    explicit TfrmReportDesigner(QWidget* parent = nullptr);
    ~TfrmReportDesigner() override;

    // Shows the template of fileName with its text; source (borrowed) is what
    // the job offers and must outlive the editor.
    void Open(const TReportSource& source, const QString& fileName, const QString& text, TSaveReport save);

    QString Text() const;
    void SetText(const QString& text);
    bool IsModified() const;
    // The state line: "模板正确, 共n页", the unknown names, or the parse error.
    QString StatusText() const;
    // The report of the last text that could be parsed (nullptr before any).
    const TRenderedReport* LastReport() const { return m_report.get(); }

    // Renders the text now; the editor does it a moment after each change.
    void RefreshPreview();
    // Saves through the service; errors are shown, not raised. True when saved.
    bool Save(bool saveAs);
    // Inserts what the selected entry of the list stands for at the cursor.
    void InsertSelected();

    // Closing with unsaved changes asks whether to save them first.
    void done(int result) override;

private:
    void FillFields();
    void AddDataSetItems();
    void AddNamedItems(const QString& title, const QList<QPair<QString, QString>>& entries);
    void SetStatus(const QString& text, bool good);

    std::unique_ptr<Ui::TfrmReportDesigner> ui;
    const TReportSource* m_source = nullptr;
    QString m_fileName;
    TSaveReport m_save;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
    QTimer m_refresh;
    std::unique_ptr<TRenderedReport> m_report;
};
