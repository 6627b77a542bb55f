// The report of a stored calibration record: the job the run builds for the
// default template (parameters, point rows, the load curve in kN) renders
// completely and exports to PDF; with OSTRANA_REPORT_OUTPUT set, the page and
// the PDF are kept there to be looked at.
#include "tests/device/calibration/CalibrationFixture.h"
#include "tests/support/PdfText.h"

#include "package/report/PrintData.h"
#include "shell/report/ReportOutput.h"
#include "shell/report/ReportRenderer.h"
#include "shell/report/ReportSource.h"
#include "shell/report/ReportTemplate.h"

#include <QDir>
#include <QFile>

namespace {

class CalibrationPrint : public CalibrationFixture
{
};

TEST_F(CalibrationPrint, AStoredRecordPrintsWithTheDefaultTemplate)
{
    OpenRun(TSimOptions(), {{QStringLiteral("TEST00"), QStringLiteral("1")}, {QStringLiteral("TEST21"), QStringLiteral("0")}},
            {QStringLiteral("20"), QStringLiteral("40"), QStringLiteral("60")});
    ASSERT_TRUE(run->Run());
    ASSERT_TRUE(TickUntil(tsTest));
    for (double point : {20000.0, 40000.0, 60000.0}) {
        ASSERT_TRUE(LoadUntil(point));
        for (int t = 0; t < 20; ++t)
            RunTick();
        run->CaliRun().Capture();
    }
    ASSERT_TRUE(TickUntil(tsNone, 3));
    const QString code = run->Procedure().GroupNumber;

    const std::shared_ptr<TPrintData> job = run->PrintRun(sys().DBData(), code);
    EXPECT_TRUE(job->ReportFile.endsWith(QStringLiteral("device/prt/VEK01@SP00.fr3")));
    const TPrintUserDS* curve = job->UserDSList().GetPrintUserDS(QStringLiteral("数据"));
    ASSERT_EQ(curve->RecordCount(), int(run->CaliRun().StoredSamples().size()));
    EXPECT_NEAR(curve->GetUserDSValue(QStringLiteral("load"), curve->RecordCount() - 1).toDouble(),
                double(run->CaliRun().StoredSamples().back().load) / 1000, 1e-3);  // kN

    QFile file(QStringLiteral(OSTRANA_DEVICE_PRT "VEK01@SP00.fr3"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto source = TReportSource::FromJob(*job);
    const TRenderedReport report = TReportRenderer(*source).Render(
        TReportTemplate::Parse(QString::fromUtf8(file.readAll()), QStringLiteral("VEK01@SP00.fr3")),
        QStringLiteral("VEK01@SP00.fr3"));
    report.CheckComplete();
    // What a person reads: the channel's name, the load mode as a word, the
    // unit in the headers; not the internal key or the mode's number.
    const QString shown = TReportDocument(report).toPlainText();
    const QString channel = run->Channel()->GetDisplay();
    EXPECT_FALSE(channel.isEmpty());
    for (const QString& text : {QStringLiteral("通道: ") + channel, QStringLiteral("加载方式: 自动加载"),
                                QStringLiteral("检测点(kN)"), QStringLiteral("实测值(kN)"), QStringLiteral("误差(%)"),
                                QStringLiteral("曲线入口值(kN)"), QStringLiteral("快速加载速度(kN/s)")})
        EXPECT_TRUE(shown.contains(text)) << text.toStdString() << " not in:\n" << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("VEK01@SP00")));
    EXPECT_FALSE(shown.contains(QStringLiteral("加载方式: 1")));
    EXPECT_EQ(job->DocumentName, QStringLiteral("VEK01@SP00-") + code);

    const QString pdf = programFolder.filePath(QStringLiteral("record.pdf"));
    ExportReportPdf(report, pdf);
    QFile written(pdf);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(5) == "%PDF-");
    const QString text = pdftext::PdfText(pdf);
    EXPECT_EQ(pdftext::MissingNumbers(report, text), QStringList()) << text.toStdString();
    // Its words read as themselves, not with the radicals whose glyphs the font shares.
    EXPECT_EQ(pdftext::MissingWords(text, {QStringLiteral("力值"), QStringLiteral("试验日期"), QStringLiteral("自动加载")})
                  .join(' ')
                  .toStdString(),
              "")
        << text.toStdString();
    EXPECT_EQ(pdftext::Radicals(text).toStdString(), "") << text.toStdString();
    if (const QString keep = qEnvironmentVariable("OSTRANA_REPORT_OUTPUT"); !keep.isEmpty()) {
        QDir().mkpath(keep);
        RenderReportPage(report, 0, 100).save(keep + QStringLiteral("/calibration-record.png"));
        QFile::remove(keep + QStringLiteral("/calibration-record.pdf"));
        QFile::copy(pdf, keep + QStringLiteral("/calibration-record.pdf"));
    }
}

} // namespace
