// The main program supervising the loading machine on vek-sim (its console
// shows what the host sent) through UDPDLL.so: closing while a run waits for
// its entry force stops the machine, the tick goes on under a question asked
// inside a tick and under the system's own boxes opened by a lost link, a
// test unloaded after a block uses nothing that was freed before it (the
// sanitizer build checks), and a stop that a controller which does not
// listen leaves due reaches it once it listens, told before all else meanwhile.
#include "tests/support/DeviceTables.h"
#include "tests/support/E2EProgram.h"
#include "tests/support/ModalOperator.h"

#include "shell/app/MainActions.h"
#include "shell/app/MainRibbon.h"
#include "shell/display/TfrmDispFrame.h"
#include "shell/display/TfrmUIDisplay.h"
#include "shell/screen/TfrmUILayoutShow.h"
#include "shell/services/StatusPanels.h"
#include "shell/services/TfrmShowState.h"
#include "package/startup/OnTimeManager.h"
#include "package/ui/Dialogs.h"

#include <QEventLoop>
#include <QMenu>
#include <QScopeGuard>
#include <QThread>

#include <csignal>
#include <utility>

using namespace e2etest;

namespace {

// A timer listener that runs its action once, inside the tick that follows.
class InTick : public IOnTime
{
public:
    void OnTime(QObject*) override
    {
        if (auto run = std::exchange(action, nullptr))
            run();
    }
    std::function<void()> action;
};

class RunSupervision : public E2EProgram
{
protected:
    void SetUp() override
    {
        SetUpProgram({"device/Vek.so", "UDPDLL.so", "test/Lumo.so", "test/Kelt.so", "test/xml/LUMO01.xml",
                      "test/xml/KELT01.xml", "test/index/Lumo.mdb", "test/data/Lumo.mdb", "test/index/Kelt.mdb",
                      "test/data/Kelt.mdb"},
                     {"--console"});
    }
    // The modulus test at a fast rate (10 MPa/s) to F0 10 kN, held there for
    // holdF0 s; the entry force in kN.
    void WriteModulusTest(const char* entry, const char* holdF0)
    {
        pugi::xml_document test;
        ASSERT_TRUE(LoadXMLFile(test, Path("test/xml/LUMO01.xml")));
        pugi::xml_node root = test.document_element();
        Set(Item(root, "PARAM", "ZH"), "G001");
        Set(Item(root, "PARAM", "SD"), "10");
        Set(Item(root, "PARAM", "P02"), "10");
        Set(Item(root, "PARAM", "P03"), "100");
        Set(Item(root, "PARAM", "P08"), holdF0);
        Set(Item(root, "PARAM", "P09"), holdF0);
        Set(Item(root, "PROTECT", "P01"), "1000");
        pugi::xml_node tp = root.child("TESTPARAMLIST").first_child();
        Set(tp.find_child_by_attribute("key", "TP20"), entry);
        Set(tp.find_child_by_attribute("key", "TP23"), "0");
        Set(tp.find_child_by_attribute("key", "TP30"), "120");
        Set(tp.find_child_by_attribute("key", "TP34"), "False");
        ASSERT_TRUE(SaveXMLFile(test, Path("test/xml/LUMO01.xml")));
    }
    // The strength test at rate MPa/s (5: 112.5 kN/s over the 150 mm cube) to the break.
    void WriteStrengthTest(const char* rate = "5")
    {
        pugi::xml_document test;
        ASSERT_TRUE(LoadXMLFile(test, Path("test/xml/KELT01.xml")));
        pugi::xml_node root = test.document_element();
        Set(Item(root, "PARAM", "ZH"), "K001");
        Set(Item(root, "PARAM", "SD"), rate);
        Set(Item(root, "PROTECT", "P01"), "1000");
        pugi::xml_node tp = root.child("TESTPARAMLIST").first_child();
        Set(tp.find_child_by_attribute("key", "TP23"), "0");
        Set(tp.find_child_by_attribute("key", "TP34"), "False");
        ASSERT_TRUE(SaveXMLFile(test, Path("test/xml/KELT01.xml")));
    }
    // The test chosen from its category's menu, as the operator chooses it.
    ITest* Choose(const QString& key)
    {
        for (int category = 0; category < 3; ++category)
            for (QAction* item : Window().Ribbon().CategoryMenu(category)->actions())
                if (TMainActions::Hint(item) == key) {
                    item->trigger();
                    ITest* test = sys().Test();
                    return test && test->GetKey() == key ? test : nullptr;
                }
        ADD_FAILURE() << key.toStdString() << " in no category menu";
        return nullptr;
    }
    // The host frames vek-sim reported since the last look ("HOST 0005"),
    // read until it has reported nothing more for a moment.
    QStringList HostFrames()
    {
        QStringList lines;
        for (int quiet = 0; quiet < 3;) {
            const QStringList more = sim->ReadLines();
            quiet = more.isEmpty() ? quiet + 1 : 0;
            lines += more;
            QThread::msleep(20);
        }
        return lines;
    }
    // The value display showing the machine's force ("力值", in kN).
    TValueText* ForceDisplay()
    {
        TfrmUILayoutShow* screen = Window().TestScreen();
        auto* displays = screen ? dynamic_cast<TfrmUIDisplay*>(screen->SlotWidget("TL1")) : nullptr;
        return displays && displays->ItemCount() > 0 ? displays->Frame(0)->txtDigit() : nullptr;
    }
    QString Status(int panel) { return Window().StatusPanels().PanelText(panel); }
    // DS10 of the scratch VEK01: the shortest wait for a command's echo, ms.
    void SetEchoWait(int ms)
    {
        pugi::xml_document device;
        ASSERT_TRUE(LoadXMLFile(device, Path("device/xml/VEK01.xml")));
        pugi::xml_node settings = device.document_element().child("DEVICESETTINGS");
        ASSERT_TRUE(settings.find_child_by_attribute("key", "DS10").attribute("value").set_value(ms));
        ASSERT_TRUE(SaveXMLFile(device, Path("device/xml/VEK01.xml")));
    }

