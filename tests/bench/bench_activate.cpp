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
#include "tests/bench/GroupFill.h"
#include "tests/bench/ThreadClock.h"
#include "tests/testmethod/TestSystem.h"

#include "plugins/testmethod/kelt/KeltTest.h"
#include "plugins/testmethod/common/storage/GroupStore.h"

#include "package/files/PackedXml.h"
#include "package/registry/Sys.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

using namespace benchfill;

constexpr int kLevels[] = {0, 1000, 10000, 100000}; // blocks stored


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
        CopyGroups(dataFile, {"info", "param", "data"}, groups, QStringLiteral("'G' || n"));
        CopyGroups(indexFile, {"info"}, groups, QStringLiteral("'G' || n"));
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
