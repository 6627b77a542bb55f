// Writes that fail on the road of a group, against the test's real SQLite
// files: a block whose rows cannot be stored is not counted (no gap in the
// block numbers, no trace in the group result), the end of a group and the
// recomputed last block are all or nothing, and a definition whose PARAM or
// GROUP key would name a fixed column of the tables is refused.
#include "tests/testmethod/RunFixture.h"

#include "plugins/testmethod/common/print/PrintDataQuery.h"
#include "plugins/testmethod/common/storage/TestStorage.h"
#include "plugins/testmethod/ui/print/TfrmLumoPrintQuery.h"

#include "package/db/DataSet.h"
#include "package/files/PackedXml.h"
#include "package/registry/SysException.h"

#include <QAction>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <deque>
#include <optional>
#include "tests/support/Utf8Text.h"

using namespace TestMethod;
using tmfakes::DefinitionItem;
using tmfakes::SetAttr;

namespace {

// The elastic-modulus test whose block results the case hands it, so the
// group rule sees known values.
class ScriptedTest : public TLumoTest
{
public:
    using TLumoTest::TLumoTest;
    void CalcBlockResult(int n) override
    {
        BlockData(n) = TQDData{QStringLiteral("1"), results.empty() ? QStringLiteral("0") : results.front(), false};
        if (!results.empty())
            results.pop_front();
    }
    std::deque<QString> results; // the modulus text of each block finished, in turn
};

// Another connection to a database file holding a lock on it while it lives:
// exclusive (no other connection reads or writes) or shared (others read and
// write, but none can commit).
class FileLock
{
public:
    FileLock(const QString& file, bool exclusive)
        : m_name(QStringLiteral("filelock.%1").arg(++s_serial))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(exclusive ? QStringLiteral("BEGIN EXCLUSIVE") : QStringLiteral("BEGIN")));
        if (!exclusive) {
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM info")) && q.next());
        }
    }
    ~FileLock()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

private:
    static inline int s_serial = 0;
    QString m_name;
};

class StorageFaults : public tmfakes::RunFixture
{
protected:
    // The default test (no control device, LX 1) with the case's edits,
    // loaded in place of the one before.
    ScriptedTest& LoadScripted(const std::function<void(pugi::xml_node)>& edit = {})
    {
        if (test)
            test->CloseTest();
        test.reset();
        appTime.reset();
        appTime = std::make_unique<AppTime>();
        file = system->WriteDefinition([&edit](pugi::xml_node root) {
            SetTp(root, "TP01", "True");
            SetAttr(DefinitionItem(root, "PARAM", "LX"), "value", "1");
            if (edit)
                edit(root);
        });
        auto made = std::make_unique<ScriptedTest>();
        scripted = made.get();
        test = std::move(made);
        test->LoadTestFile(file);
        test->SetRunPanel(&panel);
        // A locked file fails the write at once instead of after the driver's wait.
        for (IDB* db : {sys().DBIndex(), sys().DBData()})
            db->ExecSQL(QStringLiteral("PRAGMA busy_timeout=0"));
        return *scripted;
    }
    // One block from the start command to its break and the tick that finishes it.
    void RunBlock(const char* modulus)
    {
        scripted->results.push_back(QString::fromLatin1(modulus));
        ASSERT_TRUE(test->Run()) << qPrintable(system->window.dialog.calls.join('\n'));
        EnterLoading();
        LoadToBreak();
        ASSERT_EQ(Tick(0), tsNone);
    }
    QString DataFile() const { return system->Path(QStringLiteral("data/LUMO01.mdb")); }
    QString IndexFile() const { return system->Path(QStringLiteral("index/LUMO01.mdb")); }
    QStringList Column(IDB* db, const QString& sql, const QString& code = QString())
    {
        TDataSet q;
        q.SetSQL(sql, code.isEmpty() ? QVariantList() : QVariantList{code});
        EXPECT_TRUE(db->OpenSQL(&q)) << qPrintable(sql);
        QStringList values;
        for (q.First(); !q.Eof(); q.Next())
            values << q.FieldValue(q.Fields().first()).toString();
        return values;
    }

    // 4 KiB that no database file begins with.
    static QByteArray Garbage()
    {
        QByteArray garbage(4096, '\0');
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 7919 + 13) % 251);
        return garbage;
    }

    ScriptedTest* scripted = nullptr;
};

} // namespace

