/*
 * Lays out and paints rendered reports through a QTextDocument subclass for three targets: any
 * paged device, a PDF built in memory and then mended, and page pictures. Each path builds a
 * TReportDocument from the report and calls LayOutFor on the target device, so text is measured at
 * that device's resolution. It then draws the pages one by one with DrawPage. The PDF path also
 * takes the shown text and fonts from the same document to rewrite the file's text maps before the
 * file is replaced.
 */
#include "shell/report/ReportOutput.h"

#include "shell/report/CurveTextObject.h"
#include "shell/report/FontFaces.h"
#include "shell/report/PdfTextMap.h"
#include "shell/report/TemplateLimits.h"
#include "package/files/FileFailure.h"
#include "package/ui/BaseForm.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QSet>
#include <QTextBlock>
#include <QUrl>

namespace {

constexpr double kMmPerInch = 25.4;
constexpr int kPdfResolution = 600; // dpi

// A page-sized picture at dpi to lay out and paint one page of a report on.
QImage SheetImage(const TPageSetup& page, int dpi)
{
    const QRect full = page.Layout().fullRectPixels(dpi);
    QImage image(full.size(), QImage::Format_RGB32);
    // Dots per meter come from dpi: at 96 dpi, 96 × 1000 / 25.4 ≈ 3779.5, which rounds to 3780.
    const int dotsPerMeter = qRound(dpi * 1000.0 / kMmPerInch);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    return image;
}

} // namespace

QFont ReportFont()
{
    QFont font = TfrmBaseForm::HouseFont();
    font.setPointSizeF(10.5);
    return ReportTextFont(font);
}

TReportDocument::TReportDocument(const TRenderedReport& report)
    : m_name(report.templateName)
    , m_curves(report.curves)
{
    setDefaultFont(ReportFont());
    setDocumentMargin(0);
    setHtml(report.html);
    TCurveTextObject::Install(*this, report.curves);
}

QVariant TReportDocument::loadResource(int, const QUrl&)
{
    // Every request gets an empty value, so no resource named in the HTML is fetched.
    return {};
}

void TReportDocument::LayOutFor(QPaintDevice& device, const QSizeF& pageSize)
{
    // Setting the paint device first makes the layout measure fonts for that device, so pages
    // break where the device will draw them.
    documentLayout()->setPaintDevice(&device);
    setPageSize(pageSize);
    if (pageCount() > TTemplateLimits::kMaxPages)
        throw EReportError(QStringLiteral("报表[%1]有%2页, 超过%3页的上限; 请减少模板中的内容或数据带的记录")
                               .arg(m_name)
                               .arg(pageCount())
                               .arg(TTemplateLimits::kMaxPages));
}

void TReportDocument::DrawPage(QPainter& painter, int index)
{
    const QSizeF page = pageSize();
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing);
    // The layout stacks all pages one below another, and shifting up by index page heights brings
    // the wanted page to the top. With a page height of 7000 and index 2, the shift is -14000 and
    // the clip is y 14000-21000, so neighbouring pages do not spill in.
    painter.translate(0, -index * page.height());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(QPointF(0, index * page.height()), page);
    painter.setClipRect(context.clip);
    documentLayout()->draw(&painter, context);
    painter.restore();
}

QString TReportDocument::ShownText() const
{
    QString shown = toPlainText();
    for (const TRenderedCurve& curve : m_curves)
        shown += QLatin1Char('\n') + CurveLabels(curve.data).join(QLatin1Char('\n'));
    return shown;
}

QList<QFont> TReportDocument::Fonts() const
{
    QList<QFont> fonts{defaultFont()};
    QSet<QString> seen{defaultFont().key()};
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QFont font = it.fragment().charFormat().font().resolve(defaultFont());
            // With one size for all, the key used to drop repeats differs only by face and style.
            font.setPointSizeF(defaultFont().pointSizeF()); // a face has every size
            if (!seen.contains(font.key())) {
                seen.insert(font.key());
                fonts.append(font);
            }
        }
    }
    return fonts;
}

namespace {

int PaintDocument(TReportDocument& document, const QString& templateName, QPagedPaintDevice& device)
{
    document.LayOutFor(device, QSizeF(device.width(), device.height()));
    QPainter painter;
    if (!painter.begin(&device))
        throw EReportError(QStringLiteral("报表[%1]无法输出到打印设备").arg(templateName));
    const int pages = document.pageCount();
    for (int i = 0; i < pages; ++i) {
        // The device already stands on the first page, so only each further page needs newPage.
        if (i > 0 && !device.newPage())
            throw EReportError(QStringLiteral("报表[%1]输出第%2页时失败").arg(templateName).arg(i + 1));
        document.DrawPage(painter, i);
    }
    if (!painter.end())
        throw EReportError(QStringLiteral("报表[%1]输出时失败").arg(templateName));
    return pages;
}

} // namespace

int PaintReport(const TRenderedReport& report, QPagedPaintDevice& device)
{
    TReportDocument document(report);
    return PaintDocument(document, report.templateName, device);
}

void ExportReportPdf(const TRenderedReport& report, const QString& fileName)
{
    // This check runs before any layout or painting, so the error comes before any PDF work.
    report.CheckComplete();
    QByteArray pdf;
    TReportDocument document(report);
    {
        // The writer and buffer end with this block, before pdf is mended and written.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 600 dpi, the device's pixel width and height passed to LayOutFor measure the
        // printable area in 600ths of an inch.
        writer.setResolution(kPdfResolution);
        writer.setTitle(QFileInfo(report.templateName).completeBaseName());
        writer.setCreator(QStringLiteral("OstranaV7"));
        if (!writer.setPageLayout(report.page.Layout()))
            throw EReportError(QStringLiteral("报表[%1]的页面设置无效").arg(report.templateName));
        PaintDocument(document, report.templateName, writer);
    }
    // Qt names a glyph that several characters share after the lowest of
    // them, a radical for many ideographs: mended so that each character
    // is found and copied as itself.
    TFontFaces faces(document.Fonts());
    pdf = MendPdfTextMaps(pdf, document.ShownText(), faces, fileName);
    // An empty cause means the file was written.
    const QString cause = ReplaceFileWhole(fileName, pdf);
    if (!cause.isEmpty())
        throw EReportError(QStringLiteral("PDF文件[%1]无法写入: %2").arg(fileName, cause));
}

QImage RenderReportPage(const TRenderedReport& report, int index, int dpi)
{
    QImage sheet = SheetImage(report.page, dpi);
    const QRect printable = report.page.Layout().paintRectPixels(dpi);
    TReportDocument document(report);
    // The document is laid out on the printable size and painted from its top left, so the margins
    // of the sheet stay white.
    document.LayOutFor(sheet, printable.size());
    QPainter painter(&sheet);
    painter.translate(printable.topLeft());
    document.DrawPage(painter, index);
    return sheet;
}

int ReportPageCount(const TRenderedReport& report)
{
    // Pages are counted on a 96 dpi picture of the sheet.
    constexpr int kDpi = 96;
    QImage sheet = SheetImage(report.page, kDpi);
    TReportDocument document(report);
    document.LayOutFor(sheet, report.page.Layout().paintRectPixels(kDpi).size());
    return document.pageCount();
}
