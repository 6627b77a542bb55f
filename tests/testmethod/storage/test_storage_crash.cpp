// A process killed at any point of a group's writes leaves each database
// sound, with every block's rows whole or absent, and the next start finds
// every complete group with its result and the index agreeing with the data.
// The writer is this test program itself, run again on a disabled writer
// case and killed after a random delay, or at a chosen commit.
#include "tests/testmethod/StorageFixture.h"

#include "package/db/DB.h"
#include "package/db/DataSet.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QThread>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <deque>

using namespace TestMethod;

namespace {

class StorageCrash : public tmfakes::StorageFixture
{
};

// Blocks in each group the writer stores.
constexpr int kBlocks = 3;

std::vector<std::pair<QString, int>> Rows(TDB& db, const QString& sql)
{
    TDataSet q;
    q.SetSQL(sql);
    db.OpenSQL(&q);
    std::vector<std::pair<QString, int>> rows;
    for (q.First(); !q.Eof(); q.Next())
        rows.emplace_back(q.FieldValue(q.Fields().at(0)).toString(), q.FieldValue(q.Fields().at(1)).toInt());
    return rows;
}

QString Integrity(TDB& db)
{
    QVariant v;
    db.GetValue(QStringLiteral("PRAGMA integrity_check"), v);
    return v.toString();
}

// Checks one killed writer's databases; counts the groups it stored.
void CheckWhole(const QString& folder, int& groups)
{
    TDB index, data;
    ASSERT_TRUE(index.Connect(GetAccessStrConn(folder + "/index/LUMO01.mdb")));
    ASSERT_TRUE(data.Connect(GetAccessStrConn(folder + "/data/LUMO01.mdb")));
    EXPECT_EQ(Integrity(index), "ok");
    EXPECT_EQ(Integrity(data), "ok");
    // In the data database a group's info row, its param rows and its curves go together.
    for (const auto& [bm, syks] : Rows(data, QStringLiteral("SELECT bm, syks FROM info"))) {
        ++groups;
        QVariant params, curves, whole;
        data.GetValue(QStringLiteral("SELECT COUNT(*) FROM param WHERE bm=?"), params, {bm});
        data.GetValue(QStringLiteral("SELECT COUNT(*) FROM data WHERE bm=?"), curves, {bm});
        data.GetValue(QStringLiteral("SELECT COUNT(*) FROM data WHERE bm=? AND length(data)=16*8"), whole, {bm});
        EXPECT_EQ(params.toInt(), syks) << bm.toStdString();
        EXPECT_EQ(curves.toInt(), syks) << bm.toStdString();
        EXPECT_EQ(whole.toInt(), syks) << bm.toStdString();
    }
    QVariant orphans;
    data.GetValue(QStringLiteral("SELECT COUNT(*) FROM param WHERE bm NOT IN (SELECT bm FROM info)"), orphans);
    EXPECT_EQ(orphans.toInt(), 0);
    // The index commits just after the data database: it is at most one block behind.
    for (const auto& [bm, syks] : Rows(index, QStringLiteral("SELECT bm, syks FROM info"))) {
        QVariant stored(0);
        data.GetValue(QStringLiteral("SELECT syks FROM info WHERE bm=?"), stored, {bm});
        EXPECT_TRUE(syks == stored.toInt() || syks + 1 == stored.toInt()) << bm.toStdString();
    }
}

} // namespace

// The writer: prints its program folder, then stores groups until it is
// killed; it says so once its first group is stored.
TEST_F(StorageCrash, DISABLED_Writer)
{
    std::printf("DIR %s\n", qPrintable(system->Path(QString())));
    std::fflush(stdout);
    for (int group = 0; group < 10000; ++group) {
        SetParam("ZH", QString::number(group));
        probe->SetBlockCount(0);
        for (int b = 0; b < kBlocks; ++b) {
            FinishBlock(QStringLiteral("1"), QString::number(30 + b));
            ASSERT_EQ(test->Store().SaveBlockRecords(), QStringList());
        }
        ASSERT_TRUE(test->Store().CalcAndSaveInfo());
        if (group == 0) {
            std::printf("STORED\n");
            std::fflush(stdout);
        }
    }
}