// Each way a block's rows can fail to go in: a database file another
// program holds locked while the rows are written, or one it reads while
// they are committed.
TEST_F(StorageFaults, ABlockThatIsNotStoredIsNotCountedAndLeavesNoTraceInTheGroup)
{
    struct Case
    {
        const char* name;
        bool index;     // the index database locked, else the data database
        bool exclusive; // the write fails, else the commit
    };
    for (const Case& c : {Case{"data locked", false, true}, Case{"data read during the commit", false, false},
                          Case{"index locked", true, true}}) {
        SCOPED_TRACE(c.name);
        panel.calls.clear();
        LoadScripted([&c](pugi::xml_node root) { SetAttr(DefinitionItem(root, "PARAM", "ZH"), "value", c.name); });
        const QString code = test->Store().GroupPrimaryKey();

        RunBlock("30");
        ASSERT_EQ(test->BlockCount(), 1);
        system->window.dialog.calls.clear();
        {
            FileLock lock(c.index ? IndexFile() : DataFile(), c.exclusive);
            RunBlock("99");
        }
        EXPECT_EQ(test->BlockCount(), 1) << "the lost block is not counted";
        EXPECT_FALSE(test->BlockRun().RestartPending()) << "the next block waits for the operator";
        const QStringList errors = Dialog("error");
        ASSERT_EQ(errors.size(), 1) << qPrintable(errors.join('\n'));
        EXPECT_TRUE(errors[0].contains(U("第2块试验数据未保存(结果: 1 / 99), 不计入本组"))) << qPrintable(errors[0]);
        EXPECT_FALSE(panel.calls.contains(U("block 1 1|99"))) << "the lost result is not shown as block 2";
        EXPECT_EQ(test->Record().PeakLoad(), 300000) << "its samples are still there";

        RunBlock("34");
        RunBlock("36");
        ASSERT_EQ(test->BlockCount(), 3);
        // By R01 over 30, 34, 36: none off, the mean; with 99 in place of 34 it would be "结果无效".
        EXPECT_EQ(test->GroupText2(), "33");
        ASSERT_EQ(test->Store().GroupPrimaryKey(), code);
        EXPECT_EQ(Column(sys().DBData(), "SELECT bmxh || ':' || yxqd FROM param WHERE bm=? ORDER BY bmxh", code),
                  (QStringList{"1:30", "2:34", "3:36"}))
            << "no gap in the block numbers";
        EXPECT_EQ(Column(sys().DBData(), "SELECT bmxh FROM data WHERE bm=? ORDER BY bmxh", code),
                  (QStringList{"1", "2", "3"}));
        for (IDB* db : {sys().DBIndex(), sys().DBData()})
            EXPECT_EQ(Column(db, "SELECT syks || ':' || ifnull(yxqd, '') FROM info WHERE bm=?", code), QStringList{"3:33"});
        EXPECT_EQ(panel.Of("row"), QStringList{"row 3 3 |33"});
    }
}

// An index database another program reads while the block commits: the
// data database has the block, so it counts, and the message names the
// index file and why its commit failed; the next opening finds the two
// files apart, as after a crash between the two commits, and mends the index.
TEST_F(StorageFaults, AnIndexThatCannotCommitIsNamedAndMendedAtTheNextOpening)
{
    LoadScripted();
    RunBlock("30");
    system->window.dialog.calls.clear();
    {
        FileLock lock(IndexFile(), false);
        RunBlock("34");
    }
    EXPECT_EQ(test->BlockCount(), 2) << "stored in the data database";
    const QStringList errors = Dialog("error");
    ASSERT_EQ(errors.size(), 1) << qPrintable(system->window.dialog.calls.join('\n'));
    EXPECT_TRUE(errors[0].startsWith(U("Info数据保存失败! ") + IndexFile() + U(": 文件正被其他程序使用 ("))) << qPrintable(errors[0]);
    const char* groups = "SELECT bm || ' ' || syks || ' ' || ifnull(yxqd, '') FROM info ORDER BY bm";
    ASSERT_NE(Column(sys().DBIndex(), groups), Column(sys().DBData(), groups)) << "the index is behind";

    system->window.dialog.calls.clear();
    LoadScripted();
    EXPECT_EQ(Column(sys().DBIndex(), groups), Column(sys().DBData(), groups));
    EXPECT_EQ(system->window.dialog.calls, QStringList());
}

// A data database that cannot grow (its disk full, as SQLite's page limit
// makes it) refuses the block as any failed write does, and the message
// names the file and the cause.
TEST_F(StorageFaults, AFullDiskRefusesTheBlockNamingTheFileAndTheCause)
{
    LoadScripted();
    RunBlock("30");
    ASSERT_EQ(test->BlockCount(), 1);
    // Every page of the file filled, and no page may be added.
    IDB* data = sys().DBData();
    data->ExecSQL(QStringLiteral("CREATE TABLE filler (x BLOB)"));
    QVariant pages;
    ASSERT_TRUE(data->GetValue(QStringLiteral("PRAGMA page_count"), pages));
    data->ExecSQL(QStringLiteral("PRAGMA max_page_count = %1").arg(pages.toLongLong() + 1));
    for (int size : {4096, 1024, 256, 64, 16, 4, 1}) {
        try {
            for (;;)
                data->ExecSQL(QStringLiteral("INSERT INTO filler VALUES (zeroblob(?))"), {size});
        } catch (const EDatabaseError&) {
            // This size no longer fits: the next smaller one fills what is left.
        }
    }
    const QString counts = QStringLiteral("SELECT (SELECT COUNT(*) FROM param) || ' ' || (SELECT COUNT(*) FROM data) "
                                          "|| ' ' || (SELECT group_concat(syks) FROM info)");
    const QStringList before = Column(data, counts);
    system->window.dialog.calls.clear();

    // A curve longer than a page (600 samples of 8 bytes): it needs a page the file cannot get.
    scripted->results.push_back(QStringLiteral("34"));
    ASSERT_TRUE(test->Run());
    EnterLoading();
    LoadToBreak(6000);
    ASSERT_EQ(Tick(0), tsNone);
    EXPECT_EQ(test->BlockCount(), 1) << "the block is refused";
    const QStringList errors = Dialog("error");
    ASSERT_EQ(errors.size(), 1) << qPrintable(system->window.dialog.calls.join('\n'));
    EXPECT_TRUE(errors[0].contains(DataFile() + U(": 磁盘已满"))) << qPrintable(errors[0]);
    EXPECT_TRUE(errors[0].contains(U("请重做该块!"))) << qPrintable(errors[0]);
    EXPECT_EQ(Column(data, counts), before) << "nothing of the block is written";
}

