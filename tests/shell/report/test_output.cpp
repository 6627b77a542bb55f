// Report output: pages painted on paper of the template's setup, PDF files
// written whole or not at all, and documents that load nothing from outside.
#include "tests/shell/report/ReportJobs.h"

#include "tests/support/FullMedium.h"
#include "tests/support/PdfText.h"
#include "tests/support/ReadOnlyMount.h"

#include "shell/report/ReportOutput.h"
#include "shell/report/ReportSource.h"
#include "shell/report/TemplateFiles.h"
#include "shell/report/TemplateLimits.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <functional>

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

// A PDF or a template that cannot be written keeps the bytes it had, no
// empty file takes its place or appears beside it, and the message names
// the file and the cause after its own words.
TEST(ReportOutput, AFileThatCannotBeWrittenKeepsItsBytesAndNamesTheCause)
{
    QTemporaryDir dir;
    TPrintData job;
    const TRenderedReport report = Render(job, TReportTemplate::EmptyTemplateText());
    const QString readOnly = dir.filePath("locked.fr3");
    reportjobs::WriteFile(readOnly, "locked template");
    fakes::ReadOnlyMount mount(readOnly);
    fakes::FullMedium full(dir.filePath("full"), [](const QString& folder) {
        reportjobs::WriteFile(folder + "/old.pdf", "old content");
        reportjobs::WriteFile(folder + "/old.fr3", "old template");
    });
    if (!full.Mounted() || !mount.Mounted())
        GTEST_SKIP() << "this machine does not let the test mount";
    const QString fullFolder = dir.filePath("full");
    const QStringList before = QDir(fullFolder).entryList(QDir::Files | QDir::Hidden);

    const auto pdf = [&report](const QString& file) { ExportReportPdf(report, file); };
    const auto fr3 = [](const QString& file) { WriteTemplateFile(file, TReportTemplate::EmptyTemplateText()); };
    struct Case
    {
        const char* what;
        QString file;
        std::function<void(const QString&)> write;
        const char* headline;
        QString old; // what the file held, empty when there was none
        const char* cause;
    };
    const Case cases[] = {
        {"a PDF over a file on a full disk", fullFolder + "/old.pdf", pdf, "PDF文件[%1]无法写入: ", "old content", "磁盘已满"},
        {"a new PDF on a full disk", fullFolder + "/new.pdf", pdf, "PDF文件[%1]无法写入: ", "", "磁盘已满"},
        {"a template over a file on a full disk", fullFolder + "/old.fr3", fr3, "报表模板[%1]无法保存: ", "old template", "磁盘已满"},
        {"a read-only template", readOnly, fr3, "报表模板[%1]无法保存: ", "locked template", "文件只读"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.write(c.file);
            ADD_FAILURE() << "written";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.headline).arg(c.file) + QString::fromUtf8(c.cause) + " ("))
                << qPrintable(e.Message());
        }
        if (c.old.isEmpty())
            EXPECT_FALSE(QFileInfo::exists(c.file));
        else
            EXPECT_EQ(reportjobs::ReadFile(c.file), c.old);
    }
    EXPECT_EQ(QDir(fullFolder).entryList(QDir::Files | QDir::Hidden), before) << "no file is left beside them";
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

// A job with one data set "d" of n records: xh, a value v and a text of that many characters.
std::shared_ptr<TPrintData> RecordsJob(int n, int textLength = 40)
{
    QList<QVariantList> rows;
    for (int i = 0; i < n; ++i)
        rows.append({i, std::sin(i / 10.0) * 50 + 50, QString(textLength, QLatin1Char('x'))});
    auto job = std::make_shared<TPrintData>();
    job->AddDS("d", reportjobs::Table({"xh", "v", "t"}, rows), {"xh=序号", "v=力值(kN)", "t=说明"});
    return job;
}

// The axis labels and titles of a curve are text in the PDF, as the
// report's other values are: a reader finds and copies them.
TEST(ReportOutput, TheCurvesLabelsAreTextInThePdf)
{
    QTemporaryDir dir;
    const auto job = reportjobs::TestReportJob("/unused.fr3");
    const TRenderedReport report = Render(*job, reportjobs::TestReportTemplate());
    const QString pdf = dir.filePath("labels.pdf");
    ExportReportPdf(report, pdf);
    const QString text = pdftext::PdfText(pdf);
    ASSERT_EQ(report.curves.size(), 1);
    for (const QString& label : CurveLabels(report.curves[0].data))
        EXPECT_TRUE(text.contains(label)) << label.toStdString() << " missing from:\n" << text.toStdString();
    EXPECT_EQ(pdftext::MissingNumbers(report, text), QStringList());
}

