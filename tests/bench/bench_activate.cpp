// Opening the strength test over its stored groups: ActivateTest on the
// test's index and data databases holding 0, 10^3, 10^4 and 10^5 blocks in
// complete groups of three.
//
// The system runs over a scratch program folder (the test plug-ins' system
// of the tests: the start-up's services, a recording dialog service, a fake
// loading machine) with the default strength definition. One group of three
// blocks is stored through the test's own storage (each block's info, param
// and curve rows, 16 samples, and the group result), then its rows are
// copied under new group numbers in both databases until the level is
// reached, as a laboratory's years of groups would lie in the files.
//
// Each level is opened once after the files were filled (the first opening
// may find work to do: rows written behind the program's back) and then
// again and again, each time disconnected and activated anew as the
// program switches to the test; the time is CPU time of the main thread,
// the median over the later openings (the first one beside it). The
// baseline is the same opening over empty databases, and the ratio is the
// level's median over it.
//
//   bench/bench_activate [openings]      (default 9)
#include "tests/bench/ThreadClock.h"
#include "tests/testmethod/TestSystem.h"

#include "plugins/testmethod/kelt/KeltTest.h"
#include "plugins/testmethod/common/storage/GroupStore.h"

#include "package/files/PackedXml.h"
#include "package/registry/Sys.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kBlocksPerGroup = 3;
constexpr int kLevels[] = {0, 1000, 10000, 100000}; // blocks stored

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// The strength test with its activation and its blocks open to the benchmark.
class BenchTest : public TestMethod::TKeltTest
{
public:
    using TKeltTest::TKeltTest;
    using TestMethod::TMethodTest::ActivateTest;
    using TestMethod::TMethodTest::BlockData;
    using TestMethod::TMethodTest::DisconnectTest;
    using TestMethod::TMethodTest::SetBlockCount;
};

// One complete group stored through the test's storage, as a run stores it.
void StoreOneGroup(BenchTest& test)
{
    test.ParamItem(QStringLiteral("ZH"))->SetValue(QStringLiteral("G0"));
    for (int b = 0; b < kBlocksPerGroup; ++b) {
        test.InitRecord(TestMethod::TBreakSettings{}, 0);
        for (int i = 0; i <= 10; ++i)
            test.ProcessSample(float(i), 20000.0f * float(i));
        for (int i = 1; i <= 5; ++i)
            test.ProcessSample(float(10 + i), 200000.0f * (1 - 0.15f * float(i)));
        test.BlockData(b) = TestMethod::TQDData{QStringLiteral("1"), QString::number(30 + b), false};
        test.SetBlockCount(b + 1);
        const TestMethod::TBlockSave saved = test.Store().StoreBlockRecords(true);
        Check(saved.Stored && saved.Failures.isEmpty(), "a block was not stored");
    }
}

// The column list of a table with the group number's columns (bm, zh) put
// as the expressions given.
QString Columns(QSqlDatabase& db, const char* table, bool select)
{
    QSqlQuery query(db);
    Check(query.exec(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(QLatin1String(table))),
          "cannot read a table's columns");
    QStringList names;
    while (query.next()) {
        const QString name = query.value(0).toString();
        if (!select)
            names << QLatin1Char('"') + name + QLatin1Char('"');
        else if (name.compare(QLatin1String("bm"), Qt::CaseInsensitive) == 0
                 || name.compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0)
            names << QStringLiteral("'G' || n");
        else if (name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
            names << QStringLiteral("NULL");
        else
            names << QLatin1Char('"') + name + QLatin1Char('"');
    }
    return names.join(QLatin1Char(','));
}

// Copies of group G0's rows under the group numbers G1 .. G<groups − 1>.
void CopyGroups(const QString& file, const std::vector<const char*>& tables, int groups)
{
    const QString name = QStringLiteral("bench.fill");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        Check(db.open(), "cannot open a test database");
        QSqlQuery query(db);
        Check(query.exec(QStringLiteral("BEGIN")), "cannot begin");
        for (const char* table : tables) {
            const QString sql = QStringLiteral("WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq "
                                               "WHERE n < ?) INSERT INTO %1 (%2) SELECT %3 FROM %1, seq WHERE bm = (SELECT bm FROM info LIMIT 1)")
                                    .arg(QLatin1String(table), Columns(db, table, false), Columns(db, table, true));
            Check(query.prepare(sql), "cannot prepare the copy");
            query.addBindValue(groups - 1);
            if (!query.exec())
                throw std::runtime_error(query.lastError().text().toStdString());
        }
        Check(query.exec(QStringLiteral("COMMIT")), "cannot commit");
    }
    QSqlDatabase::removeDatabase(name);
}

int Count(const QString& file, const char* table)
{
    const QString name = QStringLiteral("bench.count");
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        Check(db.open(), "cannot open a test database");
        QSqlQuery query(db);
        Check(query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))) && query.next(),
              "cannot count");
        count = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

struct TLevel
{
    int blocks = 0;
    double first = 0;  // ms, the first opening after the files were filled
    double median = 0; // ms, the later openings
};

TLevel Measure(int blocks, int openings)
{
    tmfakes::TestSystem system;
    system.InstallMachine();
    pugi::xml_document document;
    Check(bool(document.load_file(OSTRANA_SOURCE_DIR "/data/test/xml/KELT01.xml")), "no strength definition");
    const QString file = system.Path(QStringLiteral("test/xml/KELT01.xml"));
    SaveXMLFile(document, file);
    const QString indexFile = system.Path(QStringLiteral("index/KELT01.mdb"));
    const QString dataFile = system.Path(QStringLiteral("data/KELT01.mdb"));
    {
        BenchTest filler;
        filler.LoadTestFile(file);
        if (blocks > 0)
            StoreOneGroup(filler);
        filler.CloseTest();
    }
    const int groups = blocks / kBlocksPerGroup;
    if (groups > 1) {
        CopyGroups(dataFile, {"info", "param", "data"}, groups);
        CopyGroups(indexFile, {"info"}, groups);
    }
    Check(Count(dataFile, "param") == groups * kBlocksPerGroup && Count(indexFile, "info") == groups,
          "the databases do not hold the level");

    system.window.dialog.calls.clear();
    BenchTest test;
    TLevel level;
    level.blocks = groups * kBlocksPerGroup;
    TThreadTimer timer;
    test.LoadTestFile(file);
    level.first = timer.ms();
    std::vector<double> times;
    for (int i = 0; i < openings; ++i) {
        test.DisconnectTest();
        timer.start();
        test.ActivateTest();
        times.push_back(timer.ms());
    }
    test.CloseTest();
    Check(system.window.dialog.calls.isEmpty(), "the opening showed a message");
    std::sort(times.begin(), times.end());
    level.median = times[times.size() / 2];
    return level;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int openings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    try {
        std::vector<TLevel> levels;
        for (int blocks : kLevels)
            levels.push_back(Measure(blocks, openings));
        std::printf("ActivateTest of the strength test, CPU ms of the main thread (median of %d openings)\n",
                    openings);
        std::printf("%8s %8s %12s %12s %8s\n", "blocks", "groups", "first ms", "median ms", "x empty");
        for (const TLevel& level : levels)
            std::printf("%8d %8d %12.1f %12.1f %8.2f\n", level.blocks, level.blocks / kBlocksPerGroup, level.first,
                        level.median, level.median / levels.front().median);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_activate: %s\n", e.what());
        return 1;
    }
    return 0;
}