// A test database that is not a database at all (overwritten with other
// bytes) stops the opening with the database named and called damaged, not
// only the definition it belongs to; the file is left as it was.
TEST_F(StorageFaults, ADamagedTestDatabaseIsNamedWhenTheTestOpens)
{
    LoadScripted();
    test->CloseTest();
    test.reset();
    const QByteArray garbage = Garbage();
    for (const QString& file : {IndexFile(), DataFile()}) {
        SCOPED_TRACE(file.toStdString());
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
        const QByteArray good = damaged.readAll();
        ASSERT_TRUE(damaged.seek(0));
        ASSERT_TRUE(damaged.resize(0));
        ASSERT_EQ(damaged.write(garbage), garbage.size());
        damaged.close();

        TLumoTest opened;
        try {
            opened.LoadTestFile(this->file);
            ADD_FAILURE() << "the test opened over a damaged database";
        } catch (const std::exception& e) {
            const QString message = ExceptionMessage(e);
            EXPECT_TRUE(message.contains(file + U(": 文件已损坏"))) << qPrintable(message);
        }
        opened.CloseTest();
        QFile check(file);
        ASSERT_TRUE(check.open(QIODevice::ReadWrite));
        EXPECT_TRUE(check.readAll() == garbage) << "the damaged file is not written";
        ASSERT_TRUE(check.resize(0));
        ASSERT_TRUE(check.seek(0));
        ASSERT_EQ(check.write(good), good.size());
    }
}

// A damaged template (overwritten with other bytes) that a missing test
// database is copied from: the opening names the template as the damaged
// file, not the copy, and keeps no copy, so the template once mended
// serves the next opening.
TEST_F(StorageFaults, ADamagedTemplateIsNamedAndItsCopyIsNotKept)
{
    struct Case
    {
        const char* folder;
        const char* message;
    };
    for (const Case& c : {Case{"index", "连接试验索引文件失败! "}, Case{"data", "连接试验文件失败! "}}) {
        SCOPED_TRACE(c.folder);
        LoadScripted();
        test->CloseTest();
        test.reset();
        const QString copy = system->Path(QStringLiteral("%1/LUMO01.mdb").arg(QLatin1String(c.folder)));
        const QString templateFile = system->Path(QStringLiteral("test/%1/Lumo.mdb").arg(QLatin1String(c.folder)));
        ASSERT_TRUE(QFile::remove(copy));
        QFile damaged(templateFile);
        ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
        const QByteArray good = damaged.readAll();
        ASSERT_TRUE(damaged.resize(0));
        ASSERT_EQ(damaged.write(Garbage()), Garbage().size());
        damaged.close();

        TLumoTest opened;
        try {
            opened.LoadTestFile(file);
            ADD_FAILURE() << "the test opened over a damaged template";
        } catch (const std::exception& e) {
            const QString message = ExceptionMessage(e);
            EXPECT_TRUE(message.startsWith(U(c.message) + templateFile + U(": 文件已损坏 ("))) << qPrintable(message);
        }
        opened.CloseTest();
        EXPECT_FALSE(QFileInfo::exists(copy)) << "no copy of the damaged template is left";

        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(damaged.write(good), good.size());
        damaged.close();
        system->window.dialog.calls.clear();
        LoadScripted();
        EXPECT_EQ(system->window.dialog.calls, QStringList());
        EXPECT_TRUE(QFileInfo(copy).isFile()) << "copied from the mended template";
    }
}