TEST(StorageKill, AKilledWriterLeavesEveryBlockWholeOrAbsent)
{
    int groups = 0;
    for (int run = 0; run < 4; ++run) {
        QProcess writer;
        writer.start(QStringLiteral("/proc/self/exe"),
                     {QStringLiteral("--gtest_also_run_disabled_tests"),
                      QStringLiteral("--gtest_filter=StorageCrash.DISABLED_Writer")});
        ASSERT_TRUE(writer.waitForStarted());
        QString folder;
        bool stored = false;
        // Waits for the writer's first group, however slow a busy machine makes its start.
        while (!stored && writer.waitForReadyRead(60000)) {
            while (writer.canReadLine()) {
                const QString line = QString::fromLocal8Bit(writer.readLine()).trimmed();
                if (line.startsWith(QLatin1String("DIR ")))
                    folder = line.mid(4);
                stored = stored || line == QLatin1String("STORED");
            }
        }
        ASSERT_FALSE(folder.isEmpty()) << writer.readAllStandardError().toStdString();
        ASSERT_TRUE(stored) << writer.readAllStandardError().toStdString();
        // A real delay: the kill must land at a point of the writes that nobody chose.
        QThread::msleep(QRandomGenerator::global()->bounded(0, 600));
        writer.kill();
        writer.waitForFinished();
        CheckWhole(folder, groups);
        QDir(folder).removeRecursively();
    }
    EXPECT_GT(groups, 0) << "the writers were killed before they stored anything";
}

// ---- the end of a group killed at each of its commits ------------------------------------------

namespace {

// The elastic-modulus test whose block results are the case's, so the group
// result is known.
class ScriptedTest : public TLumoTest
{
public:
    using TLumoTest::TLumoTest;
    void CalcBlockResult(int n) override
    {
        BlockData(n) = TQDData{QStringLiteral("1"), results.front(), false};
        results.pop_front();
    }
    std::deque<QString> results;
};

class GroupEndKill : public tmfakes::LumoFixture
{
protected:
    void SetUp() override
    {
        LumoFixture::SetUp();
        file = system->WriteDefinition();
        auto made = std::make_unique<ScriptedTest>();
        scripted = made.get();
        test = std::move(made);
        test->LoadTestFile(file);
    }
    ScriptedTest* scripted = nullptr;
};

// Commits seen on the test's two connections; the process is killed (as by
// kill -9) just before the one numbered s_killAt.
int s_commits = 0;
int s_killAt = 0;

int KillAtCommit(void*)
{
    if (++s_commits == s_killAt)
        std::raise(SIGKILL);
    return 0;
}

void WatchCommits(IDB* db)
{
    const QVariant handle = QSqlDatabase::database(db->ADOConnection(), false).driver()->handle();
    ASSERT_TRUE(handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0);
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    ASSERT_NE(connection, nullptr);
    sqlite3_commit_hook(connection, KillAtCommit, nullptr);
}

// One row per group and per block as the databases hold them after a start.
struct StoredState
{
    QStringList data;   // "bm syks yxlz|yxqd"
    QStringList index;  // the same from the index database
    QStringList blocks; // "bm bmxh yxqd"
};

QStringList Lines(IDB* db, const QString& sql)
{
    TDataSet q;
    q.SetSQL(sql);
    EXPECT_TRUE(db->OpenSQL(&q)) << qPrintable(sql);
    QStringList lines;
    for (q.First(); !q.Eof(); q.Next())
        lines << q.FieldValue(q.Fields().first()).toString();
    return lines;
}

// The writer's databases (with what a kill left beside them) put into a
// fresh program folder, and the test started there as the program starts it.
StoredState StartOver(const QString& writerFolder)
{
    tmfakes::TestSystem system([&writerFolder](tmfakes::TestSystem& fresh) {
        for (const char* folder : {"data", "index"}) {
            QDir from(writerFolder + QLatin1Char('/') + QLatin1String(folder));
            QDir().mkpath(fresh.Path(QString::fromLatin1(folder)));
            for (const QString& name : from.entryList({QStringLiteral("LUMO01.mdb*")}, QDir::Files))
                EXPECT_TRUE(QFile::copy(from.filePath(name), fresh.Path(QLatin1String(folder) + QLatin1Char('/') + name)));
        }
    });
    system.InstallMachine();
    TLumoTest test;
    test.LoadTestFile(system.WriteDefinition());
    StoredState state;
    const QString groups = QStringLiteral("SELECT bm || ' ' || syks || ' ' || ifnull(yxlz, '') || '|' || ifnull(yxqd, '') "
                                          "FROM info ORDER BY bm");
    state.data = Lines(sys().DBData(), groups);
    state.index = Lines(sys().DBIndex(), groups);
    state.blocks = Lines(sys().DBData(), QStringLiteral("SELECT bm || ' ' || bmxh || ' ' || yxqd FROM param ORDER BY bm, bmxh"));
    EXPECT_EQ(system.window.dialog.calls, QStringList()) << "the start repairs without a word";
    test.CloseTest();
    return state;
}

} // namespace

