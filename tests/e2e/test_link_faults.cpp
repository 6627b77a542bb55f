// The main program against vek-sim through UDPDLL.so when the controller's
// frames are not what they should be: a controller paused near the break
// (its frames come again across a gap), frames split over two datagrams,
// and a flood of garbage from the controller's own address and port.
#include "tests/support/E2EProgram.h"
#include "tests/support/DeviceTables.h"

#include "shell/services/StatusPanels.h"
#include "shell/services/TfrmShowState.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <functional>

using namespace e2etest;

namespace {

class LinkFaults : public E2EProgram
{
protected:
    // Each case sets the program up with its own test (SetUpStrength, SetUpModulus).
    void SetUp() override {}
    // The strength test alone, one block per group at 1 MPa/s (22.5 kN/s over
    // the 150 mm cube); vek-sim with its console; contact lost after 10 s.
    void SetUpStrength(const QStringList& simOptions = {"--console"}, int lostMs = 10000)
    {
        SetUpProgram({"device/Vek.so", "UDPDLL.so", "test/Kelt.so", "test/xml/KELT01.xml", "test/index/Kelt.mdb",
                      "test/data/Kelt.mdb"},
                     simOptions);
        ASSERT_NO_FATAL_FAILURE(PointDeviceAt(sim->UdpPort(), DeviceDefinition::Built, lostMs));
        pugi::xml_document test;
        ASSERT_TRUE(LoadXMLFile(test, Path("test/xml/KELT01.xml")));
        pugi::xml_node root = test.document_element();
        Set(Item(root, "PARAM", "ZH"), "K001");
        Set(Item(root, "PARAM", "KS"), "1");
        Set(Item(root, "PARAM", "SD"), "1");
        Set(Item(root, "PROTECT", "P01"), "1000");
        ASSERT_TRUE(SaveXMLFile(test, Path("test/xml/KELT01.xml")));
    }
    // The modulus test alone: cycles between 10 and 50 kN at 2 MPa/s (45 kN/s),
    // 1 s holds, then the rise to the break; contact lost after 10 s.
    // holdsInCycles: "P09", the holds of the cycles (s).
    void SetUpModulus(const QStringList& simOptions = {}, const char* holdsInCycles = "1")
    {
        SetUpProgram({"device/Vek.so", "UDPDLL.so", "test/Lumo.so", "test/xml/LUMO01.xml", "test/index/Lumo.mdb",
                      "test/data/Lumo.mdb"},
                     simOptions);
        ASSERT_NO_FATAL_FAILURE(PointDeviceAt(sim->UdpPort(), DeviceDefinition::Built, 10000));
        pugi::xml_document test;
        ASSERT_TRUE(LoadXMLFile(test, Path("test/xml/LUMO01.xml")));
        pugi::xml_node root = test.document_element();
        Set(Item(root, "PARAM", "ZH"), "G001");
        Set(Item(root, "PARAM", "LX"), "1");
        Set(Item(root, "PARAM", "SD"), "2");
        Set(Item(root, "PARAM", "P02"), "10");
        Set(Item(root, "PARAM", "P03"), "50");
        Set(Item(root, "PARAM", "P08"), "1");
        Set(Item(root, "PARAM", "P09"), holdsInCycles);
        Set(Item(root, "PROTECT", "P01"), "1000");
        pugi::xml_node tp = root.child("TESTPARAMLIST").first_child();
        Set(tp.find_child_by_attribute("key", "TP23"), "0");
        Set(tp.find_child_by_attribute("key", "TP30"), "100");
        Set(tp.find_child_by_attribute("key", "TP34"), "False");
        ASSERT_TRUE(SaveXMLFile(test, Path("test/xml/LUMO01.xml")));
    }
    // The controller paused 5 s (shorter than its lost-contact time of 10 s)
    // on the rise once the force has reached N, past the arm force of the
    // break detection; the specimen fails at the start of the pause (the
    // simulator's "break", read as it resumes), so the frames after the gap
    // read a force fallen away. The run must end as at a lost link, the
    // block not kept. The simulator's specimen never breaks by itself: a
    // tick that comes late under load cannot let the run meet the break
    // before the pause.
    // beforePause: what befalls the controller first, from the force on.
    void PauseBeforeTheBreak(ITest& test, double force, int pauseMs = 5000,
                             const std::function<void()>& beforePause = {})
    {
        dialog.answers = {false};  // the block is not kept when asked
        ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
        ASSERT_TRUE(TickUntil([force] { return Force() >= force; }, 60000)) << int(sys().TestState());
        ASSERT_EQ(sys().TestState(), tsTest);
        if (beforePause) {
            ASSERT_NO_FATAL_FAILURE(beforePause());
            ASSERT_EQ(sys().TestState(), tsTest) << qPrintable(dialog.calls.join('\n'));
        }
        Signal(SIGSTOP);
        sim->Command(QStringLiteral("break"));
        TickUntil([] { return sys().TestState() != tsTest; }, pauseMs);
        Signal(SIGCONT);
        ASSERT_EQ(sys().TestState(), tsTest) << "silence shorter than the lost-contact time is not yet a lost link";
        ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 10000));
        EXPECT_TRUE(ErrorSays("与控制器失去联系")) << qPrintable(dialog.calls.join('\n'));
        EXPECT_TRUE(dialog.calls.contains(U("ask: 提示|是否保存试验数据?"))) << qPrintable(dialog.calls.join('\n'));
        EXPECT_EQ(Value("SELECT COUNT(*) FROM param").toInt(), 0) << "no break across the gap";
    }
    // The controller paused (SIGSTOP) past the lost-contact time of 6 s in a
    // strength block's rise; its specimen never breaks and it has no watchdog
    // of its own. The run ends as at a lost link, and the stop it sends
    // meanwhile is not answered. With stopLost the link loses what the
    // program sent during the pause (the simulator's "lose"), so the
    // controller resumes with its step still running. Either way, once it is
    // heard again the machine must stand and the link read "联机".
    void PausePastTheLostContactTime(bool stopLost)
    {
        ASSERT_NO_FATAL_FAILURE(SetUpStrength({"--console", "--watchdog-ms", "0", "--failure-load", "0"}, 6000));
        ITest& test = Start();
        dialog.answers = {false};  // the block is not kept when asked
        ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
        ASSERT_TRUE(TickUntil([] { return Force() >= 40000; }, 30000)) << int(sys().TestState());
        Signal(SIGSTOP);
        bool going = false;
        const auto resume = qScopeGuard([&] {
            if (!going)
                Signal(SIGCONT);
        });
        ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 20000)) << int(sys().TestState());
        EXPECT_TRUE(ErrorSays("与控制器失去联系")) << qPrintable(dialog.calls.join('\n'));
        EXPECT_TRUE(ErrorSays("停止失败")) << "the stop went unanswered: " << qPrintable(dialog.calls.join('\n'));
        if (stopLost)
            sim->Command(QStringLiteral("lose"));
        going = true;
        Signal(SIGCONT);
        EXPECT_TRUE(TickUntil(
            [this] { return Status(1) == U("联机状态:联机") && Status(2) == U("控制状态:自动"); }, 10000))
            << qPrintable(Status(1)) << " " << qPrintable(Status(2)) << " at " << Force() << " N";
    }
    QString Status(int panel) { return Window().StatusPanels().PanelText(panel); }
    // vek-sim held up again and again while the program ticks on (its
    // "stutter": held as a stopped process is) for 10 ms, 10 ms longer each
    // time up to 400 ms, running 20 ms between holds. At a frame every
    // 50 ms its frames then come one a hold, the last ones some 420 ms
    // apart in its time. Returns within its last holds (0.7 s before their
    // end; a tick held up by an echo wait meanwhile may come later), so a
    // pause that follows cuts into one of them: no frames at the
    // controller's own spacing come between the holds and the pause. About
    // 8.3 s.
    void Stutter()
    {
        sim->Command(QStringLiteral("stutter 10 400 10 20"));
        int lastsMs = 0;
        for (int holdMs = 10; holdMs <= 400; holdMs += 10)
            lastsMs += holdMs + 20;
        TickUntil([] { return false; }, lastsMs - 700);
    }
    // A strength block at a keep-alive interval of keepAliveMs, vek-sim
    // sending a frame every 50 ms: held up again and again from 20 kN on
    // (Stutter), then paused 3 s while its specimen breaks.
    void PauseAfterGrowingStalls(int keepAliveMs)
    {
        ASSERT_NO_FATAL_FAILURE(SetUpStrength({"--console", "--failure-load", "0", "--rate-ms", "50"}));
        ASSERT_NO_FATAL_FAILURE(SetKeepAlive(Path("device/xml/VEK01.xml"), keepAliveMs));
        ITest& test = Start();
        PauseBeforeTheBreak(test, 20000, 3000, [this] { Stutter(); });
    }
    // A strength block at a keep-alive interval of 10 ms, vek-sim sending a
    // frame every rateMs: it runs to the specimen's break at 150 kN. The
    // last frame before the break may come a frame's rise (22.5 kN/s) short
    // of it.
    void RunToTheBreakAtAKeepAliveIntervalOf10ms(int rateMs)
    {
        ASSERT_NO_FATAL_FAILURE(SetUpStrength({"--rate-ms", QString::number(rateMs)}));
        ASSERT_NO_FATAL_FAILURE(SetKeepAlive(Path("device/xml/VEK01.xml"), 10));
        ITest& test = Start();
        ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
        ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 30000)) << int(sys().TestState());
        EXPECT_EQ(Errors(), QStringList());
        const double frameRise = 22.5 * rateMs / 1000;  // kN
        EXPECT_NEAR(Value("SELECT yxlz FROM param WHERE bmxh=1").toDouble(), 150, std::max(1.5, frameRise))
            << "the true break, kN";
    }
};

} // namespace

