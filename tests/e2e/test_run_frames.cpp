// Runs of the main program against vek-sim through UDPDLL.so in which the
// controller's frames do not come as the ticks do: a controller paused or
// killed during the rise of a strength block (either ends the run as a lost link), ticks faster than the frames,
// a tick held back at the peak, and the shipped modulus test started block
// after block at the default tick.
#include "tests/support/E2EProgram.h"

#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <csignal>
#include <utility>
#include <vector>

using namespace e2etest;

namespace {

class RunFrames : public E2EProgram
{
protected:
    // Each case sets the program up with its own simulator (SetUpStrength).
    void SetUp() override {}
    // The strength test alone; one block per group at rate MPa/s (22.5 kN/s
    // per MPa/s over the 150 mm cube); the simulator with these options.
    void SetUpStrength(const char* rate, const QStringList& simOptions)
    {
        SetUpProgram({"device/Vek.so", "UDPDLL.so", "test/Kelt.so", "test/xml/KELT01.xml", "test/index/Kelt.mdb",
                      "test/data/Kelt.mdb"},
                     simOptions);
        pugi::xml_document test;
        ASSERT_TRUE(LoadXMLFile(test, Path("test/xml/KELT01.xml")));
        pugi::xml_node root = test.document_element();
        Set(Item(root, "PARAM", "ZH"), "K001");
        Set(Item(root, "PARAM", "KS"), "1");
        Set(Item(root, "PARAM", "SD"), rate);
        Set(Item(root, "PROTECT", "P01"), "1000");
        ASSERT_TRUE(SaveXMLFile(test, Path("test/xml/KELT01.xml")));
    }
    bool Asked() const { return dialog.calls.contains(U("ask: 提示|是否保存试验数据?")); }
};

} // namespace

// About 10 s.
TEST_F(RunFrames, AControllerPausedDuringTheRiseMakesNoBreakAndEndsTheRunAsALostLink)
{
    // 1 MPa/s: 22.5 kN/s; the specimen never breaks, so a tick that comes
    // late under load cannot let the rise reach a break before the pause.
    ASSERT_NO_FATAL_FAILURE(SetUpStrength("1", {"--rate-ms", "20", "--failure-load", "0", "--fall-time", "0.1"}));
    ITest& test = Start();
    dialog.answers = {false};  // the block is not kept when asked
    ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
    // Past the arm force of the break detection (50 kN) and its first window (1 s).
    ASSERT_TRUE(TickUntil([] { return Force() >= 80000; }, 20000)) << int(sys().TestState());
    ASSERT_EQ(sys().TestState(), tsTest);
    // Paused 2 s: the program keeps ticking on the last frame it had.
    Signal(SIGSTOP);
    TickUntil([] { return sys().TestState() != tsTest; }, 2000);
    Signal(SIGCONT);
    EXPECT_EQ(sys().TestState(), tsTest) << "no break from a frame repeated";
    // The frames come again across a gap of 2 s: what the specimen did in it
    // is unknown, so the run ends as at a lost link.
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 20000));
    EXPECT_TRUE(ErrorSays("与控制器失去联系")) << qPrintable(dialog.calls.join('\n'));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM param").toInt(), 0);
}

// About 10 s.
TEST_F(RunFrames, AControllerKilledDuringTheRiseEndsTheRunAsALostLinkNotABreak)
{
    ASSERT_NO_FATAL_FAILURE(SetUpStrength("1", {"--rate-ms", "20", "--failure-load", "150000", "--fall-time", "0.1"}));
    ITest& test = Start();
    ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([] { return Force() >= 80000; }, 20000)) << int(sys().TestState());
    ASSERT_EQ(sys().TestState(), tsTest);
    Signal(SIGKILL);
    // The lost-contact time of the definition is 6 s.
    EXPECT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 15000));
    EXPECT_TRUE(ErrorSays("与控制器失去联系")) << qPrintable(dialog.calls.join('\n'));
    EXPECT_FALSE(Asked()) << "under 5 s of loading: the block is not kept";
    for (const char* table : {"info", "param", "data"})
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)).toInt(), 0) << table;
}

// About 10 s.
TEST_F(RunFrames, TicksFasterThanTheFramesFindTheEntry)
{
    // A frame every 200 ms, a tick every 20 ms (and what the tick itself
    // takes): the entry asks for three rising readings.
    ASSERT_NO_FATAL_FAILURE(SetUpStrength("1", {"--rate-ms", "200", "--failure-load", "60000", "--fall-time", "0.1"}));
    ITest& test = Start();
    ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
    EXPECT_TRUE(TickUntil([] { return sys().TestState() != tsBefore; }, 10000))
        << "force " << Force() << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 20000));
    EXPECT_EQ(Errors(), QStringList());
    // The block broke at 60 kN and was stored: its peak is a frame of the
    // last 200 ms before the break, at 22.5 kN/s.
    const double stored = Value("SELECT yxlz FROM param WHERE bmxh=1").toDouble();
    EXPECT_GE(stored, 55);
    EXPECT_LE(stored, 60.1);
}

// About 15 s.
TEST_F(RunFrames, ATickHeldBackAtThePeakStillStoresThePeak)
{
    // 2 MPa/s: 45 kN/s towards the break at 150 kN.
    ASSERT_NO_FATAL_FAILURE(SetUpStrength("2", {"--rate-ms", "20", "--failure-load", "150000", "--fall-time", "0.1"}));
    ITest& test = Start();
    ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([] { return Force() >= 130000; }, 20000)) << int(sys().TestState());
    ASSERT_EQ(sys().TestState(), tsTest);
    // The tick held back 1.5 s while the specimen reaches 150 kN and breaks.
    QThread::msleep(1500);
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 20000));
    EXPECT_EQ(Errors(), QStringList());
    EXPECT_NEAR(Value("SELECT yxlz FROM param WHERE bmxh=1").toDouble(), 150, 1.5)
        << "the peak the simulator reached, kN";
    // The curve keeps the rate of the rise across the hold: the reading the
    // held tick took and the peak stand at their frames' times, not at the
    // ticks that took them.
    const QByteArray blob = Value("SELECT data FROM data WHERE bmxh=1").toByteArray();
    std::vector<std::pair<float, float>> curve; // s, N
    for (qsizetype at = 0; at + 8 <= blob.size(); at += 8)
        curve.emplace_back(qFromLittleEndian<float>(blob.constData() + at),
                           qFromLittleEndian<float>(blob.constData() + at + 4));
    const auto peak = std::max_element(curve.begin(), curve.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    ASSERT_NE(peak, curve.end());
    int spans = 0;
    for (auto from = curve.begin(); from != peak; ++from) {
        if (from->second < 60000)
            continue;
        // Over at least 0.3 s of the rise (or up to the peak): 45 kN/s.
        auto to = std::find_if(from, peak, [from](const auto& p) { return p.first >= from->first + 0.3f; });
        if (to == peak && peak->first - from->first < 0.3f)
            break;
        const double rate = (to->second - from->second) / (to->first - from->first);
        EXPECT_NEAR(rate, 45000, 45000 * 0.3) << "from " << from->first << " s, " << from->second << " N to "
                                               << to->first << " s, " << to->second << " N";
        ++spans;
    }
    EXPECT_GT(spans, 10) << "the rise from 60 kN is in the curve";
}