// The writer: prints its program folder, then finishes the three blocks of a
// group as a run does, killed just before the commit GROUP_END_KILL_AT.
TEST_F(GroupEndKill, DISABLED_Writer)
{
    std::printf("DIR %s\n", qPrintable(system->Path(QString())));
    std::fflush(stdout);
    s_killAt = qEnvironmentVariableIntValue("GROUP_END_KILL_AT");
    WatchCommits(sys().DBIndex());
    WatchCommits(sys().DBData());
    for (const char* modulus : {"30", "34", "36"}) {
        test->InitRecord(TBreakSettings{}, 0);
        for (int i = 0; i <= 10; ++i)
            test->ProcessSample(float(i), 20000.0f * float(i));
        scripted->results.push_back(QString::fromLatin1(modulus));
        test->FinishBlock();
        ASSERT_EQ(dialog().calls, QStringList());
    }
    // Killed at the end too: the program folder stays for the start that follows.
    std::printf("COMMITS %d\n", s_commits);
    std::fflush(stdout);
    std::raise(SIGKILL);
}

// About 10 s: a writer process for each commit of the group's three blocks.
TEST(GroupEndKillAtEachCommit, EveryGroupIsWholeWithItsResultAndTheIndexAgreesAtTheNextStart)
{
    std::vector<StoredState> killed;
    StoredState whole;
    for (int killAt = 1;; ++killAt) {
        ASSERT_LT(killAt, 30) << "the writer never finished";
        QProcess writer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GROUP_END_KILL_AT"), QString::number(killAt));
        writer.setProcessEnvironment(environment);
        writer.start(QStringLiteral("/proc/self/exe"),
                     {QStringLiteral("--gtest_also_run_disabled_tests"),
                      QStringLiteral("--gtest_filter=GroupEndKill.DISABLED_Writer")});
        ASSERT_TRUE(writer.waitForStarted());
        ASSERT_TRUE(writer.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(writer.readAllStandardOutput());
        const qsizetype at = out.indexOf(QLatin1String("DIR "));
        ASSERT_GE(at, 0) << qPrintable(out) << writer.readAllStandardError().toStdString();
        const QString folder = out.mid(at + 4, out.indexOf(QLatin1Char('\n'), at) - at - 4).trimmed();
        ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit) << qPrintable(out);
        const bool finished = out.contains(QLatin1String("COMMITS "));
        SCOPED_TRACE(QStringLiteral("killed before commit %1").arg(killAt).toStdString());
        const StoredState state = StartOver(folder);
        QDir(folder).removeRecursively();
        EXPECT_EQ(state.index, state.data) << "the index agrees with the data";
        if (finished) {
            ASSERT_TRUE(out.contains(QStringLiteral("COMMITS %1").arg(killAt - 1))) << qPrintable(out);
            whole = state;
            break;
        }
        killed.push_back(state);
    }
    // Three blocks with a group result, as the writer left them when nobody killed it.
    ASSERT_EQ(whole.data.size(), 1);
    EXPECT_TRUE(whole.data[0].endsWith(QStringLiteral(" 3 |33"))) << qPrintable(whole.data[0]);
    ASSERT_GE(killed.size(), 6u) << "a commit of the data and one of the index database for each block";
    for (size_t k = 0; k < killed.size(); ++k) {
        SCOPED_TRACE(k + 1);
        const StoredState& state = killed[k];
        // What a kill left is a prefix of the whole: the blocks stored so far,
        // and the group with its result once its third block is stored.
        ASSERT_LE(state.data.size(), 1);
        EXPECT_EQ(state.blocks, whole.blocks.mid(0, state.blocks.size()));
        if (state.blocks.size() == 3)
            EXPECT_EQ(state.data, whole.data) << "the complete group has its result";
        else
            EXPECT_TRUE(state.data.isEmpty() || state.data[0].endsWith(QStringLiteral(" %1 |").arg(state.blocks.size())))
                << qPrintable(state.data.join(';'));
    }
}