// About 20 s.
TEST_F(LinkFaults, AStrengthBlockPausedNearItsBreakEndsAsALostLinkNotABreak)
{
    ASSERT_NO_FATAL_FAILURE(SetUpStrength({"--console", "--failure-load", "0"}));
    ITest& test = Start();
    // Well past 5 s of loading (at 22.5 kN/s from the entry force of 5 kN),
    // after which a stopped block is asked about.
    PauseBeforeTheBreak(test, 170000);
}

// About 25 s.
TEST_F(LinkFaults, AModulusBlockPausedInItsLastRiseEndsAsALostLinkNotABreak)
{
    ASSERT_NO_FATAL_FAILURE(SetUpModulus({"--console", "--failure-load", "0"}));
    ITest& test = Start();
    PauseBeforeTheBreak(test, 125000);
}

// A keep-alive interval (DS14) of 10 ms against a controller that sends a
// frame every 20 ms, every 50 ms (vek-sim's own rate) and every 100 ms, ten
// of whose spacings are the most the frames may teach: its frames are
// further apart than the interval but in step with its own spacing, no gap;
// the block runs to its break. About 15 s each.
TEST_F(LinkFaults, AControllerSendingEvery20msRunsABlockToItsBreakAtAKeepAliveIntervalOf10ms)
{
    RunToTheBreakAtAKeepAliveIntervalOf10ms(20);
}

