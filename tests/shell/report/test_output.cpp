// Report output: pages painted on paper of the template's setup, PDF files
// written whole or not at all, and documents that load nothing from outside.
#include "ReportJobs.h"

#include "report/ReportOutput.h"
#include "report/ReportSource.h"

#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

TRenderedReport Render(TPrintData& job, const QString& text)
{
    const auto source = TReportSource::FromJob(job);
    return TReportRenderer(*source).Render(TReportTemplate::Parse(text, "t.fr3"), "t.fr3");
}

// Pixels of the curve's colour (blue ahead of red and green) in the picture.
int CurvePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 150 && c.red() < 110 && c.green() < 140)
                ++count;
        }
    }
    return count;
}

int DarkPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                ++count;
        }
    }
    return count;
}

TEST(ReportOutput, APageShowsTextTableAndCurveInsideItsMargins)
{
    const auto job = reportjobs::TestReportJob("/unused.fr3");
    const TRenderedReport report = Render(*job, reportjobs::TestReportTemplate());
    constexpr int kDpi = 100;
    const QImage page = RenderReportPage(report, 0, kDpi);
    EXPECT_EQ(page.size(), QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}).fullRectPixels(kDpi).size());
    EXPECT_GT(CurvePixels(page), 500) << "the curve is drawn";
    // Nothing in the 12 mm side margins and the 15 mm top margin.
    const int side = 12 * kDpi * 10 / 254 - 2;
    const int top = 15 * kDpi * 10 / 254 - 2;
    EXPECT_EQ(DarkPixels(page, QRect(0, 0, side, page.height())), 0);
    EXPECT_EQ(DarkPixels(page, QRect(0, 0, page.width(), top)), 0);
    EXPECT_GT(DarkPixels(page, QRect(side, top, page.width() - 2 * side, page.height() / 4)), 1000) << "title and table";
    EXPECT_EQ(ReportPageCount(report), 1);
    if (const QString keep = reportjobs::KeepFolder(); !keep.isEmpty())
        page.save(keep + "/report-page.png");
}

TEST(ReportOutput, LandscapeTemplatesGiveLandscapePagesAndBreaksGiveMorePages)
{
    TPrintData job;
    const TRenderedReport report = Render(job, R"T(<html><body><section data-paper="A5" data-orientation="landscape">
<p>one</p><p style="page-break-before: always">two</p></section></body></html>)T");
    const QImage page = RenderReportPage(report, 0, 50);
    EXPECT_GT(page.width(), page.height());
    EXPECT_EQ(ReportPageCount(report), 2);
}

TEST(ReportOutput, APdfIsWrittenWithTheReport)
{
    QTemporaryDir dir;
    const auto job = reportjobs::TestReportJob("/unused.fr3");
    const QString pdf = dir.filePath("report.pdf");
    ExportReportPdf(Render(*job, reportjobs::TestReportTemplate()), pdf);
    const QString content = reportjobs::ReadFile(pdf);
    EXPECT_TRUE(content.startsWith("%PDF-"));
    EXPECT_EQ(content.count("/Type /Page\n") + content.count("/Type /Page\r") + content.count("/Type /Page "), 1)
        << "one page";
    if (const QString keep = reportjobs::KeepFolder(); !keep.isEmpty()) {
        QFile::remove(keep + "/report.pdf");
        QFile::copy(pdf, keep + "/report.pdf");
    }
}

TEST(ReportOutput, AnIncompleteReportWritesNoPdfAndLeavesAnOldOneAlone)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("old.pdf");
    reportjobs::WriteFile(pdf, "old content");
    TPrintData job;
    const TRenderedReport report =
        Render(job, "<html><body><section><p>[主信息表.\"编码\"]</p></section></body></html>");
    try {
        ExportReportPdf(report, pdf);
        FAIL() << "exported";
    } catch (const EReportError& e) {
        EXPECT_TRUE(e.Message().contains(R"T(主信息表."编码")T"));
    }
    EXPECT_EQ(reportjobs::ReadFile(pdf), "old content");
}

TEST(ReportOutput, APdfThatCannotBeWrittenRaises)
{
    TPrintData job;
    const TRenderedReport report = Render(job, TReportTemplate::EmptyTemplateText());
    EXPECT_THROW(ExportReportPdf(report, "/nonexistent-folder/x.pdf"), EReportError);
}

TEST(ReportOutput, TheDocumentLoadsNoFileOrAddress)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("outside.png");
    QImage(8, 8, QImage::Format_RGB32).save(png);
    TPrintData job;
    TRenderedReport report = Render(job, QStringLiteral(R"T(<html><body><section>
<p style="background-image: url(%1)">x</p></section></body></html>)T").arg(QUrl::fromLocalFile(png).toString()));
    TReportDocument document(report);
    EXPECT_FALSE(document.resource(QTextDocument::ImageResource, QUrl::fromLocalFile(png)).isValid());
    EXPECT_FALSE(document.resource(QTextDocument::ImageResource, QUrl(png)).isValid());
}

} // namespace