    enum class TLinkLoss { PairHeld, ControllerPaused };
    // A block loading for over 5 s whose controller link is lost: by a
    // controller that never confirms the commands (vek-sim --hold-pair,
    // status 254 standing), or one paused (SIGSTOP) past the lost-contact
    // time and going on once the first box shows. Every box the program
    // opens is left open a few seconds; meanwhile a load of 50 kN is put on
    // the machine by hand.
    void LoseTheLinkUnderBoxes(TLinkLoss how)
    {
        if (how == TLinkLoss::PairHeld) {
            sim.reset();
            ASSERT_NO_FATAL_FAILURE(StartSim(QStringList{"--rate-ms", "20"} + DefaultInstallationSimOptions()
                                             + QStringList{"--console", "--hold-pair"}));
            // Lost after 8 s of unconfirmed commands: past the 5 s after which a block is asked about.
            ASSERT_NO_FATAL_FAILURE(PointDeviceAt(sim->UdpPort(), DeviceDefinition::Built, 8000));
        }
        WriteModulusTest("5", "60");
        StartProgram();
        ITest* test = Choose(QStringLiteral("LUMO01"));
        ASSERT_NE(test, nullptr);
        ASSERT_NE(ForceDisplay(), nullptr);
        // The system's own boxes, modal as the operator sees them.
        TDialogs boxes;
        dialog.shows = &boxes;
        const auto noBoxes = qScopeGuard([this] { dialog.shows = nullptr; });
        ASSERT_TRUE(test->Run()) << qPrintable(dialog.calls.join('\n'));
        ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsTest; }, 20000)) << int(sys().TestState());
        if (how == TLinkLoss::ControllerPaused) {
            QElapsedTimer loading;
            loading.start();
            ASSERT_TRUE(TickUntil([&loading] { return loading.elapsed() > 5500; }, 10000));
            ASSERT_EQ(sys().TestState(), tsTest) << "holding at F0";
            ASSERT_EQ(::kill(pid_t(sim->ProcessId()), SIGSTOP), 0);
        }
        bool going = how != TLinkLoss::ControllerPaused;
        const auto resumed = qScopeGuard([&] {
            if (!going)
                ::kill(pid_t(sim->ProcessId()), SIGCONT);
        });
        sim->ReadLines();

        constexpr int kOpenMs = 3500; // each box; vek-sim stops the machine after 3 s without the host
        ModalOperator op(*sim, [this] { return Status(1); }, kOpenMs);
        bool loaded = false;
        qint64 followed = -1;
        op.whileOpen = [&](qint64 openMs) {
            if (!going) {
                ::kill(pid_t(sim->ProcessId()), SIGCONT);
                going = true;
            }
            if (!loaded && openMs > 500) {
                sim->Command(QStringLiteral("force 50000"));
                loaded = true;
            }
            if (loaded && followed < 0 && ForceDisplay()->text() == QLatin1String("50.00"))
                followed = op.clock.elapsed();
        };
        EXPECT_TRUE(TickUntil(
            [&op] { return sys().TestState() == tsNone && !op.windows.isEmpty() && op.AllClosed(); }, 60000))
            << int(sys().TestState()) << qPrintable(dialog.calls.join('\n'));
        // What follows the boxes: a second of ticks.
        TickUntil([] { return false; }, 1000);

        const QStringList texts = op.Texts();
        ASSERT_GE(texts.size(), 2) << qPrintable(op.Story());
        EXPECT_TRUE(texts.first().contains(U("与控制器失去联系"))) << "why the run ended comes first: "
                                                                   << qPrintable(op.Story());
        EXPECT_EQ(texts.last(), U("是否保存试验数据?")) << qPrintable(op.Story());
        for (const ModalOperator::TWindow& box : op.windows) {
            // Heard in the second half of each box's time: the ticks went on to its end.
            const qint64 middle = box.opened + (box.closed - box.opened) / 2;
            EXPECT_GT(op.KeepAlivesBetween(middle, box.closed), 0) << qPrintable(op.Story());
        }
        EXPECT_GE(followed, 0) << "the force display followed the load under the boxes";
        // No protection of the controller's own (its watchdog's is 6), under
        // the boxes or after them: only the link's codes, 254 for commands
        // not confirmed (standing with the held pair; after the pause the
        // stop sent while the controller was silent is not confirmed
        // either) and 255 while the controller was paused.
        for (const QString& status : op.statuses)
            EXPECT_TRUE(!status.contains(U("保护")) || status.endsWith(QStringLiteral("254"))
                        || status.endsWith(QStringLiteral("255")))
                << qPrintable(op.statuses.join(','));
        if (how == TLinkLoss::PairHeld) {
            EXPECT_EQ(Status(1), U("联机状态:保护254"));
        }
        EXPECT_EQ(sys().TestState(), tsNone);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM param").toInt(), 0) << "the block was not kept";
    }
};

} // namespace

