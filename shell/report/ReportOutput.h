#pragma once

#include "shell/report/ReportRenderer.h"

#include <QImage>
#include <QTextDocument>

#include <memory>

class QPagedPaintDevice;
class QPaintDevice;

// The document of a rendered report. It loads nothing from outside: its
// pictures are the report's curves, drawn by the document itself, so no
// template can make it read a file or an address. It borrows the report's
// curves: the report outlives it.
class TReportDocument : public QTextDocument
{
public:
    explicit TReportDocument(const TRenderedReport& report);

    // Lays the document out in pages of pageSize device pixels of device.
    // Raises EReportError when it takes more than TTemplateLimits::kMaxPages pages.
    void LayOutFor(QPaintDevice& device, const QSizeF& pageSize);
    // Paints page index (from 0) with the painter at the top left of the printable area.
    void DrawPage(QPainter& painter, int index);

    // The text the pages show: the document's, and the labels and titles of its curves.
    QString ShownText() const;
    // The fonts of the document's text, each once (sizes aside), the curves' among them.
    QList<QFont> Fonts() const;

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QString m_name; // the template's, for messages
    const QList<TRenderedCurve>& m_curves;
};

// The body font of reports: Noto Sans CJK SC, 10.5 pt, as ReportTextFont.
QFont ReportFont();

// Lays the report out on the device's printable area and paints every page.
// The device's page layout decides the paper; set it from the report's page
// setup first. Raises EReportError when the device cannot be painted on.
// Returns the number of pages.
int PaintReport(const TRenderedReport& report, QPagedPaintDevice& device);

// Writes the report as a PDF file with the report's page setup, every
// character of its text read by a PDF reader as itself (MendPdfTextMaps).
// Raises EReportError, writing nothing, when the report has unknown names or
// the file cannot be written; an existing file is replaced only by a complete one.
void ExportReportPdf(const TRenderedReport& report, const QString& fileName);

// One page of the report as a picture of the whole sheet at dpi.
QImage RenderReportPage(const TRenderedReport& report, int index, int dpi);
// The number of pages of the report at its page setup.
int ReportPageCount(const TRenderedReport& report);
