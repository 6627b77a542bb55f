// The report query over a laboratory's years of groups: the strength test's
// databases hold 33,334 stored groups (100,002 blocks), all of them dated
// within the window's default range, so opening "报表查询" lists them all.
//
// The system runs over a scratch program folder (the test plug-ins' system
// of the tests) with the default strength definition. One group of three
// blocks is stored through the test's own storage, then its rows are copied
// under new group numbers in both databases until the count is reached.
//
// The window is opened the way the main window's command opens it, through
// ITest.QueryReport, which runs it modally; from inside its event loop the
// benchmark reads the time it took to come up and the memory while it is
// open, and closes it. After QueryReport returned, the memory is read again.
// Two rounds, as an operator who looks twice.
//
// Time is CPU time of the main thread (wall time beside it). Memory is the
// resident set (VmRSS) and the heap in use (malloc's count of the bytes
// handed out and not given back); a heap figure that does not fall back on
// closing is held by something that outlived the window.
//
// The baseline does the same reading: the window's statement over the same
// file, read by a plain forward-only QSqlQuery, each row's texts kept as a
// QStringList for as long as the window would show them.
//
//   bench/bench_report_query [groups]      (default 33334)
#include "tests/bench/GroupFill.h"
#include "tests/bench/ThreadClock.h"
#include "tests/testmethod/TestSystem.h"

#include "plugins/testmethod/common/print/PrintDataQuery.h"
#include "plugins/testmethod/common/storage/GroupStore.h"
#include "plugins/testmethod/common/TestPanels.h"
#include "plugins/testmethod/kelt/KeltTest.h"
#include "plugins/testmethod/ui/print/TfrmLumoPrintQuery.h"

#include "package/files/PackedXml.h"
#include "package/intf/DBIntf.h"
#include "package/registry/Sys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

using namespace benchfill;

double ResidentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    Check(status.open(QIODevice::ReadOnly), "no /proc/self/status");
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    throw std::runtime_error("no VmRSS");
}

double HeapMB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

struct TMemory
{
    double rss = 0;
    double heap = 0;
    static TMemory Now() { return {ResidentMB(), HeapMB()}; }
};

struct TRound
{
    int listed = 0;
    double cpuMs = 0;
    double wallMs = 0;
    TMemory before, open, closed;
};

TRound OpenAndClose(BenchTest& test)
{
    TRound round;
    round.before = TMemory::Now();
    TThreadTimer cpu;
    QElapsedTimer wall;
    wall.start();
    // Runs inside the window's modal loop, once it has been shown.
    QTimer::singleShot(0, [&] {
        round.cpuMs = cpu.ms();
        round.wallMs = double(wall.nsecsElapsed()) / 1e6;
        auto* window = qobject_cast<TestMethod::TfrmLumoPrintQuery*>(QApplication::activeModalWidget());
        Check(window != nullptr, "the query window is not up");
        round.listed = window->Grid()->model()->rowCount();
        round.open = TMemory::Now();
        window->close();
    });
    Check(test.QueryReport(), "QueryReport failed");
    QApplication::processEvents();
    round.closed = TMemory::Now();
    return round;
}

struct TPlain
{
    int listed = 0;
    double cpuMs = 0;
    TMemory before, open;
};

// The same statement over the same file, read plainly.
TPlain ReadTheFilePlainly(const QString& file, const QString& key)
{
    TPlain plain;
    const QString name = QStringLiteral("bench.plain");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        Check(db.open(), "cannot open the data database");
        const QDate today = QDate::currentDate();
        const TestMethod::TBoundStatement s =
            TestMethod::ReportQueryStatement(key, {QString(), QString(), today.addMonths(-1), today});
        plain.before = TMemory::Now();
        TThreadTimer cpu;
        const QList<QStringList> rows = ReadPlainly(name, s);
        plain.cpuMs = cpu.ms();
        plain.open = TMemory::Now();
        plain.listed = int(rows.size());
    }
    QSqlDatabase::removeDatabase(name);
    return plain;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int groups = argc > 1 ? std::max(2, std::atoi(argv[1])) : 33334;
    try {
        tmfakes::TestSystem system;
        system.InstallMachine();
        pugi::xml_document document;
        Check(bool(document.load_file(OSTRANA_SOURCE_DIR "/data/test/xml/KELT01.xml")), "no strength definition");
        const QString file = system.Path(QStringLiteral("test/xml/KELT01.xml"));
        SaveXMLFile(document, file);
        const QString dataFile = system.Path(QStringLiteral("data/KELT01.mdb"));
        {
            BenchTest filler;
            filler.LoadTestFile(file);
            StoreOneGroup(filler);
            filler.CloseTest();
        }
        CopyGroups(dataFile, {"info", "param", "data"}, groups, QStringLiteral("'G' || n || '@' || bm"));
        CopyGroups(system.Path(QStringLiteral("index/KELT01.mdb")), {"info"}, groups, QStringLiteral("'G' || n || '@' || bm"));

        TestMethod::TTestForms forms;
        forms.PrintQuery = &TestMethod::TfrmLumoPrintQuery::Execute;
        BenchTest test(forms);
        test.LoadTestFile(file);
        const TRound rounds[] = {OpenAndClose(test), OpenAndClose(test)};
        const TPlain plain = ReadTheFilePlainly(dataFile, test.GetKey());
        test.CloseTest();
        Check(system.window.dialog.calls.isEmpty(), "the query showed a message");

        std::printf("报表查询 over %d stored groups of the strength test\n", groups);
        std::printf("%-10s %7s %9s %9s | %9s %9s %9s | %9s %9s %9s | %9s\n", "", "listed", "cpu ms", "wall ms",
                    "RSS MB", "open", "closed", "heap MB", "open", "closed", "B/group");
        for (int i = 0; i < 2; ++i) {
            const TRound& r = rounds[i];
            std::printf("%-10s %7d %9.0f %9.0f | %9.1f %9.1f %9.1f | %9.1f %9.1f %9.1f | %9.0f\n",
                        i == 0 ? "window 1" : "window 2", r.listed, r.cpuMs, r.wallMs, r.before.rss, r.open.rss,
                        r.closed.rss, r.before.heap, r.open.heap, r.closed.heap,
                        (r.open.heap - r.before.heap) * 1024 * 1024 / std::max(1, r.listed));
        }
        std::printf("%-10s %7d %9.0f %9s | %9.1f %9.1f %9s | %9.1f %9.1f %9s | %9.0f\n", "plain", plain.listed,
                    plain.cpuMs, "", plain.before.rss, plain.open.rss, "", plain.before.heap, plain.open.heap, "",
                    (plain.open.heap - plain.before.heap) * 1024 * 1024 / std::max(1, plain.listed));
        std::printf("window 1 / plain: %.2f x the time, %.2f x the heap per group\n", rounds[0].cpuMs / plain.cpuMs,
                    (rounds[0].open.heap - rounds[0].before.heap) / (plain.open.heap - plain.before.heap));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_report_query: %s\n", e.what());
        return 1;
    }
    return 0;
}
