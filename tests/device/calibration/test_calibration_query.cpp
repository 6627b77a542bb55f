// The report query window of a calibration run: the channel's records by
// group number and day of the save, a record's report previewed and designed
// with the channel's template, and one or all listed records deleted from
// both files after the operator agreed.
#include "tests/device/calibration/CalibrationFixture.h"
#include "tests/support/Screenshot.h"

#include "plugins/device/ui/calibration/TfrmVekPrintQuery.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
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

    // Runs the statements on the channel's data file beside the run's own connections.
    void OnDataFile(const QStringList& statements)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("query-damage"));
            db.setDatabaseName(run->Store().DataFile());
            ASSERT_TRUE(db.open());
            for (const QString& statement : statements) {
                QSqlQuery query(db);
                EXPECT_TRUE(query.exec(statement)) << statement.toStdString() << query.lastError().text().toStdString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("query-damage"));
    }
    void Trigger(const char* action) { window->findChild<QAction*>(QString::fromLatin1(action))->trigger(); }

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

// A record file whose info table cannot be read: the list, a new window and
// a report say what could not be read from which file; nothing is listed.
TEST_F(CalibrationQuery, ARecordFileThatCannotBeReadIsAnErrorNamingIt)
{
    OnDataFile({QStringLiteral("ALTER TABLE info RENAME TO info_damaged")});
    const QString file = QDir::toNativeSeparators(run->Store().DataFile());
    Trigger("actQuery");
    EXPECT_EQ(stand.dialog.calls, QStringList{QStringLiteral("error: 读取校准记录出错!\n") + file});
    EXPECT_EQ(window->Grid()->rowCount(), 0);

    stand.dialog.calls.clear();
    TfrmVekPrintQuery another(*run);
    EXPECT_EQ(stand.dialog.calls, QStringList{QStringLiteral("error: 读取校准记录出错!\n") + file})
        << "the query at show";
    try {
        run->PrintRun(sys().DBRep(), QStringLiteral("A1"));
        ADD_FAILURE() << "a report of an unreadable record";
    } catch (const std::exception& e) {
        EXPECT_EQ(ExceptionMessage(e), QStringLiteral("读取主信息表出错!\n") + file);
    }
    EXPECT_TRUE(stand.window.reports.isEmpty());
}

// A delete that the file refuses half way through "全部删除": the error is
// shown, the records deleted before it are gone from the list, the refused
// one and those after it stay, and the grid paints again.
TEST_F(CalibrationQuery, AFailedDeleteLeavesTheListPainting)
{
    OnDataFile({QStringLiteral("CREATE TRIGGER keep_a2 BEFORE DELETE ON info WHEN OLD.bm = 'A2' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    window->SetFilter({}, {}, QDate(), QDate());
    window->SetDateFilter(false);
    window->actQueryExecute();
    ASSERT_EQ(window->Grid()->rowCount(), 3);
    int before = 0;
    while (window->Grid()->item(before, 0)->text() != QStringLiteral("A2"))
        ++before;
    stand.dialog.answers = {true};
    Trigger("actBatDel");
    ASSERT_EQ(stand.dialog.calls.size(), 2) << stand.dialog.calls.join('\n').toStdString();
    EXPECT_TRUE(stand.dialog.calls[1].startsWith(QStringLiteral("error: "))) << stand.dialog.calls[1].toStdString();
    EXPECT_TRUE(window->Grid()->updatesEnabled()) << "the grid is not left frozen";
    EXPECT_EQ(window->Grid()->rowCount(), 3 - before);
    EXPECT_EQ(window->Grid()->item(0, 0)->text(), QStringLiteral("A2"));
    EXPECT_TRUE(run->Store().RecordExists(QStringLiteral("A2")));
}

// The date filter is on when the window opens, from a month before today to
// today; switched off, the query lists records of any date.
TEST_F(CalibrationQuery, TheDateFilterIsOnAtShowAndCanBeSwitchedOff)
{
    const QDate today = QDate::currentDate();
    OnDataFile({QStringLiteral("UPDATE info SET syrq = '2001-05-06 10:00:00' WHERE bm = 'B1'")});
    window->actQueryExecute();
    auto* filter = window->findChild<QCheckBox*>(QStringLiteral("chkDate"));
    auto* from = window->findChild<QDateEdit*>(QStringLiteral("de1"));
    auto* to = window->findChild<QDateEdit*>(QStringLiteral("de2"));
    ASSERT_TRUE(filter && from && to);
    EXPECT_TRUE(filter->isChecked());
    EXPECT_EQ(filter->text(), QStringLiteral("试验日期:"));
    EXPECT_EQ(from->date(), today.addMonths(-1));
    EXPECT_EQ(to->date(), today);
    EXPECT_EQ(Listed(), (QStringList{"A1", "A2"})) << "the old record is outside the last month";

    filter->click();
    EXPECT_FALSE(window->DateFilter());
    EXPECT_FALSE(from->isEnabled());
    EXPECT_FALSE(to->isEnabled());
    Trigger("actQuery");
    EXPECT_EQ(Listed(), (QStringList{"A1", "A2", "B1"}));
    EXPECT_EQ(window->Grid()->item(window->Grid()->rowCount() - 1, 2)->text(), QStringLiteral("2001-05-06"))
        << "the oldest last";
    window->show();
    SaveScreenshot(*window, QStringLiteral("calibration-query-any-date"));
    filter->click();
    Trigger("actQuery");
    EXPECT_EQ(Listed(), (QStringList{"A1", "A2"}));
    EXPECT_TRUE(stand.dialog.calls.isEmpty());
}

} // namespace
