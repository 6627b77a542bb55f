// The report query window of a calibration run: the channel's records by
// group number and day of the save, a record's report previewed and designed
// with the channel's template, and one or all listed records deleted from
// both files after the operator agreed.
#include "CalibrationFixture.h"
#include "Screenshot.h"

#include "ui/TfrmVekPrintQuery.h"

#include <QTableWidget>

namespace {

class CalibrationQuery : public CalibrationFixture
{
protected:
    std::unique_ptr<TfrmVekPrintQuery> window;
    TRegistration printService;

    void SetUp() override
    {
        CalibrationFixture::SetUp();
        OpenRun(TSimOptions(), {{QStringLiteral("TEST21"), QStringLiteral("0")}}, {"20", "40"});
        printService = RegUser<IPrintReport>(sys(), &stand.window);
        for (const char* code : {"A1", "A2", "B1"})
            run->Store().SaveInfo(QString::fromLatin1(code), {});
        window = std::make_unique<TfrmVekPrintQuery>(*run);
        window->resize(720, 420);
    }

    void TearDown() override
    {
        window.reset();
        printService.Release();
        CalibrationFixture::TearDown();
    }

    QStringList Listed(int column = 0) const
    {
        QStringList texts;
        for (int row = 0; row < window->Grid()->rowCount(); ++row)
            texts << window->Grid()->item(row, column)->text();
        texts.sort();
        return texts;
    }
};

TEST_F(CalibrationQuery, ListsTheChannelsRecordsByGroupAndDay)
{
    // Shown: the last month up to today.
    EXPECT_EQ(Listed(), (QStringList{"A1", "A2", "B1"}));
    EXPECT_EQ(Listed(2), QStringList(3, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    SaveScreenshot(*window, QStringLiteral("calibration-query"));
    const QDate today = QDate::currentDate();
    window->SetFilter(QStringLiteral("A2"), QStringLiteral("A9' OR '1'='1"), today, today);
    window->actQueryExecute();
    EXPECT_EQ(Listed(), QStringList{"A2"});  // the quote is part of a value, compared as text
    window->SetFilter({}, {}, today.addDays(-3), today.addDays(-1));
    window->actQueryExecute();
    EXPECT_EQ(window->Grid()->rowCount(), 0);
    window->actPrintExecute();  // nothing on an empty list
    window->actDelExecute();
    EXPECT_TRUE(stand.window.reports.isEmpty());
    EXPECT_TRUE(stand.dialog.calls.isEmpty());
}

TEST_F(CalibrationQuery, PrintsAndDesignsTheCurrentRecord)
{
    QString printed;
    stand.window.onReport = [&](TPrintData& job) {
        const TPrintUserDS* curve = job.UserDSList().GetPrintUserDS(QStringLiteral("数据"));
        printed = curve ? QStringLiteral("curve %1").arg(curve->RecordCount()) : QStringLiteral("no curve");
    };
    window->Grid()->setCurrentCell(1, 0);
    window->actPrintExecute();
    window->actSettingsExecute();
    ASSERT_EQ(stand.window.reports.size(), 2);
    EXPECT_TRUE(stand.window.reports[0].startsWith(QStringLiteral("preview ")));
    EXPECT_TRUE(stand.window.reports[0].endsWith(QStringLiteral("device/prt/VEK01@SP00.fr3")));
    EXPECT_TRUE(stand.window.reports[1].startsWith(QStringLiteral("design ")));
    EXPECT_EQ(printed, QStringLiteral("curve 0"));  // a record without data rows
}

TEST_F(CalibrationQuery, DeletesAfterTheOperatorAgrees)
{
    window->Grid()->setCurrentCell(0, 0);
    const QString first = window->Grid()->item(0, 0)->text();
    stand.dialog.answers = {false};
    window->actDelExecute();
    EXPECT_EQ(window->Grid()->rowCount(), 3);
    stand.dialog.answers = {true};
    window->actDelExecute();
    EXPECT_EQ(stand.dialog.calls.back(), QStringLiteral("ask: 提示|确定删除一组试验 %1 ?").arg(first));
    EXPECT_EQ(window->Grid()->rowCount(), 2);
    EXPECT_FALSE(run->Store().RecordExists(first));

    stand.dialog.answers = {true};
    window->actBatDelExecute();
    EXPECT_EQ(window->Grid()->rowCount(), 0);
    window->actQueryExecute();
    EXPECT_EQ(window->Grid()->rowCount(), 0);
}

} // namespace