TEST_F(RunSupervision, ClosingWhileTheRunWaitsForItsEntryForceStopsTheMachine)
{
    // The entry force is never reached: the run stays in tsBefore with the
    // machine loading to F0 and holding there.
    WriteModulusTest("200", "60");
    StartProgram();
    ITest* test = Choose(QStringLiteral("LUMO01"));
    ASSERT_NE(test, nullptr);
    ASSERT_TRUE(test->Run()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([this] { return ForceDisplay() && ForceDisplay()->text().toDouble() > 5; }, 10000))
        << "the machine loads";
    ASSERT_EQ(sys().TestState(), tsBefore);

    // "中文" and "下一步" leave the tick running: it supervises the machine.
    TfrmMain& w = Window();
    ASSERT_TRUE(w.tmr1()->isActive());
    for (const char* toggle : {"actCHS", "actNext", "actCHS"}) {
        w.Actions().Execute(QString::fromLatin1(toggle));
        EXPECT_TRUE(w.tmr1()->isActive()) << toggle;
    }

    HostFrames();
    w.show();
    dialog.calls.clear();
    w.close(); // "确定退出系统？" answered yes
    EXPECT_EQ(dialog.calls, QStringList({U("ask: 提示|确定退出系统？")}));
    EXPECT_TRUE(HostFrames().contains(QStringLiteral("HOST 0005"))) << "the controller was told to stop";
}

