// Deleting listed groups from the report query, and listing them, over a
// laboratory's years of groups: the strength test's databases hold 33,334
// stored groups (100,002 blocks), filled as bench_report_query fills them.
// The first 1,000 groups are dated a day of their own, so a filter on that
// day lists exactly them.
//
// Each benchmark is set side by side with the plain library calls doing the
// same work:
//
//   WindowDeletesListed  "全部删除" of the report query window (its command,
//                        answered yes) over the 1,000 listed groups.
//   PlainDelete          the same rows deleted by plain SQL over the same
//                        files: data, param and info of each group in the
//                        data file, then info in the index file, one
//                        transaction per file, each statement prepared once.
//   WindowLists          the window's listing (ReadReportQuery into its
//                        rows) of all 33,334 groups.
//   PlainRead            the same statement over the same file read by a
//                        forward-only QSqlQuery, each row's texts kept.
//
// Before each deleting round the files are put back as they were filled
// (outside the timing) and the test opens them as the program switches to
// it; the window is opened and lists the groups outside the timing too.
// Time is wall time (the main thread is held for it, commits waiting on the
// disk included); CPU is the main thread's.
//
//   bench/bench_report_delete [Google Benchmark options]
#include "tests/bench/GroupFill.h"
#include "tests/testmethod/TestSystem.h"

#include "plugins/testmethod/common/print/PrintDataQuery.h"
#include "plugins/testmethod/common/print/ReportQueryRows.h"
#include "plugins/testmethod/common/print/PrintDataLayout.h"
#include "plugins/testmethod/common/TestPanels.h"
#include "plugins/testmethod/ui/print/TfrmLumoPrintQuery.h"

#include "package/files/PackedXml.h"
#include "package/intf/DBIntf.h"
#include "package/registry/Sys.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

using namespace benchfill;

constexpr int kGroups = 33334;
constexpr int kListed = 1000;
const QDate kListedDay(2020, 1, 6);

// The scratch program folder with the filled files, and their copies as filled.
struct TFilled
{
    tmfakes::TestSystem system;
    QString definition;
    QString dataFile;
    QString indexFile;
    QString key;
    QStringList listed; // record codes of the groups dated kListedDay
    std::unique_ptr<BenchTest> test;

    TFilled()
    {
        system.InstallMachine();
        pugi::xml_document document;
        Check(bool(document.load_file(OSTRANA_SOURCE_DIR "/data/test/xml/KELT01.xml")), "no strength definition");
        definition = system.Path(QStringLiteral("test/xml/KELT01.xml"));
        SaveXMLFile(document, definition);
        dataFile = system.Path(QStringLiteral("data/KELT01.mdb"));
        indexFile = system.Path(QStringLiteral("index/KELT01.mdb"));
        {
            BenchTest filler;
            filler.LoadTestFile(definition);
            StoreOneGroup(filler);
            filler.CloseTest();
        }
        const QString code = QStringLiteral("'G' || n || '@' || bm");
        CopyGroups(dataFile, {"info", "param", "data"}, kGroups, code);
        CopyGroups(indexFile, {"info"}, kGroups, code);
        for (const QString& file : {dataFile, indexFile})
            Exec(file, QStringLiteral("UPDATE info SET syrq = '%1T09:30:00' WHERE rowid <= %2")
                           .arg(kListedDay.toString(Qt::ISODate))
                           .arg(kListed));
        // The first opening finds the rows written behind its back and makes
        // the index agree; the copies keep the files as the program left them.
        test = std::make_unique<BenchTest>();
        test->LoadTestFile(definition);
        key = test->GetKey();
        test->DisconnectTest();
        for (const QString& file : {dataFile, indexFile}) {
            QFile::remove(file + QStringLiteral(".filled"));
            Check(QFile::copy(file, file + QStringLiteral(".filled")), "cannot copy a filled file");
        }
        listed = Codes();
        Check(listed.size() == kListed, "the listed day does not hold the listed groups");
        test->ActivateTest();
    }
    ~TFilled() { test->CloseTest(); }

    // The files as they were filled, opened by the test.
    void Restore()
    {
        test->DisconnectTest();
        for (const QString& file : {dataFile, indexFile}) {
            QFile::remove(file);
            Check(QFile::copy(file + QStringLiteral(".filled"), file), "cannot put a filled file back");
        }
        test->ActivateTest();
    }