TEST_F(LinkFaults, AControllerSendingEvery50msRunsABlockToItsBreakAtAKeepAliveIntervalOf10ms)
{
    RunToTheBreakAtAKeepAliveIntervalOf10ms(50);
}

TEST_F(LinkFaults, AControllerSendingEvery100msRunsABlockToItsBreakAtAKeepAliveIntervalOf10ms)
{
    RunToTheBreakAtAKeepAliveIntervalOf10ms(100);
}

// About 15 s: at the same keep-alive interval a pause of 1 s, longer than
// both it and the controller's spacing (20 ms), is a gap as before.
TEST_F(LinkFaults, ASecondsPauseAtAKeepAliveIntervalOf10msStillEndsTheBlockAsALostLink)
{
    ASSERT_NO_FATAL_FAILURE(SetUpStrength({"--console", "--failure-load", "0"}));
    ASSERT_NO_FATAL_FAILURE(SetKeepAlive(Path("device/xml/VEK01.xml"), 10));
    ITest& test = Start();
    PauseBeforeTheBreak(test, 170000, 1000);
}

// About 16 s each: a controller sending every 50 ms held up again and
// again, longer each time (Stutter), then paused 3 s in a strength block's
// rise, its specimen failing in the pause. The holds are no gap, but they
// must not teach a spacing that takes the pause for a step between two
// frames: the block ends as at a lost link, no break taken, at a keep-alive
// interval (DS14) of 10 ms and at the default 500 ms.
TEST_F(LinkFaults, APauseAfterGrowingStallsEndsTheBlockAsALostLinkAtAKeepAliveIntervalOf10ms)
{
    PauseAfterGrowingStalls(10);
}

TEST_F(LinkFaults, APauseAfterGrowingStallsEndsTheBlockAsALostLinkAtTheDefaultKeepAliveInterval)
{
    PauseAfterGrowingStalls(500);
}