// About 30 s: a block loading for 5 s, then the question left open 20 s.
TEST_F(RunSupervision, TheTickGoesOnUnderAQuestionAskedInsideIt)
{
    WriteModulusTest("5", "60");
    StartProgram();
    ITest* test = Choose(QStringLiteral("LUMO01"));
    ASSERT_NE(test, nullptr);
    ASSERT_NE(ForceDisplay(), nullptr);
    ASSERT_TRUE(test->Run()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsTest; }, 20000)) << int(sys().TestState());
    QElapsedTimer loading;
    loading.start();
    ASSERT_TRUE(TickUntil([&loading] { return loading.elapsed() > 5500; }, 10000));
    ASSERT_EQ(sys().TestState(), tsTest) << "holding at F0";

    // The stop comes inside a tick; the operator leaves the question open
    // for 20 s, meanwhile somebody loads the machine by hand to 50 kN.
    QList<qint64> keepAlives;
    QStringList lostOrProtected;
    qint64 followed = -1;
    dialog.answers = {false};
    dialog.whileAsked = [&](const QString& text) {
        if (text != U("是否保存试验数据?"))
            return;
        QElapsedTimer open;
        open.start();
        bool loaded = false;
        sim->ReadLines();
        QEventLoop loop;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (const QString& line : sim->ReadLines())
                if (line == QLatin1String("HOST 000D"))
                    keepAlives << open.elapsed();
            const QString status = Status(1);
            if (status.contains(U("脱机")) || status.contains(U("保护")))
                lostOrProtected << status;
            if (!loaded && open.elapsed() > 5000) {
                sim->Command(QStringLiteral("force 50000"));
                loaded = true;
            }
            if (loaded && followed < 0 && ForceDisplay() && ForceDisplay()->text() == QLatin1String("50.00"))
                followed = open.elapsed();
            if (open.elapsed() >= 20000)
                loop.quit();
        });
        watch.start(50);
        loop.exec();
    };
    InTick stopper;
    stopper.action = [this] { Window().Actions().Execute(QStringLiteral("actStop")); };
    {
        TRegistration listening = AppendOnTime(sys().OnTimeManager(), &stopper);
        TickUntil([&stopper] { return !stopper.action; }, 60000);
    }
    EXPECT_TRUE(dialog.calls.contains(U("ask: 提示|是否保存试验数据?"))) << qPrintable(dialog.calls.join('\n'));
    ASSERT_FALSE(keepAlives.isEmpty()) << "the controller heard from the host under the question";
    EXPECT_GT(keepAlives.last(), 15000) << "to its end";
    EXPECT_EQ(lostOrProtected, QStringList());
    EXPECT_GT(followed, 5000) << "the force display followed the load under the question";

    // After the question, the controller never tripped its watchdog.
    TickUntil([] { return false; }, 1000);
    EXPECT_EQ(Status(1), U("联机状态:联机"));
    EXPECT_EQ(sys().TestState(), tsNone);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM param").toInt(), 0) << "the block was not kept";
}

TEST_F(RunSupervision, ATestUnloadedAfterABlockAndAtShutdownUsesNothingFreedBeforeIt)
{
    // Both definitions show speed channels of their own (display types the
    // display manager makes and frees); the block binds the test to them.
    WriteStrengthTest();
    WriteModulusTest("5", "1");
    StartProgram();
    ITest* strength = Choose(QStringLiteral("KELT01"));
    ASSERT_NE(strength, nullptr);
    ASSERT_TRUE(strength->Run()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil(
        [this] { return sys().TestState() == tsNone && Value("SELECT COUNT(*) FROM param").toInt() == 1; }, 30000))
        << "state " << int(sys().TestState()) << qPrintable(dialog.calls.join('\n'));
    TickUntil([] { return false; }, 1000); // the broken specimen's force falls away

    // Another test replaces it, which runs a block of its own; the program ends.
    ITest* modulus = Choose(QStringLiteral("LUMO01"));
    ASSERT_NE(modulus, nullptr);
    ASSERT_TRUE(modulus->Run()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsTest; }, 20000));
    Window().Actions().Execute(QStringLiteral("actStop"));
    TickUntil([] { return sys().TestState() == tsNone; }, 2000);
    Window().FormDestroy();
    EXPECT_EQ(Errors(), QStringList());
}