    static void Exec(const QString& file, const QString& sql)
    {
        const QString name = QStringLiteral("bench.exec");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            Check(db.open(), "cannot open a test database");
            QSqlQuery query(db);
            if (!query.exec(sql))
                throw std::runtime_error(query.lastError().text().toStdString());
        }
        QSqlDatabase::removeDatabase(name);
    }

    QStringList Codes() const
    {
        QStringList codes;
        const QString name = QStringLiteral("bench.codes");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(dataFile);
            Check(db.open(), "cannot open the data database");
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT bm FROM info WHERE syrq LIKE ? ORDER BY rowid"));
            query.addBindValue(kListedDay.toString(Qt::ISODate) + QLatin1Char('%'));
            Check(query.exec(), "cannot read the codes");
            while (query.next())
                codes << query.value(0).toString();
        }
        QSqlDatabase::removeDatabase(name);
        return codes;
    }


    // Every listed group gone from both files, the others kept.
    void CheckDeleted() const
    {
        Check(Count(dataFile, "info") == kGroups - kListed && Count(dataFile, "param") == (kGroups - kListed) * 3
                  && Count(dataFile, "data") == (kGroups - kListed) * 3 && Count(indexFile, "info") == kGroups - kListed,
              "the listed groups are not deleted, or more went");
    }
};

TFilled* g_filled = nullptr;

void WindowDeletesListed(benchmark::State& state)
{
    TFilled& f = *g_filled;
    for (auto _ : state) {
        state.PauseTiming();
        f.Restore();
        auto window = std::make_unique<TestMethod::TfrmLumoPrintQuery>(*f.test);
        window->SetFilter(QString(), QString(), kListedDay, kListedDay);
        window->actQueryExecute();
        Check(window->Rows().rowCount() == kListed, "the window does not list the groups of the day");
        f.system.window.dialog.calls.clear();
        QAction* batDel = window->findChild<QAction*>(QStringLiteral("actBatDel"));
        state.ResumeTiming();

        batDel->trigger();

        state.PauseTiming();
        Check(window->Rows().rowCount() == 0, "the window still lists groups");
        Check(f.system.window.dialog.calls.size() == 1, "the delete showed a message");
        window.reset();
        f.CheckDeleted();
        state.ResumeTiming();
    }
    state.counters["groups"] = kListed;
}

// One statement prepared once and run for every group.
void DeleteEach(QSqlDatabase& db, const QString& sql, const QString& key, const QStringList& codes)
{
    QSqlQuery query(db);
    Check(query.prepare(sql), "cannot prepare a delete");
    for (const QString& code : codes) {
        query.bindValue(0, key);
        query.bindValue(1, code);
        if (!query.exec())
            throw std::runtime_error(query.lastError().text().toStdString());
    }
}

void PlainDelete(benchmark::State& state)
{
    TFilled& f = *g_filled;
    for (auto _ : state) {
        state.PauseTiming();
        f.Restore();
        f.test->DisconnectTest();
        state.ResumeTiming();
        {
            QSqlDatabase data = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench.data"));
            data.setDatabaseName(f.dataFile);
            QSqlDatabase index = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench.index"));
            index.setDatabaseName(f.indexFile);
            Check(data.open() && index.open(), "cannot open the files");
            Check(data.transaction(), "cannot begin");
            for (const char* table : {"data", "param", "info"})
                DeleteEach(data, QStringLiteral("DELETE FROM %1 WHERE \"key\"=? AND bm=?").arg(QLatin1String(table)),
                           f.key, f.listed);
            Check(data.commit(), "cannot commit the data file");
            Check(index.transaction(), "cannot begin");
            DeleteEach(index, QStringLiteral("DELETE FROM info WHERE \"key\"=? AND bm=?"), f.key, f.listed);
            Check(index.commit(), "cannot commit the index file");
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench.data"));
        QSqlDatabase::removeDatabase(QStringLiteral("bench.index"));
        state.PauseTiming();
        f.CheckDeleted();
        f.test->ActivateTest();
        state.ResumeTiming();
    }
    state.counters["groups"] = kListed;
}

// The statement the window runs when both dates are cleared: every group.
const TestMethod::TReportFilter kAll{};

void WindowLists(benchmark::State& state)
{
    TFilled& f = *g_filled;
    f.Restore();
    TestMethod::TReportQueryRows rows;
    QStringList fields;
    for (const TestMethod::TQueryColumn& column : TestMethod::DefaultQueryColumns())
        fields << column.Field;
    rows.SetFields(fields);
    for (auto _ : state) {
        Check(TestMethod::ReadReportQuery(sys().DBRep(), f.key, kAll, rows), "the query failed");
        Check(rows.rowCount() == kGroups, "not every group listed");
    }
    state.counters["groups"] = kGroups;
}

void PlainRead(benchmark::State& state)
{
    TFilled& f = *g_filled;
    const QString name = QStringLiteral("bench.plain");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(f.dataFile);
        Check(db.open(), "cannot open the data database");
        const TestMethod::TBoundStatement s = TestMethod::ReportQueryStatement(f.key, kAll);
        for (auto _ : state) {
            const QList<QStringList> rows = ReadPlainly(name, s);
            Check(rows.size() == kGroups, "not every group read");
        }
    }
    QSqlDatabase::removeDatabase(name);
    state.counters["groups"] = kGroups;
}

BENCHMARK(WindowDeletesListed)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(PlainDelete)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(WindowLists)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        TFilled filled;
        g_filled = &filled;
        benchmark::RunSpecifiedBenchmarks();
        g_filled = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_report_delete: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