// About 15 s: a new load cell on the 3000 kN channel whose table gives a
// quarter of its codes (the force shown four times too high). A load of
// 1600 kN by hand reads beyond the table carried on to the machine's
// largest force with its room (1500 kN): no reading, and the operator is
// told which channel, in the run's message and in the device-status report
// of status panel 1, never a lost contact.
TEST_F(LinkFaults, ReadingsBeyondTheChannelsTableEndTheBlockNamingTheChannel)
{
    ASSERT_NO_FATAL_FAILURE(
        SetUpStrength(QStringList{"--console", "--failure-load", "0"} + SimTableOption("SP01", 0.25)));
    ASSERT_NO_FATAL_FAILURE(ScaleCaliTable(Path("device/xml/VEK01.xml"), "SP01", 0.25));
    ITest& test = Start();
    QStringList panel;
    afterTick = [&panel, this] {
        if (panel.isEmpty() || panel.last() != Status(1))
            panel << Status(1);
    };
    dialog.answers = {false};  // the block is not kept when asked
    ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([] { return Force() >= 100000; }, 30000)) << int(sys().TestState());
    ASSERT_EQ(sys().TestState(), tsTest);
    sim->Command(QStringLiteral("force 1600000"));
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 20000)) << int(sys().TestState());
    const char* cause = "3000kN通道: 读数超出校准表范围";
    EXPECT_TRUE(ErrorSays(cause)) << qPrintable(dialog.calls.join('\n'));
    EXPECT_FALSE(ErrorSays("与控制器失去联系")) << qPrintable(dialog.calls.join('\n'));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM param").toInt(), 0);
    TickUntil([] { return false; }, 500);
    EXPECT_TRUE(panel.filter(U("脱机")).isEmpty()) << qPrintable(panel.join(','));
    EXPECT_EQ(Status(1), U("联机状态:保护253"));

    emit Window().StatusPanels().PanelDoubleClicked(1);
    const QStringList lines = Window().StateWindow().Lines();
    EXPECT_EQ(lines.filter(U("保护状态[253]") + U(cause)).size(), 1) << qPrintable(lines.join('\n'));
    EXPECT_EQ(lines.filter(U("丢包(s):0")).size(), 1) << qPrintable(lines.join('\n'));
}

// About 20 s: the same new load cell, and the controller stops listening
// (vek-sim "deaf": its frames go on, nothing the host sends is taken, no
// watchdog of its own) before the load passes the table. The block ends on
// the readings beyond it and the stop that ends it goes unanswered. The
// controller is heard all the while by those frames, so once it listens
// again the stop still due must reach it, though no reading comes.
TEST_F(LinkFaults, AStopDueWhileTheReadingsLieBeyondTheTableReachesTheControllerOnceItListens)
{
    ASSERT_NO_FATAL_FAILURE(SetUpStrength(QStringList{"--console", "--failure-load", "0", "--watchdog-ms", "0"}
                                          + SimTableOption("SP01", 0.25)));
    ASSERT_NO_FATAL_FAILURE(ScaleCaliTable(Path("device/xml/VEK01.xml"), "SP01", 0.25));
    ITest& test = Start();
    dialog.answers = {false};  // the block is not kept when asked
    ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([] { return Force() >= 100000; }, 30000)) << int(sys().TestState());
    ASSERT_EQ(sys().TestState(), tsTest);
    // The stops vek-sim took since the last look.
    const auto stopsTaken = [this] {
        QStringList lines;
        for (int quiet = 0; quiet < 3;) {
            const QStringList more = sim->ReadLines();
            quiet = more.isEmpty() ? quiet + 1 : 0;
            lines += more;
            QThread::msleep(20);
        }
        return lines.filter(QStringLiteral("HOST 0005")).size();
    };
    sim->Command(QStringLiteral("deaf"));
    ASSERT_TRUE(Ticks(5));
    stopsTaken();
    sim->Command(QStringLiteral("force 1600000"));
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 20000)) << int(sys().TestState());
    TickUntil([] { return false; }, 1500);
    ASSERT_EQ(Status(1), U("联机状态:保护254")) << "the stop still due";
    ASSERT_EQ(stopsTaken(), 0) << "the controller took nothing";

    sim->Command(QStringLiteral("listen"));
    TickUntil([] { return false; }, 3000);
    EXPECT_GT(stopsTaken(), 0) << "the stop reached it";
    EXPECT_EQ(Status(1), U("联机状态:保护253")) << "its readings still lie beyond the table";
}