// About 25 s each: a block loading until its link is lost, then two or three
// boxes left open 3.5 s each.
TEST_F(RunSupervision, TheTickGoesOnUnderTheBoxesOfALinkLostByUnconfirmedCommands)
{
    LoseTheLinkUnderBoxes(TLinkLoss::PairHeld);
}

TEST_F(RunSupervision, TheTickGoesOnUnderTheBoxesOfALinkLostByAPausedController)
{
    LoseTheLinkUnderBoxes(TLinkLoss::ControllerPaused);
}

// About 20 s: a strength block loading at 1 MPa/s; the controller stops
// listening (vek-sim "deaf": its frames go on, nothing the host sends is
// taken, no watchdog of its own) and the operator stops the block. The stop
// goes unanswered and stays due, status 254, while the controller is heard.
// Sent again from the tick, it must not hold the tick for its echo waits
// (2 s each here, so that a tick held by them cannot pass for a slow one):
// the ticks go on at their pace and the force display follows a load put on
// the still moving machine meanwhile. Once the controller listens again the
// stop reaches it and the machine stands.
TEST_F(RunSupervision, AStopDueToAControllerThatDoesNotListenHoldsNoTickAndReachesItOnceItListens)
{
    sim.reset();
    ASSERT_NO_FATAL_FAILURE(StartSim(QStringList{"--rate-ms", "20"} + DefaultInstallationSimOptions()
                                     + QStringList{"--console", "--watchdog-ms", "0", "--failure-load", "0"}));
    ASSERT_NO_FATAL_FAILURE(PointDeviceAt(sim->UdpPort(), DeviceDefinition::Built, 6000));
    ASSERT_NO_FATAL_FAILURE(SetEchoWait(2000));
    WriteStrengthTest("1");
    StartProgram();
    ITest* test = Choose(QStringLiteral("KELT01"));
    ASSERT_NE(test, nullptr);
    ASSERT_NE(ForceDisplay(), nullptr);
    dialog.answers = {false};  // the block is not kept when asked
    ASSERT_TRUE(test->Run()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsTest && Force() >= 20000; }, 30000))
        << int(sys().TestState());

    sim->Command(QStringLiteral("deaf"));
    ASSERT_TRUE(Ticks(5));
    sim->ReadLines();
    Window().Actions().Execute(QStringLiteral("actStop"));
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 10000)) << int(sys().TestState());
    EXPECT_TRUE(ErrorSays("停止失败")) << qPrintable(dialog.calls.join('\n'));

    // The stop due: sent again every second while the controller is heard.
    QElapsedTimer between;
    between.start();
    qint64 longest = 0;
    int ticks = 0;
    afterTick = [&] {
        longest = std::max(longest, between.restart());
        ++ticks;
    };
    sim->Command(QStringLiteral("force 500000"));
    EXPECT_TRUE(TickUntil([this] { return ForceDisplay()->text().toDouble() >= 500; }, 3000))
        << "the force display follows: " << qPrintable(ForceDisplay()->text());
    TickUntil([] { return false; }, 4000);
    afterTick = nullptr;
    RecordProperty("longest_tick_ms", int(longest));
    EXPECT_LT(longest, 1000) << "no tick held for the stop's echo waits (" << ticks << " ticks)";
    EXPECT_EQ(Status(1), U("联机状态:保护254"));
    EXPECT_EQ(Status(2), U("控制状态:自动加载")) << "the machine goes on loading";
    EXPECT_TRUE(sim->ReadLines().isEmpty()) << "the controller took nothing";

    sim->Command(QStringLiteral("listen"));
    EXPECT_TRUE(TickUntil(
        [this] { return Status(1) == U("联机状态:联机") && Status(2) == U("控制状态:自动"); }, 5000))
        << qPrintable(Status(1)) << " " << qPrintable(Status(2));
    EXPECT_TRUE(HostFrames().contains(QStringLiteral("HOST 0005"))) << "the stop reached it";
    // A loading machine would rise 22.5 kN in the second that follows.
    TickUntil([] { return false; }, 300);
    const double stopped = Force();
    TickUntil([] { return false; }, 1000);
    EXPECT_NEAR(Force(), stopped, 100) << "the machine stands";
}

