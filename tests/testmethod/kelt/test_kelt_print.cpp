// The strength test's report of a stored group: its captions (force in the
// test's unit, strength in MPa) and its template printed to PDF with the
// block curves. With OSTRANA_REPORT_OUTPUT set, the pages and the PDF are
// kept there to be looked at.
#include "tests/testmethod/kelt/KeltFixture.h"
#include "tests/support/PdfText.h"

#include "package/report/PrintData.h"
#include "shell/report/ReportOutput.h"
#include "shell/report/ReportRenderer.h"
#include "shell/report/ReportSource.h"
#include "shell/report/ReportTemplate.h"

#include <QDir>
#include <QFile>
#include "tests/support/Utf8Text.h"

using namespace TestMethod;

namespace {

class KeltPrint : public tmfakes::KeltFixture
{
protected:
    static QStringList Captions(TPrintData& job, const QString& name)
    {
        const int i = job.DSNAMEList().IndexOf(name);
        return i < 0 ? QStringList() : *job.DSNAMEList().Object(i);
    }
};

} // namespace

TEST_F(KeltPrint, AStrengthGroupPrintsWithItsForceStrengthAndCurves)
{
    Load();
    SetParam("ZH", "K-118");
    test->ParamGroup("GROUP")->GetChildByKey("SYY")->SetValue(U("张工"));
    RunBlock(670);
    RunBlock(760);
    RunBlock(810);
    const std::shared_ptr<TPrintData> job = test->BuildPrintData(sys().DBData(), test->Store().GroupPrimaryKey());

    const QStringList info = Captions(*job, U("主信息表"));
    const QStringList param = Captions(*job, U("参数表"));
    EXPECT_TRUE(info.contains(U("yxlz=力值"))) << info.join('|').toStdString();
    EXPECT_TRUE(info.contains(U("yxqd=试验结果")));
    EXPECT_TRUE(param.contains(U("yxlz=力值(kN)"))) << param.join('|').toStdString();
    EXPECT_TRUE(param.contains(U("yxqd=强度(MPa)")));
    EXPECT_FALSE(param.join('|').contains(U("弹性模量")));

    QFile file(QStringLiteral(OSTRANA_TEST_PRT "KELT01.fr3"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto source = TReportSource::FromJob(*job);
    const TRenderedReport report = TReportRenderer(*source).Render(
        TReportTemplate::Parse(QString::fromUtf8(file.readAll()), QStringLiteral("KELT01.fr3")),
        QStringLiteral("KELT01.fr3"));
    EXPECT_EQ(report.unknownNames, QStringList());
    report.CheckComplete();
    EXPECT_EQ(report.curves.size(), 3) << "one curve per block";
    for (const char* text : {"K-118", "670.00", "29.8", "36.0", "33.2"})
        EXPECT_TRUE(report.html.contains(U(text))) << text;
    const QString pdf = system->Path(QStringLiteral("kelt.pdf"));
    ExportReportPdf(report, pdf);
    QFile written(pdf);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(5) == "%PDF-");
    // Every value the pages show is text a PDF reader finds, the curves' axis labels too.
    const QString text = pdftext::PdfText(pdf);
    EXPECT_EQ(pdftext::MissingNumbers(report, text), QStringList()) << text.toStdString();
    for (const char* value : {"K-118", "670.00", "29.8", "36.0", "33.2"})
        EXPECT_TRUE(text.contains(U(value))) << value;
    // Its words read as themselves, not with the radicals whose glyphs the font shares.
    EXPECT_EQ(pdftext::MissingWords(text, {U("混凝土"), U("力值"), U("立方体150"), U("试验日期"), U("受压面积")})
                  .join(' ')
                  .toStdString(),
              "")
        << text.toStdString();
    EXPECT_EQ(pdftext::Radicals(text).toStdString(), "") << text.toStdString();
    EXPECT_EQ(job->DocumentName, U("KELT01-K-118")) << "a PDF named after the test and the group";
    if (const QString keep = qEnvironmentVariable("OSTRANA_REPORT_OUTPUT"); !keep.isEmpty()) {
        QDir().mkpath(keep);
        for (int i = 0; i < ReportPageCount(report); ++i)
            RenderReportPage(report, i, 100).save(keep + QStringLiteral("/kelt-report-%1.png").arg(i + 1));
    }
}