// A CJK font draws many ideographs with the glyph of a radical (力 and ⼒
// U+2F12, 车 and ⻋ U+2ECB, 户 and ⼾ U+2F3E); Qt's PDF writer names each
// glyph after the lowest of its characters, so "力值" was read, searched
// and copied as "⼒值". Every character a report shows reads as itself, a
// radical only where the report shows one; headings (the bold face) too,
// and sixteen ideographs whose radicals follow one another in Unicode,
// which the writer names as one range of characters.
TEST(ReportOutput, EveryCharacterOfAPdfReadsAsItself)
{
    struct Case
    {
        const char* body;
        QStringList words;
    };
    const Case cases[] = {
        {"<h2>混凝土抗压强度试验报告</h2><p>力值(kN)　立方体150　试验日期　受压面积　自动加载　曲线入口值　面层</p>",
         {"混凝土抗压强度试验报告", "力值(kN)", "立方体150", "试验日期", "受压面积", "自动加载", "曲线入口值",
          "面层"}},
        {"<p>车辆 见证 长度 门窗 页码 风速 马力 鱼骨 青石 麦秆 黄沙 齐平 龙门 贝壳 户外 骨料 齿轮 食品 金属</p><p>一丨丶丿乙亅二亠人儿入八冂冖冫几</p>",
         {"车辆", "见证", "长度", "门窗", "页码", "风速", "马力", "鱼骨", "青石", "麦秆", "黄沙", "齐平", "龙门", "贝壳",
          "户外", "骨料", "齿轮", "食品", "金属", "一丨丶丿乙亅二亠人儿入八冂冖冫几"}},
        {"<p>部首: ⼟ ⼒ ⻋</p>", {"部首: ⼟ ⼒ ⻋"}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        TPrintData job;
        const TRenderedReport report = Render(
            job, QStringLiteral("<html><body><section>%1</section></body></html>").arg(QString::fromUtf8(c.body)));
        const QString pdf = dir.filePath("chars.pdf");
        ExportReportPdf(report, pdf);
        const QString text = pdftext::PdfText(pdf);
        EXPECT_EQ(pdftext::MissingWords(text, c.words).join(' ').toStdString(), "") << text.toStdString();
        EXPECT_EQ(pdftext::Radicals(text).toStdString(),
                  pdftext::Radicals(TReportDocument(report).ShownText()).toStdString())
            << text.toStdString();
    }
}

// A curve inside a band over its own data set: read once, the band goes on
// from where it was (reading the curve used to send the band back to its
// first record, for ever).
TEST(ReportOutput, ACurveInsideABandOverItsOwnRecordsLeavesTheBandOnItsRecord)
{
    const auto job = RecordsJob(5);
    const TRenderedReport report = Render(*job, R"T(<html><body><section><table>
<tr data-band="d"><td>#[d."序号"]</td><td><img data-curve="d" data-x="xh" data-y="v" width="120" height="60"/></td></tr>
</table></section></body></html>)T");
    EXPECT_EQ(report.html.count("<img src=\"curve:1\""), 5);
    EXPECT_EQ(report.curves.size(), 1) << "one curve, shown five times";
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(report.html.contains(QStringLiteral("#%1<").arg(i))) << i;
    EXPECT_EQ(report.curves[0].data.points.size(), 5);
}

// Many records, each with a large curve: drawn on the pages, not as
// pictures of their own, so the report stays the size of its samples
// (as pictures, two hundred of them took gigabytes).
TEST(ReportOutput, ABandOfLargeCurvesIsDrawnOnItsPages)
{
    QTemporaryDir dir;
    const auto job = RecordsJob(40);
    const TRenderedReport report = Render(*job, R"T(<html><body><section data-orientation="landscape" data-margins="10">
<p data-band="d"><img data-curve="d" data-x="xh" data-y="v" width="1000" height="690"/></p>
</section></body></html>)T");
    EXPECT_EQ(report.curves.size(), 1);
    const QString pdf = dir.filePath("curves.pdf");
    ExportReportPdf(report, pdf);
    EXPECT_EQ(ReportPageCount(report), 40);
    EXPECT_LT(QFileInfo(pdf).size(), 40 * 1024 * 1024);
}

// A filled report beyond the bounds is refused naming its template, before
// a printer or a file sees it: too many pages, or too much to lay out.
TEST(ReportOutput, AReportBeyondItsBoundsIsRefused)
{
    QTemporaryDir dir;
    const auto pages = RecordsJob(TTemplateLimits::kMaxPages + 10);
    const TRenderedReport paged = Render(*pages, R"T(<html><body><section>
<p data-band="d" style="page-break-before: always">[d."序号"]</p></section></body></html>)T");
    try {
        ExportReportPdf(paged, dir.filePath("pages.pdf"));
        FAIL() << "exported";
    } catch (const EReportError& e) {
        EXPECT_TRUE(e.Message().contains("t.fr3")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QString::number(TTemplateLimits::kMaxPages))) << e.Message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("pages.pdf")));
    EXPECT_THROW(RenderReportPage(paged, 0, 20), EReportError);

    const auto many = RecordsJob(TTemplateLimits::kMaxRenderedChars / 2000 + 1, 1000);
    try {
        Render(*many, R"T(<html><body><section><table>
<tr data-band="d"><td>[d."序号"]</td><td>[d."说明"]</td><td>[d."说明"]</td></tr></table></section></body></html>)T");
        FAIL() << "filled";
    } catch (const EReportError& e) {
        EXPECT_TRUE(e.Message().contains("t.fr3")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QString::number(TTemplateLimits::kMaxRenderedChars))) << e.Message().toStdString();
    }
}

} // namespace