// About 35 s: a new load cell on the 3000 kN channel whose table gives a
// quarter of its codes, and a controller that stops listening (vek-sim
// "deaf", no watchdog of its own) during a strength block at 1 MPa/s. A load
// of 1550 kN by hand lies beyond the table (1500 kN with its room): the run
// ends on 253 and the stop it sends goes unanswered, the machine loading on.
// The stop still due is what panel 1 tells, "保护254", the channel named
// beside it in the device's state; once the controller listens the stop
// reaches it and the readings beyond the table read "保护253" while the
// machine is loaded beyond it; " 复  位 " unloads it and 253 clears by itself
// once the readings are back within the table: "联机".
TEST_F(RunSupervision, AStopDueAfterReadingsBeyondTheTableReads254UntilItIsConfirmedThen253UntilUnloaded)
{
    sim.reset();
    ASSERT_NO_FATAL_FAILURE(StartSim(QStringList{"--rate-ms", "20"} + DefaultInstallationSimOptions()
                                     + QStringList{"--console", "--watchdog-ms", "0", "--failure-load", "0"}
                                     + SimTableOption("SP01", 0.25)));
    ASSERT_NO_FATAL_FAILURE(PointDeviceAt(sim->UdpPort(), DeviceDefinition::Built, 6000));
    ASSERT_NO_FATAL_FAILURE(ScaleCaliTable(Path("device/xml/VEK01.xml"), "SP01", 0.25));
    WriteStrengthTest("1");
    StartProgram();
    ITest* test = Choose(QStringLiteral("KELT01"));
    ASSERT_NE(test, nullptr);
    dialog.answers = {false};  // the block is not kept when asked
    ASSERT_TRUE(test->Run()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsTest && Force() >= 100000; }, 30000))
        << int(sys().TestState());

    sim->Command(QStringLiteral("deaf"));
    ASSERT_TRUE(Ticks(5));
    sim->Command(QStringLiteral("force 1550000"));
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 20000)) << int(sys().TestState());
    const char* cause = "3000kN通道: 读数超出校准表范围";
    EXPECT_TRUE(ErrorSays(cause)) << qPrintable(dialog.calls.join('\n'));
    EXPECT_TRUE(ErrorSays("停止失败")) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(Ticks(1));
    // Panel 1 from the end of the run on, each change once.
    QStringList panel;
    afterTick = [&panel, this] {
        if (panel.isEmpty() || panel.last() != Status(1))
            panel << Status(1);
    };
    TickUntil([] { return false; }, 1500);
    EXPECT_EQ(panel, QStringList({U("联机状态:保护254")}));
    emit Window().StatusPanels().PanelDoubleClicked(1);
    QStringList lines = Window().StateWindow().Lines();
    EXPECT_EQ(lines.filter(U("保护状态[254]与控制器指令不一致; ") + U(cause)).size(), 1) << qPrintable(lines.join('\n'));
    HostFrames();

    sim->Command(QStringLiteral("listen"));
    EXPECT_TRUE(TickUntil([this] { return Status(1) == U("联机状态:保护253"); }, 5000)) << qPrintable(Status(1));
    EXPECT_TRUE(HostFrames().contains(QStringLiteral("HOST 0005"))) << "the stop reached it";
    TickUntil([] { return false; }, 1000);
    EXPECT_EQ(Status(1), U("联机状态:保护253")) << "loaded beyond the table";
    emit Window().StatusPanels().PanelDoubleClicked(1);
    lines = Window().StateWindow().Lines();
    EXPECT_EQ(lines.filter(U("保护状态[253]") + U(cause)).size(), 1) << qPrintable(lines.join('\n'));

    QAction* reset = Window().Ribbon().Button(QStringLiteral("bbtnReset"));
    ASSERT_NE(reset, nullptr);
    ASSERT_TRUE(reset->isEnabled());
    reset->trigger();
    // Unloading at 10 kN/s from about 1600 kN to within the table.
    EXPECT_TRUE(TickUntil([this] { return Status(1) == U("联机状态:联机"); }, 30000)) << qPrintable(Status(1));
    afterTick = nullptr;
    EXPECT_EQ(panel, QStringList({U("联机状态:保护254"), U("联机状态:保护253"), U("联机状态:联机")}));
    EXPECT_TRUE(HostFrames().contains(QStringLiteral("HOST 0006"))) << "the reset reached it";
}
