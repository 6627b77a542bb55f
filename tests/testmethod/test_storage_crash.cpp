// A process killed at any point of a group's writes leaves each database
// sound, with every block's rows whole or absent. The writer is this test
// program itself, run again on its disabled writer case and killed after a
// random delay.
#include "StorageFixture.h"

#include "db/DB.h"
#include "db/DataSet.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>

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

// The writer: prints its program folder, then stores groups until it is killed.
TEST_F(StorageCrash, DISABLED_Writer)
{
    std::printf("DIR %s\n", qPrintable(system->Path(QString())));
    std::fflush(stdout);
    for (int group = 0; group < 10000; ++group) {
        SetParam("ZH", QString::number(group));
        probe->SetBlockCount(0);
        for (int b = 0; b < kBlocks; ++b) {
            FinishBlock(QStringLiteral("1"), QString::number(30 + b));
            ASSERT_EQ(test->SaveBlockRecords(), QStringList());
        }
        ASSERT_TRUE(test->CalcAndSaveInfo());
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
        while (folder.isEmpty() && writer.waitForReadyRead(30000)) {
            while (writer.canReadLine()) {
                const QString line = QString::fromLocal8Bit(writer.readLine()).trimmed();
                if (line.startsWith(QLatin1String("DIR ")))
                    folder = line.mid(4);
            }
        }
        ASSERT_FALSE(folder.isEmpty()) << writer.readAllStandardError().toStdString();
        // A real delay: the kill must land at a point of the writes that nobody chose.
        QThread::msleep(QRandomGenerator::global()->bounded(50, 600));
        writer.kill();
        writer.waitForFinished();
        CheckWhole(folder, groups);
        QDir(folder).removeRecursively();
    }
    EXPECT_GT(groups, 0) << "the writers were killed before they stored anything";
}