TEST_F(StorageFaults, EndingAGroupEarlyIsAllOrNothing)
{
    LoadScripted([](pugi::xml_node root) { SetAttr(DefinitionItem(root, "PARAM", "KS"), "value", "5"); });
    RunBlock("30");
    RunBlock("31");
    const auto rows = [this] {
        return Column(sys().DBData(), "SELECT bmxh || ':' || yxqd FROM param ORDER BY bmxh")
            + Column(sys().DBData(), "SELECT syks || ':' || ifnull(yxqd, '') FROM info")
            + Column(sys().DBIndex(), "SELECT syks || ':' || ifnull(yxqd, '') FROM info");
    };
    const QStringList before = rows();
    ASSERT_EQ(before, (QStringList{"1:30", "2:31", "2:", "2:"}));
    // What memory and the panel hold of the group stays as the databases have it.
    const auto unchanged = [this] {
        EXPECT_EQ(test->GroupText1(), QString());
        EXPECT_EQ(test->GroupText2(), QString());
        EXPECT_EQ(panel.Of("row"), QStringList());
        EXPECT_EQ(panel.Of("block"), QStringList()) << "no block shown with the result's marks";
    };
    panel.calls.clear();

    // The third missing row fails (a trigger stands for the disk that fills up
    // in the middle); the two before it and the group result are rolled back.
    sys().DBData()->ExecSQL(QStringLiteral("CREATE TRIGGER fail_third BEFORE INSERT ON param WHEN NEW.bmxh = 5 "
                                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    system->window.dialog.calls.clear();
    EXPECT_FALSE(test->EndGroup(false));
    EXPECT_EQ(rows(), before) << "nothing half-written";
    EXPECT_EQ(test->BlockCount(), 2) << "the group stays open";
    EXPECT_EQ(Dialog("error").size(), 1);
    unchanged();

    // The group result fails in the index database: the data database's "--" rows go too.
    sys().DBData()->ExecSQL(QStringLiteral("DROP TRIGGER fail_third"));
    {
        FileLock lock(IndexFile(), true);
        EXPECT_FALSE(test->EndGroup(false));
    }
    EXPECT_EQ(rows(), before);
    unchanged();
    // Every write goes in, but the data database cannot commit them.
    {
        FileLock lock(DataFile(), false);
        EXPECT_FALSE(test->EndGroup(false));
    }
    EXPECT_EQ(rows(), before);
    unchanged();

    ASSERT_TRUE(test->EndGroup(false));
    EXPECT_EQ(rows(), (QStringList{"1:30", "2:31", "3:--", "4:--", "5:--", "2:31", "2:31"}));
    EXPECT_EQ(test->BlockCount(), 5);
}

TEST_F(StorageFaults, TheRecomputedLastBlockIsStoredWithItsGroupResultOrNotAtAll)
{
    LoadScripted();
    RunBlock("30");
    RunBlock("34");
    RunBlock("36");
    const auto rows = [this] {
        return Column(sys().DBData(), "SELECT bmxh || ':' || yxqd FROM param ORDER BY bmxh")
            + Column(sys().DBData(), "SELECT yxqd FROM info") + Column(sys().DBIndex(), "SELECT yxqd FROM info");
    };
    const QStringList before = rows();
    ASSERT_EQ(before, (QStringList{"1:30", "2:34", "3:36", "33", "33"}));

    // The block's info and param rows go in; the group result's write to
    // the index database fails after them.
    sys().DBIndex()->ExecSQL(QStringLiteral("CREATE TRIGGER fail_result BEFORE UPDATE ON info WHEN NEW.yxqd <> '' "
                                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    scripted->results.push_back("45");
    system->window.dialog.calls.clear();
    test->RecalcLastBlock();
    EXPECT_EQ(rows(), before) << "nothing half-written";
    EXPECT_EQ(Dialog("error"), QStringList{U("CalcAndSaveInfo数据保存失败! ") + IndexFile() + U(": disk full Unable to fetch row")})
        << "with the file and the cause";

    sys().DBIndex()->ExecSQL(QStringLiteral("DROP TRIGGER fail_result"));
    scripted->results.push_back("45");
    test->RecalcLastBlock();
    // R01 over 30, 34, 45: the highest alone off, the median.
    EXPECT_EQ(rows(), (QStringList{"1:30", "2:34", "3:45", "34", "34"}));
}

// A block or group result that did not reach the databases is neither kept
// in memory nor shown: the panel and the test hold what the databases hold.
TEST_F(StorageFaults, AResultThatIsNotStoredIsNeitherKeptNorShown)
{
    // The group result (with the last block left out by R01) cannot be written into the index database.
    const QString failResult = QStringLiteral("CREATE TRIGGER fail_result BEFORE UPDATE ON info WHEN NEW.yxqd <> '' "
                                              "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    LoadScripted();
    RunBlock("30");
    RunBlock("34");
    sys().DBIndex()->ExecSQL(failResult);
    panel.calls.clear();
    system->window.dialog.calls.clear();
    RunBlock("45");
    ASSERT_EQ(test->BlockCount(), 3) << "the block itself is stored";
    EXPECT_EQ(Dialog("error"), QStringList{U("CalcAndSaveInfo数据保存失败! ") + IndexFile() + U(": disk full Unable to fetch row")})
        << "with the file and the cause";
    EXPECT_EQ(test->GroupText2(), QString());
    EXPECT_FALSE(test->Block(2).Excluded);
    EXPECT_EQ(panel.Of("row"), QStringList());
    EXPECT_EQ(panel.Of("block"), QStringList{"block 2 1|45"}) << "the stored block, without a mark";
    EXPECT_EQ(Column(sys().DBData(), "SELECT bmxh || ':' || yxqd FROM param ORDER BY bmxh"),
              (QStringList{"1:30", "2:34", "3:45"}));
    sys().DBIndex()->ExecSQL(QStringLiteral("DROP TRIGGER fail_result"));

    // The recomputed last block: of a group half done (its param row
    // refused) and of a complete group (its group result refused).
    struct Case
    {
        const char* name;
        int blocks;
        const char* trigger; // on the data database, else failResult on the index database
    };
    for (const Case& c : {Case{"half done", 1, "CREATE TRIGGER fail_param BEFORE UPDATE ON param "
                                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END"},
                          Case{"complete", 3, nullptr}}) {
        SCOPED_TRACE(c.name);
        LoadScripted([&c](pugi::xml_node root) { SetAttr(DefinitionItem(root, "PARAM", "ZH"), "value", c.name); });
        for (const char* modulus : {"30", "34", "36"}) {
            if (test->BlockCount() < c.blocks)
                RunBlock(modulus);
        }
        ASSERT_EQ(test->BlockCount(), c.blocks);
        const QString group = test->GroupText2();
        const QString last = test->Block(c.blocks - 1).Text2;
        if (c.trigger)
            sys().DBData()->ExecSQL(QString::fromLatin1(c.trigger));
        else
            sys().DBIndex()->ExecSQL(failResult);
        panel.calls.clear();
        system->window.dialog.calls.clear();
        scripted->results.push_back("45");
        test->RecalcLastBlock();
        EXPECT_EQ(Dialog("error").size(), 1);
        EXPECT_EQ(test->Block(c.blocks - 1).Text2, last);
        EXPECT_EQ(test->GroupText2(), group);
        for (int b = 0; b < c.blocks; ++b)
            EXPECT_FALSE(test->Block(b).Excluded) << b;
        EXPECT_EQ(panel.calls, QStringList()) << "nothing shown";
        EXPECT_EQ(Column(sys().DBData(), QStringLiteral("SELECT yxqd FROM param WHERE bm=? AND bmxh=%1").arg(c.blocks),
                         test->Store().GroupPrimaryKey()),
                  QStringList{last});
        (c.trigger ? sys().DBData() : sys().DBIndex())
            ->ExecSQL(c.trigger ? QStringLiteral("DROP TRIGGER fail_param") : QStringLiteral("DROP TRIGGER fail_result"));
    }
}

// What a failed write or a crash leaves between the writes of a group's end
// is mended when the test is opened next: a complete group without its
// result gets it from its stored blocks, and the index database's rows
// agree with the data database's again.
TEST_F(StorageFaults, TheNextOpeningGivesACompleteGroupItsResultAndTheIndexItsRows)
{
    LoadScripted();
    test->ParamItem("ZH")->SetValue("A");
    const QString a = test->Store().GroupPrimaryKey();
    RunBlock("30");
    RunBlock("34");
    // The group result cannot be written when the third block is stored.
    sys().DBIndex()->ExecSQL(QStringLiteral("CREATE TRIGGER fail_result BEFORE UPDATE ON info WHEN NEW.yxqd <> '' "
                                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    RunBlock("45");
    sys().DBIndex()->ExecSQL(QStringLiteral("DROP TRIGGER fail_result"));
    ASSERT_EQ(test->BlockCount(), 3);
    ASSERT_EQ(Column(sys().DBData(), "SELECT syks || ':' || ifnull(yxqd, '') FROM info WHERE bm=?", a),
              QStringList{"3:"}) << "the blocks stored, the result not";
    // A second group with one block; then the index loses its row, keeps a
    // row of a group the data database no longer has, and falls behind on the first.
    test->ParamItem("ZH")->SetValue("B");
    const QString b = test->Store().GroupPrimaryKey();
    RunBlock("33");
    sys().DBIndex()->ExecSQL(QStringLiteral("DELETE FROM info WHERE bm=?"), {b});
    sys().DBIndex()->ExecSQL(QStringLiteral("INSERT INTO info (\"key\", bm, syks) VALUES ('LUMO01', 'gone', 2)"));
    sys().DBIndex()->ExecSQL(QStringLiteral("UPDATE info SET syks=2, sd1=NULL WHERE bm=?"), {a});

    system->window.dialog.calls.clear();
    LoadScripted();
    EXPECT_EQ(system->window.dialog.calls, QStringList());
    // R01 over 30, 34, 45: the highest alone off, the median.
    const char* groups = "SELECT bm || ' ' || syks || ' ' || ifnull(yxlz, '') || '|' || ifnull(yxqd, '') || ' ' || sd1 "
                         "FROM info ORDER BY bm";
    const QStringList data = Column(sys().DBData(), groups);
    ASSERT_EQ(data.size(), 2) << qPrintable(data.join(';'));
    EXPECT_TRUE(data[0].startsWith(a + QStringLiteral(" 3 |34 "))) << qPrintable(data[0]);
    EXPECT_TRUE(data[1].startsWith(b + QStringLiteral(" 1 | "))) << "an unfinished group stays as it is";
    EXPECT_EQ(Column(sys().DBIndex(), groups), data) << "the index agrees with the data, column by column";
    EXPECT_EQ(Column(sys().DBData(), "SELECT bmxh || ':' || yxqd FROM param WHERE bm=? ORDER BY bmxh", a),
              (QStringList{"1:30", "2:34", "3:45"}));

    // Opened once more, there is nothing left to mend.
    const QStringList index = Column(sys().DBIndex(), "SELECT bm || ' ' || syrq FROM info ORDER BY bm");
    LoadScripted();
    EXPECT_EQ(Column(sys().DBIndex(), "SELECT bm || ' ' || syrq FROM info ORDER BY bm"), index);
    EXPECT_EQ(Column(sys().DBData(), groups), data);
}

// The opening compares the index with the data database only when what
// was written since could have left them apart; each way of leaving them
// apart is still mended at the next opening: a group deleted from the
// report query whose index row could not go (the index locked), an
// index row changed by another program, and an index whose info table
// another program made again.
TEST_F(StorageFaults, WhatLeavesTheIndexApartIsMendedAtTheNextOpening)
{
    LoadScripted();
    for (const char* zh : {"A", "B", "C"}) {
        test->ParamItem("ZH")->SetValue(zh);
        RunBlock("30");
    }
    const char* groups = "SELECT bm || ' ' || syks || ' ' || ifnull(yxqd, '') FROM info ORDER BY bm";
    const QStringList three = Column(sys().DBData(), groups);
    ASSERT_EQ(three.size(), 3);
    ASSERT_EQ(Column(sys().DBIndex(), groups), three);

    test->ParamItem("ZH")->SetValue("B");
    const QString b = test->Store().GroupPrimaryKey();
    {
        FileLock lock(IndexFile(), true);
        EXPECT_THROW(DeleteStoredGroups(sys().DBRep(), sys().DBIndex(), test->GetKey(), {b}), EDatabaseError);
    }
    ASSERT_EQ(Column(sys().DBData(), groups).size(), 2) << "gone from the data database";
    ASSERT_EQ(Column(sys().DBIndex(), groups), three) << "still in the index";
    system->window.dialog.calls.clear();
    LoadScripted();
    EXPECT_EQ(Column(sys().DBIndex(), groups), Column(sys().DBData(), groups));

    sys().DBIndex()->ExecSQL(QStringLiteral("UPDATE info SET syks=7"));
    LoadScripted();
    EXPECT_EQ(Column(sys().DBIndex(), groups), Column(sys().DBData(), groups));

    // A database tool makes the index's info table again, one group's row
    // left out; dropping the old table dropped its triggers with it, so no
    // write of the tool's was seen.
    IDB* index = sys().DBIndex();
    index->ExecSQL(QStringLiteral("CREATE TABLE info_rebuilt AS SELECT * FROM info WHERE bm<>(SELECT MIN(bm) FROM info)"));
    index->ExecSQL(QStringLiteral("DROP TABLE info"));
    index->ExecSQL(QStringLiteral("ALTER TABLE info_rebuilt RENAME TO info"));
    ASSERT_EQ(Column(index, groups).size(), 1);
    LoadScripted();
    EXPECT_EQ(Column(sys().DBIndex(), groups), Column(sys().DBData(), groups));
    EXPECT_EQ(system->window.dialog.calls, QStringList()) << "mended without a word";
}

// Commits of a connection while one lives, counted by SQLite's commit hook.
class CommitCount
{
public:
    explicit CommitCount(IDB* db)
    {
        const QVariant handle = QSqlDatabase::database(db->ADOConnection(), false).driver()->handle();
        EXPECT_TRUE(handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0);
        m_connection = *static_cast<sqlite3* const*>(handle.constData());
        sqlite3_commit_hook(m_connection, &CommitCount::Count, this);
    }
    ~CommitCount() { sqlite3_commit_hook(m_connection, nullptr, nullptr); }
    CommitCount(const CommitCount&) = delete;
    CommitCount& operator=(const CommitCount&) = delete;
    int commits = 0;

private:
    static int Count(void* self)
    {
        ++static_cast<CommitCount*>(self)->commits;
        return 0;
    }
    sqlite3* m_connection = nullptr;
};

// "全部删除" of the report query over five listed groups, through the
// window's command: each file commits once for them all. A group that
// cannot be deleted (a trigger of the file refuses its info row, after its
// curves and blocks went) stops the work: the groups before it are gone from
// both files and from the grid, the failure is named, it and the rest stay
// listed and stored. A commit that fails takes back that file's part of
// every group. The mirror stamps differ whenever the index was left behind,
// and the next opening finds index and data agreeing.
TEST_F(StorageFaults, DeletingTheListedGroupsCommitsOnceAndStopsAtAGroupThatCannotGo)
{
    LoadScripted();
    enum class Fault { None, DataRefuses, IndexRefuses, DataReadAtCommit, IndexReadAtCommit };
    const struct Case
    {
        const char* name;
        Fault fault;
        int goneFromData;    // of the listed groups, from the first
        int goneFromIndex;
        const char* message; // the error shown begins so: %1 the first listed group, %3 the third, %f the file
    } cases[] = {
        {"nothing refuses", Fault::None, 5, 5, nullptr},
        {"the data database refuses the third group", Fault::DataRefuses, 2, 2,
         "删除试验组 %3 失败, 数据库(data)未改变: "},
        {"the index database refuses the third group", Fault::IndexRefuses, 3, 2,
         "试验组 %3 已从数据库(data)删除, 但从索引库(index)删除失败: "},
        {"another program reads the data file during the commit", Fault::DataReadAtCommit, 0, 0,
         "删除试验组 %1 等 5 组 失败, 数据库(data)未改变: %f: 文件正被其他程序使用 ("},
        {"another program reads the index file during the commit", Fault::IndexReadAtCommit, 5, 0,
         "试验组 %1 等 5 组 已从数据库(data)删除, 但从索引库(index)删除失败: %f: 文件正被其他程序使用 ("},
    };
    const char* groups = "SELECT bm || ' ' || syks || ' ' || ifnull(yxqd, '') FROM info ORDER BY bm";
    for (int k = 0; k < int(std::size(cases)); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        // The case's groups, one before and one after the five it lists.
        for (int g = 0; g <= 6; ++g) {
            test->ParamItem("ZH")->SetValue(QStringLiteral("%1%2").arg(k).arg(g));
            RunBlock("30");
        }
        system->window.dialog.calls.clear();
        TfrmLumoPrintQuery window(*test);
        window.SetFilter(QString::number(k) + '1', QString::number(k) + '5', QDate(), QDate());
        window.actQueryExecute();
        QStringList listed;
        for (int row = 0; row < window.Rows().rowCount(); ++row)
            listed << window.Rows().Code(row);
        ASSERT_EQ(listed.size(), 5);
        IDB* data = sys().DBData();
        IDB* index = sys().DBIndex();
        ASSERT_EQ(TTestStorage::MirrorStamp(data), TTestStorage::MirrorStamp(index));
        const QString refuse = QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON info WHEN old.bm = '%1' "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                   .arg(listed[2]);
        if (c.fault == Fault::DataRefuses)
            data->ExecSQL(refuse);
        if (c.fault == Fault::IndexRefuses)
            index->ExecSQL(refuse);
        {
            std::optional<FileLock> reader;
            if (c.fault == Fault::DataReadAtCommit)
                reader.emplace(DataFile(), false);
            if (c.fault == Fault::IndexReadAtCommit)
                reader.emplace(IndexFile(), false);
            const CommitCount dataCommits(data);
            const CommitCount indexCommits(index);
            window.findChild<QAction*>(QStringLiteral("actBatDel"))->trigger();
            if (!reader) {
                EXPECT_EQ(dataCommits.commits, 1) << "the data file commits once";
                EXPECT_EQ(indexCommits.commits, 1) << "the index file commits once";
            }
        }
        const QStringList errors = Dialog("error");
        if (!c.message) {
            EXPECT_EQ(errors, QStringList());
        } else {
            ASSERT_EQ(errors.size(), 1) << qPrintable(system->window.dialog.calls.join('\n'));
            const QString file = c.fault == Fault::DataReadAtCommit ? DataFile() : IndexFile();
            const QString message =
                U(c.message).replace("%1", listed[0]).replace("%3", listed[2]).replace("%f", file);
            EXPECT_TRUE(errors[0].startsWith(message)) << qPrintable(errors[0]);
        }
        QStringList shown;
        for (int row = 0; row < window.Rows().rowCount(); ++row)
            shown << window.Rows().Code(row);
        shown.sort();
        QStringList kept = listed.mid(c.goneFromData);
        kept.sort();
        EXPECT_EQ(shown, kept) << "the grid lists the groups still stored";
        for (int g = 0; g < int(listed.size()); ++g) {
            const QString in = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE bm=?");
            const QString count = g < c.goneFromData ? "0" : "1";
            for (const char* table : {"info", "param", "data"})
                EXPECT_EQ(Column(data, in.arg(QLatin1String(table)), listed[g]), QStringList{count}) << g << table;
            EXPECT_EQ(Column(index, in.arg("info"), listed[g]), QStringList{g < c.goneFromIndex ? "0" : "1"}) << g;
        }
        for (const QString& outside : {QString::number(k) + '0', QString::number(k) + '6'}) {
            EXPECT_EQ(Column(data, "SELECT COUNT(*) FROM info WHERE zh=?", outside), QStringList{"1"}) << "not listed";
            EXPECT_EQ(Column(index, "SELECT COUNT(*) FROM info WHERE zh=?", outside), QStringList{"1"}) << "not listed";
        }
        const bool apart = c.goneFromIndex != c.goneFromData;
        EXPECT_EQ(TTestStorage::MirrorStamp(data) != TTestStorage::MirrorStamp(index), apart)
            << "the stamps differ when the index was left behind";

        for (IDB* db : {data, index})
            db->ExecSQL(QStringLiteral("DROP TRIGGER IF EXISTS refuse"));
        system->window.dialog.calls.clear();
        LoadScripted();
        EXPECT_EQ(Column(sys().DBIndex(), groups), Column(sys().DBData(), groups)) << "the next opening: they agree";
        EXPECT_EQ(system->window.dialog.calls, QStringList());
    }
}

// Rows SQLite hands out on the connections opened while one lives, counted
// from the moment it starts watching.
class RowsRead
{
public:
    RowsRead()
    {
        s_rows = 0;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&RowsRead::Watch));
    }
    ~RowsRead() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&RowsRead::Watch)); }
    static qint64 Rows() { return s_rows; }

private:
    static int Watch(sqlite3* db, const char**, const sqlite3_api_routines*)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_ROW, &RowsRead::Count, nullptr);
        return SQLITE_OK;
    }
    static int Count(unsigned, void*, void*, void*)
    {
        ++s_rows;
        return 0;
    }
    static inline qint64 s_rows = 0;
};

// Opening a test reads what a crash can have left, not every group: with
// the files agreeing, the opening reads as many rows with 30 complete
// groups stored as with 3 (before, it compared every group's row in both
// files and read them all to find the newest parameters).
TEST_F(StorageFaults, OpeningATestReadsNoMoreRowsWithMoreGroupsStored)
{
    const auto oneBlockGroups = [](pugi::xml_node root) { SetAttr(DefinitionItem(root, "PARAM", "KS"), "value", "1"); };
    LoadScripted(oneBlockGroups);
    int stored = 0;
    const auto rowsReadOpening = [&](int groups) {
        for (; stored < groups; ++stored) {
            test->ParamItem("ZH")->SetValue(QString::number(stored + 1));
            RunBlock("30");
        }
        LoadScripted(oneBlockGroups);
        RowsRead watch;
        LoadScripted(oneBlockGroups);
        return RowsRead::Rows();
    };
    const qint64 few = rowsReadOpening(3);
    const qint64 many = rowsReadOpening(30);
    EXPECT_GT(few, 0) << "the rows are counted";
    EXPECT_EQ(many, few);
    const char* groups = "SELECT bm || ' ' || syks || ' ' || ifnull(yxqd, '') FROM info ORDER BY bm";
    EXPECT_EQ(Column(sys().DBData(), groups).size(), 30);
    EXPECT_EQ(Column(sys().DBIndex(), groups), Column(sys().DBData(), groups));
}

// Keys of PARAM and GROUP that would name a column the tables fill themselves.
TEST_F(StorageFaults, AKeyNamingAFixedColumnIsRefusedWhereDefinitionsAreLoadedAndSaved)
{
    struct Case
    {
        const char* group;
        const char* key;
        bool refused;
    };
    const Case cases[] = {
        {"PARAM", "BM", true},     {"PARAM", "bm", true},   {"PARAM", "Key", true},  {"PARAM", "BMXH", true},
        {"PARAM", "SYKS", true},   {"PARAM", "yxqd", true}, {"PARAM", "ss1", true},  {"PARAM", "count", true},
        {"PARAM", "rowid", true},  {"PARAM", "1A", true},   {"PARAM", "ZH", true},  // twice in PARAM
        {"PARAM", "BM2", false},   {"PARAM", "P10", false}, {"GROUP", "BMXH", true}, {"GROUP", "zh", true},
        {"GROUP", "P05", true},    {"GROUP", "SYRQ", true}, {"GROUP", "CP09", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + c.key);
        const auto addKey = [&c](pugi::xml_node root) {
            pugi::xml_node group =
                root.child("UITESTPARAM").find_child_by_attribute("key", c.group);
            pugi::xml_node item = group.append_child("ITEM");
            item.append_attribute("key") = c.key;
            item.append_attribute("value") = "x";
        };
        if (c.refused) {
            try {
                LoadScripted(addKey);
                ADD_FAILURE() << "the definition was accepted";
            } catch (const std::exception& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromLatin1(c.key))) << e.what();
            }
            continue;
        }
        LoadScripted([&](pugi::xml_node root) {
            addKey(root);
            SetAttr(DefinitionItem(root, "PARAM", "ZH"), "value", c.key);
        });
        RunBlock("30");
        EXPECT_EQ(test->BlockCount(), 1);
        EXPECT_EQ(Column(sys().DBData(), "SELECT bmxh FROM param WHERE bm=?", test->Store().GroupPrimaryKey()),
                  QStringList{"1"});
    }

    // The editor's save: a key added in memory is refused and the file keeps its group.
    LoadScripted([](pugi::xml_node root) { SetAttr(DefinitionItem(root, "PARAM", "ZH"), "value", "editor"); });
    TParamAttrItem* group = test->ParamGroup("GROUP");
    const int before = group->Count();
    group->Append("BM")->SetValue("x");
    EXPECT_THROW(test->SaveParamGroup(*test->UITestParam(), QStringLiteral("GROUP"), QString()), Exception);
    pugi::xml_document saved;
    ASSERT_TRUE(LoadXMLFile(saved, file));
    EXPECT_EQ(std::distance(saved.document_element().child("UITESTPARAM").find_child_by_attribute("key", "GROUP")
                                .children()
                                .begin(),
                            saved.document_element().child("UITESTPARAM").find_child_by_attribute("key", "GROUP")
                                .children()
                                .end()),
              before);
    // And a block stored with such a key in memory is refused before a row is written.
    RunBlock("30");
    EXPECT_EQ(test->BlockCount(), 0);
    EXPECT_EQ(Column(sys().DBData(), "SELECT COUNT(*) FROM param WHERE bm=?", test->Store().GroupPrimaryKey()),
              QStringList{"0"});
}