// The event loop turned (as under a modal box: the main window's timer is
// inside its tick, the timer under it ticks) until the condition holds; false
// after limitMs.
static bool TurnUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// About 25 s: the load program ends at a step the controller cannot take (a
// hold of the cycles past 65535 s) while the block records on; its error box
// opens inside the run's tick. Under the box the controller pauses 2 s (less
// than its lost-contact time) and the load goes from 50 to 80 kN meanwhile.
// The ticks under the box poll the device but do not step the run, so the
// run sees the gap only once the box closes: it must end then as at a lost
// link, taking no reading from across the gap.
TEST_F(LinkFaults, AGapWhileABoxOfTheRunsTickIsOpenEndsTheRunOnceItCloses)
{
    ASSERT_NO_FATAL_FAILURE(SetUpModulus({"--console"}, "70000"));
    ITest& test = Start();
    bool paused = false;
    bool heardAfter = false;
    dialog.whileError = [&](const QString& text) {
        if (paused || !text.contains(U("发送加载步骤失败")) || sys().TestState() != tsTest)
            return;
        paused = true;
        Signal(SIGSTOP);
        sim->Command(QStringLiteral("force 80000"));
        TurnUntil([] { return false; }, 2000);
        Signal(SIGCONT);
        // The box stays until the ticks under it have read the frames after the gap.
        heardAfter = TurnUntil([] { return Force() >= 79000; }, 10000);
    };
    dialog.answers = {false};  // the block is not kept when asked
    ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([&paused] { return paused; }, 30000)) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(heardAfter) << "the ticks under the box read the frames after the gap";
    EXPECT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 5000))
        << "the run took readings across the gap: " << int(sys().TestState());
    EXPECT_TRUE(ErrorSays("与控制器失去联系")) << qPrintable(dialog.calls.join('\n'));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM param").toInt(), 0);
}

// About 25 s each: the stop sent while the controller was silent waited
// for it in its socket, or was lost on the way.
TEST_F(LinkFaults, AControllerPausedPastItsLostContactTimeReadsConnectedOnceItConfirmsTheStop)
{
    PausePastTheLostContactTime(false);
}

TEST_F(LinkFaults, AControllerThatLostTheStopInItsPauseIsStoppedOnceItIsHeardAgain)
{
    PausePastTheLostContactTime(true);
}

// About 15 s: three frames reporting 200 kN, each split over two datagrams,
// while the specimen is at 100 kN; it breaks at 150 kN.
TEST_F(LinkFaults, AFrameSplitOverTwoDatagramsIsNoReading)
{
    ASSERT_NO_FATAL_FAILURE(SetUpStrength());
    ITest& test = Start();
    double highest = 0;
    afterTick = [&highest] { highest = std::max(highest, Force()); };
    ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([] { return Force() >= 100000; }, 30000)) << int(sys().TestState());
    for (int i = 0; i < 3; ++i) {
        sim->Command(QStringLiteral("split 200000"));
        TickUntil([] { return false; }, 200);
    }
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 20000));
    EXPECT_EQ(Errors(), QStringList());
    EXPECT_LE(highest, 151000) << "no reading of the split frames";
    EXPECT_NEAR(Value("SELECT yxlz FROM param WHERE bmxh=1").toDouble(), 150, 1.5) << "the true break, kN";
}

// About 20 s: 100,000 datagrams of garbage from the controller's address
// and port during the rise. The run goes on with the true readings or ends
// as at a lost link; no forged value becomes a reading.
TEST_F(LinkFaults, AFloodOfGarbageMakesNoReading)
{
    ASSERT_NO_FATAL_FAILURE(SetUpStrength());
    ITest& test = Start();
    double highest = 0;
    double lowest = 0;
    afterTick = [&] {
        highest = std::max(highest, Force());
        lowest = std::min(lowest, Force());
    };
    dialog.answers = {false};
    ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([] { return Force() >= 60000; }, 30000)) << int(sys().TestState());
    sim->Command(QStringLiteral("garbage 100000"));
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 30000));
    EXPECT_LE(highest, 151000);
    EXPECT_GE(lowest, -1000);
    const int stored = Value("SELECT COUNT(*) FROM param").toInt();
    if (ErrorSays("与控制器失去联系")) {
        EXPECT_EQ(stored, 0);
    } else {
        EXPECT_EQ(Errors(), QStringList());
        // A real reading: at most the true break. The flood may overflow the
        // socket and take true frames with it; a run of them lost for less
        // than the keep-alive interval (0.5 s, 11.25 kN of the rise) is no
        // gap, so the top of the rise may be missed by that much. (On a
        // loaded machine the flood lasts into the break.)
        const double stored = Value("SELECT yxlz FROM param WHERE bmxh=1").toDouble();
        EXPECT_LE(stored, 151) << "kN";
        EXPECT_GE(stored, 150 - 11.25 - 1.5) << "kN";
    }
}
