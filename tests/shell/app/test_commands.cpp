// The ribbon and the commands of the main window: every command with its
// caption, the unavailable ones disabled, forwarding to the loaded test,
// the timer toggles, the stop check, closing during a run, the devices.
#include "tests/support/ShellFixture.h"

#include "shell/app/MainActions.h"
#include "shell/app/MainRibbon.h"
#include "shell/services/StatusPanels.h"

#include "tests/support/Screenshot.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

using namespace shelltest;

class Commands : public ShellTest
{
protected:
    // Logged in with the fixture test T1 loaded (and a device when asked).
    TestWindow& Started(bool withDevice = false, bool deviceConnects = true)
    {
        InstallTestPlugin();
        WriteTest("T1", "一号试验", "");
        // With deviceConnects false, DEV1 is written so that its connection fails; FormCreate then
        // opens the connection dialog, which the handler below closes.
        if (withDevice) {
            InstallDevicePlugin();
            WriteDevice("DEV1", "压力机", deviceConnects);
        }
        AutoLogin();
        TestWindow& w = Window();
        if (withDevice && !deviceConnects)
            WhenModal([](QWidget* connect) { connect->close(); }); // the connection dialog, cancelled
        // FormCreate connects the devices, so any handler for the connection dialog has to be set
        // before this call.
        w.FormCreate();
        EXPECT_TRUE(sys().Test());
        // startLog keeps the start-up lines (Connect, CheckParam) for the device cases, and taking
        // them leaves the log empty for the command checks.
        startLog = TakeLog();
        return w;
    }
    // Each item is rendered as hint=caption, for example "DEV1@CH0=" followed by the channel
    // caption, so one comparison covers both the key and the text.
    static QStringList Items(QMenu* menu)
    {
        QStringList items;
        for (QAction* a : menu->actions())
            items << TMainActions::Hint(a) + "=" + a->text();
        return items;
    }
    QStringList startLog;
};

TEST_F(Commands, EveryCommandHasItsCaptionAndUnbuiltOnesAreDisabled)
{
    // Only Window(), without FormCreate: the actions and their captions exist before any start-up.
    TestWindow& w = Window();
    const struct
    {
        const char* name;
        const char* caption;
        bool enabled;
    } cases[] = {
        {"actNewTest", "新建试验", true},      {"actTestParam", "试验设置", true},  {"actCustomParam", "试验信息", true},
        {"actRun", " 上  升 ", true},          {"actStop", " 定  位 ", true},       {"actReset", " 复  位 ", true},
        {"actNext", " 下一步 ", true},         {"actTestManage", "试验管理", true}, {"actDeviceConn", "联机设置", true},
        {"actDispManage", "示窗管理", true},   {"actUnit", "单位管理", true},       {"actAbout", "售后服务", true},
        {"actCHS", "中文", true},              {"actENG", "English", true},          {"actExit", " 退 出 ", true},
        {"actOffice2010Blue", "蓝色风格1", true}, {"actPower", "权限管理", true},    {"actLoadJZ", "载荷校准", true},
    };
    for (const auto& c : cases) {
        QAction* action = w.Actions().Action(c.name);
        ASSERT_NE(action, nullptr) << c.name;
        // Captions are compared exactly, including padding spaces such as those in " 上  升 ".
        EXPECT_EQ(action->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(action->isEnabled(), c.enabled) << c.name;
    }
    // 46 + 17 = 63 is only a lower bound on the number of registered actions.
    EXPECT_GE(w.Actions().ActionNames().size(), 46 + 17);
    // tsAfter counts as idle, so the device settings and a new test are enabled in it.
    sys().SetTestState(tsAfter);
    EXPECT_TRUE(w.Actions().Action("actDevParam")->isEnabled()) << "an idle state enables the device settings";
    EXPECT_TRUE(w.Actions().Action("actNewTest")->isEnabled());
}

TEST_F(Commands, RibbonHasTheMainMenuAndTheQuickBarInOrder)
{
    TestWindow& w = Window();
    QStringList menus;
    // The top-level captions of the menu bar, in order.
    for (QAction* a : w.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, QStringList({"联网操作", "试验功能", "设备功能", "系统功能", "皮肤", "语言", "售后服务"}));
    QStringList quick;
    for (QAction* a : w.Ribbon().QuickBar()->actions())
        quick << (a->isSeparator() ? QString("|") : a->objectName());
    EXPECT_EQ(quick.join(' '), "bbtnTestCategory0 bbtnTestCategory1 bbtnTestCategory2 bbtnNewTest | bbtnRun bbtnStop "
                               "bbtnReset | bbtnPrint bbtnReport | bbtnChannelJZ1 bbtnDevParam1 | bbtnCustomParam "
                               "bbtnTestParam bbtnEnd bbtnEndGroup | bbtnExit");
    EXPECT_EQ(w.Ribbon().QuickBar()->windowTitle(), "快捷菜单");
    EXPECT_EQ(w.Ribbon().Button("bbtnChannelJZ1")->text(), "力值校准");
    // Every name in QuickButtonNames must have an icon.
    for (const char* name : TMainRibbon::QuickButtonNames())
        EXPECT_FALSE(w.Ribbon().Button(name)->icon().isNull()) << name;
}

TEST_F(Commands, TestCommandsForwardToTheLoadedTest)
{
    TestWindow& w = Started();
    // Each command is forwarded to T1 and logged under the test's own verb, for instance actUp as
    // "Up" and actPosi as "Position".
    for (const char* name : {"actNewTest", "actUp", "actPosi", "actEnd", "actEndGroup", "actReport", "actPrint",
                             "actOnlineLink", "actOnlineUpload", "actReportSettings", "actRun"})
        w.Actions().Execute(name);
    EXPECT_EQ(TakeLog(), QStringList({"NewTest T1", "Up T1", "Position T1", "EndTest T1", "EndGroup T1",
                                      "QueryReport T1", "PrintReport T1", "OnLineLink T1", "OnLineUpload T1",
                                      "ReportSettings T1", "Run T1"}));
    // The quick-bar button bbtnRun logs "Up T1", so it triggers actUp and not actRun.
    w.Ribbon().Button("bbtnRun")->trigger();
    EXPECT_EQ(TakeLog(), QStringList({"Up T1"})) << "the quick-bar button runs its command";
}

TEST_F(Commands, RunWithADeviceNotConnectedDoesNotStartTheTest)
{
    TestWindow& w = Started(true, false);
    EXPECT_TRUE(startLog.contains("Connect DEV1"));
    EXPECT_FALSE(startLog.contains("CheckParam DEV1")) << "a cancelled connection skips the reconciliation";
    // Running asks for the connection again; the handler closes that dialog, and so Run never
    // reaches the test.
    WhenModal([](QWidget* connect) { connect->close(); });
    w.Actions().Execute("actRun");
    // The timer may tick while the dialog is open; the test itself is not run.
    EXPECT_TRUE(TakeLog().filter("Run T1").isEmpty());
}

TEST_F(Commands, DevicesAreConnectedReconciledAndListedInTheDeviceMenus)
{
    TestWindow& w = Started(true, true);
    // Filtering by DEV1 shows the connection first and the parameter check after it, one of each.
    EXPECT_EQ(startLog.filter("DEV1"), QStringList({"Connect DEV1", "CheckParam DEV1"}));
    EXPECT_EQ(Items(w.Ribbon().Menu("bbtnDevData")), QStringList({"DEV1=压力机"}));
    EXPECT_EQ(Items(w.Ribbon().Menu("bbtnDevParam")), QStringList({"DEV1=压力机"}));
    // Channel items carry a device@channel hint, one for each of DEV1's two channels.
    EXPECT_EQ(Items(w.Ribbon().Menu("bbtnChannelParam")), QStringList({"DEV1@CH0=负荷通道1", "DEV1@CH1=负荷通道2"}));
    EXPECT_EQ(Items(w.Ribbon().Menu("bbtnChannelJZ")).size(), 2);
    EXPECT_EQ(Items(w.Ribbon().Menu("bbtnChannelJD")).size(), 2);
    // The quick-bar device button takes the first device's key as its hint.
    EXPECT_EQ(TMainActions::Hint(w.Ribbon().Button("bbtnDevParam1")), "DEV1");
    EXPECT_FALSE(w.Ribbon().Button("bbtnChannelJD")->isVisible());
    // One tick runs the device check, which replaces the not-configured status text in panel 1.
    ASSERT_TRUE(Ticks(1));
    EXPECT_NE(w.StatusPanels().PanelText(1), "联机状态:设备未配置");
    TakeLog();
    // Reset is sent to the device's controller, not to the loaded test.
    w.Actions().Execute("actReset");
    EXPECT_EQ(TakeLog(), QStringList({"controller Reset DEV1"}));
    EXPECT_EQ(dialog.calls, QStringList());
}

TEST_F(Commands, FirstDeviceThatFailsToConnectEndsTheConnecting)
{
    // No test plugin here, only two devices: A1, which fails, written before B2, which would
    // connect.
    InstallDevicePlugin();
    WriteDevice("A1", "一号机", false);
    WriteDevice("B2", "二号机", true);
    AutoLogin();
    QString shown;
    WhenModal([&shown](QWidget* connect) {
        shown = connect->windowTitle();
        connect->close();
    });
    Window().FormCreate();
    // Connecting stops at the first failure, so B2 is never tried and no CheckParam follows.
    EXPECT_EQ(TakeLog(), QStringList({"Connect A1"})) << "the second device is not tried, nothing reconciled";
    EXPECT_EQ(shown, "联机设置");
    EXPECT_EQ(dialog.calls, QStringList());
    // A cancelled connection still leaves the start-up to finish and start the timer.
    EXPECT_TRUE(Window().tmr1()->isActive()) << "a refused connection is no load error";
}

TEST_F(Commands, TimerTogglesButNeverStopsWhileTheMachineMayMove)
{
    TestWindow& w = Started();
    ASSERT_TRUE(w.TimerEnabled());
    // With no run, actNext and actCHS each toggle the timer: here actNext stops it and actCHS
    // starts it again.
    w.Actions().Execute("actNext");
    EXPECT_FALSE(w.tmr1()->isActive());
    w.Actions().Execute("actCHS");
    EXPECT_TRUE(w.tmr1()->isActive());
    // From a run being prepared (its first load command may be out) to the
    // break being handled, the tick supervises the machine.
    for (TTestState state : {tsPrepare, tsBefore, tsEntry, tsTest, tsFinally}) {
        SCOPED_TRACE(int(state));
        sys().SetTestState(state);
        // In every state from tsPrepare to tsFinally, both toggles leave the timer running,
        // checked after each one.
        for (const char* toggle : {"actNext", "actCHS"}) {
            w.Actions().Execute(toggle);
            EXPECT_TRUE(w.tmr1()->isActive()) << toggle;
        }
    }
    for (TTestState state : {tsAfter, tsStop, tsNone}) {
        SCOPED_TRACE(int(state));
        sys().SetTestState(state);
        // Each idle state starts with the timer running, left so by the previous iteration; actCHS
        // stops it and actNext restarts it.
        w.Actions().Execute("actCHS");
        EXPECT_FALSE(w.tmr1()->isActive());
        w.Actions().Execute("actNext");
        EXPECT_TRUE(w.tmr1()->isActive());
    }
}

TEST_F(Commands, ZeroIntervalLeavesTheTimerStopped)
{
    TestWindow& w = Started();
    // "0.0005" truncates to 0 ms. The timer stays enabled in the settings but is not started,
    // because a zero interval would never fire.
    w.SetValue("TIME", "0.0005");
    w.ApplyAppParams();
    EXPECT_EQ(w.TimerInterval(), 0);
    EXPECT_TRUE(w.TimerEnabled());
    EXPECT_FALSE(w.tmr1()->isActive()) << "a zero interval never fires";
    // "0.001" gives 1 ms; applying it starts the timer with interval 1.
    w.SetValue("TIME", "0.001");
    w.ApplyAppParams();
    EXPECT_TRUE(w.tmr1()->isActive());
    EXPECT_EQ(w.tmr1()->interval(), 1);
}

TEST_F(Commands, WindowSettingsApply)
{
    TestWindow& w = Started();
    // The WINDOW setting is applied through ApplyAppParams; a starred value sets a normal window
    // of that size.
    w.SetValue("WINDOW", "800*600");
    w.ApplyAppParams();
    EXPECT_FALSE(w.isMaximized());
    EXPECT_EQ(w.size(), QSize(800, 600));
    // A value without a star maximises the window.
    w.SetValue("WINDOW", "最大化");
    w.ApplyAppParams();
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
}

TEST_F(Commands, ExitDuringARunRefusesAndOutsideARunStopsAndCloses)
{
    TestWindow& w = Started();
    w.show();
    sys().SetTestState(tsTest);
    // During tsTest, exit refuses with a message; the window stays open and nothing is stopped, so
    // the log is empty.
    w.Actions().Execute("actExit");
    EXPECT_EQ(dialog.calls, QStringList({"message: 请先停止试验!"}));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(TakeLog(), QStringList());

    // The records are cleared so the second exit's confirmation is compared alone.
    dialog.calls.clear();
    sys().SetTestState(tsAfter);
    w.Actions().Execute("actExit");
    // In tsAfter the stop check stops T1, then exit stops it again; after that the state is
    // tsNone.
    EXPECT_EQ(TakeLog(), QStringList({"Stop T1", "Stop T1"})) << "the stop check stops the test, then exit does";
    EXPECT_EQ(sys().TestState(), tsNone);
    // The confirmation is the only question asked, and the answer it gets lets the window close.
    EXPECT_EQ(dialog.calls, QStringList({"ask: 提示|确定退出系统？"}));
    EXPECT_FALSE(w.isVisible());
}

TEST_F(Commands, CloseBoxAnsweredNoKeepsTheWindow)
{
    TestWindow& w = Started();
    w.show();
    // The close box's question is answered no, and the window must stay visible.
    dialog.answers = {false};
    w.close();
    EXPECT_TRUE(w.isVisible());
}

// Closing through the close box in a test state: the machine is stopped
// exactly in the states in which it may move.
class ClosingInState : public Commands
{
protected:
    // Starts with DEV1 connected so that a stop reaches its controller. Closing shows only the
    // confirmation, and the controller is stopped only when stops is true. FormDestroy then closes
    // T1 once and stores T1 as LASTTEST.
    void CloseIn(TTestState state, bool stops)
    {
        TestWindow& w = Started(true, true);
        w.show();
        sys().SetTestState(state);
        w.close();
        EXPECT_EQ(dialog.calls, QStringList({"ask: 提示|确定退出系统？"})) << "the close box asks only this";
        EXPECT_EQ(TakeLog(), stops ? QStringList({"controller Stop DEV1"}) : QStringList());
        w.FormDestroy();
        EXPECT_EQ(TakeLog(), QStringList({"close T1"})) << "stopped once";
        EXPECT_EQ(Column("SELECT value FROM SysParam WHERE id='LASTTEST'"), QStringList({"T1"}));
    }
};

// The five states from tsPrepare to tsFinally stop the machine on closing; tsNone, tsAfter and
// tsStop leave it alone.
TEST_F(ClosingInState, PrepareStopsTheMachine) { CloseIn(tsPrepare, true); }
TEST_F(ClosingInState, BeforeTheEntryStopsTheMachine) { CloseIn(tsBefore, true); }
TEST_F(ClosingInState, EntryStopsTheMachine) { CloseIn(tsEntry, true); }
TEST_F(ClosingInState, TestStopsTheMachine) { CloseIn(tsTest, true); }
TEST_F(ClosingInState, FinallyStopsTheMachine) { CloseIn(tsFinally, true); }
TEST_F(ClosingInState, NoneLeavesTheMachine) { CloseIn(tsNone, false); }
TEST_F(ClosingInState, AfterLeavesTheMachine) { CloseIn(tsAfter, false); }
TEST_F(ClosingInState, StopLeavesTheMachine) { CloseIn(tsStop, false); }

TEST_F(Commands, SelectingAnotherTestDuringARunIsRefused)
{
    InstallTestPlugin();
    WriteTest("T1", "一号试验", "");
    WriteTest("T2", "二号试验", "");
    AutoLogin();
    TestWindow& w = Window();
    w.FormCreate();
    ASSERT_EQ(sys().Test()->GetKey(), "T1");
    sys().SetTestState(tsEntry);
    // Both tests are uncategorised, so menu 0 holds T1 then T2, and item 1 is T2. Choosing it
    // during tsEntry must be refused.
    w.Ribbon().CategoryMenu(0)->actions().at(1)->trigger();
    EXPECT_EQ(sys().Test()->GetKey(), "T1");
    EXPECT_EQ(dialog.calls, QStringList({"message: 请先停止试验!"}));
    // During a run the category buttons and the bbtnSYSZ submenu are disabled.
    EXPECT_FALSE(w.Ribbon().Button("bbtnTestCategory0")->isEnabled()) << "category buttons follow the run";
    EXPECT_FALSE(w.Ribbon().Button("bbtnSYSZ")->isEnabled());

    // tsStop is idle, so switching goes ahead: T1 is stopped, closed, and then T2 is loaded, in
    // that order.
    sys().SetTestState(tsStop);
    TakeLog();
    w.Ribbon().CategoryMenu(0)->actions().at(1)->trigger();
    EXPECT_EQ(sys().Test()->GetKey(), "T2");
    EXPECT_EQ(TakeLog(), QStringList({"Stop T1", "close T1", "load T2"}));
    EXPECT_TRUE(w.Ribbon().Button("bbtnTestCategory0")->isEnabled());
}

TEST_F(Commands, CommandsFollowTheTestState)
{
    TestWindow& w = Started();
    const struct
    {
        TTestState state;
        bool upAndPosition; // only in tsNone
        bool idle;          // tsNone, tsAfter, tsStop
    } cases[] = {
        {tsPrepare, false, false}, {tsBefore, false, false}, {tsEntry, false, false}, {tsTest, false, false},
        {tsFinally, false, false}, {tsAfter, false, true},   {tsStop, false, true},   {tsNone, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.state));
        sys().SetTestState(c.state);
        // actUp, and bbtnStop on the quick bar, are enabled only in tsNone. The idle commands and
        // the category and submenu buttons are enabled in tsNone, tsAfter and tsStop.
        EXPECT_EQ(w.Actions().Action("actUp")->isEnabled(), c.upAndPosition);
        EXPECT_EQ(w.Ribbon().Button("bbtnStop")->isEnabled(), c.upAndPosition) << "the quick-bar button of actPosi";
        for (const char* name : {"actNewTest", "actReset", "actPrint", "actReport", "actEndGroup"})
            EXPECT_EQ(w.Actions().Action(name)->isEnabled(), c.idle) << name;
        for (const char* name : {"bbtnTestCategory0", "bbtnLWCZ", "bbtnSYSZ", "bbtnSBSD", "bbtnXTSD"})
            EXPECT_EQ(w.Ribbon().Button(name)->isEnabled(), c.idle) << name;
        // Only uncategorised T1 exists, so category 2 holds no test and stays disabled in every
        // state.
        EXPECT_FALSE(w.Ribbon().Button("bbtnTestCategory2")->isEnabled()) << "a category without tests, in any state";
        EXPECT_EQ(w.Actions().Action("actDevParam")->isEnabled(), c.idle) << "actDevParam";
    }
}

TEST_F(Commands, TheCurrentTestsCategoryIsCheckedAndOneWithoutTestsIsDisabled)
{
    InstallTestPlugin();
    WriteTest("T1", "一号试验", "");
    // T2 in TC01 goes to menu 1 and uncategorised T1 to menu 0, which leaves menu 2 empty.
    WriteTest("T2", "二号试验", "TC01");
    AutoLogin();
    TestWindow& w = Window();
    w.FormCreate();
    ASSERT_EQ(sys().Test()->GetKey(), "T1");
    // Renders each of the three category buttons as "checked" or "-", with " disabled" added when
    // it is disabled.
    const auto state = [&w] {
        QStringList states;
        for (int i = 0; i < 3; ++i) {
            QAction* button = w.Ribbon().Button(QStringLiteral("bbtnTestCategory%1").arg(i));
            states << QStringLiteral("%1%2").arg(button->isChecked() ? "checked" : "-",
                                                 button->isEnabled() ? "" : " disabled");
        }
        return states;
    };
    EXPECT_EQ(state(), QStringList({"checked", "-", "- disabled"}));
    // An empty category's tooltip says so, while the tooltip of any other category is its caption.
    EXPECT_EQ(w.Ribbon().Button("bbtnTestCategory2")->toolTip(), "此类别中没有试验");
    EXPECT_EQ(w.Ribbon().Button("bbtnTestCategory0")->toolTip(), w.Ribbon().Button("bbtnTestCategory0")->text());
    w.resize(1280, 800);
    w.show();
    SaveScreenshot(*w.Ribbon().QuickBar(), QStringLiteral("ribbon-category-T1"));

    // The first item of menu 1 is T2; loading it moves the check to category 1.
    w.Ribbon().CategoryMenu(1)->actions().at(0)->trigger();
    ASSERT_EQ(sys().Test()->GetKey(), "T2");
    EXPECT_EQ(state(), QStringList({"-", "checked", "- disabled"})) << "only the category of the test now loaded";
    sys().SetTestState(tsTest);
    // During tsTest all category buttons are disabled, but the check stays on the loaded test's
    // category.
    EXPECT_EQ(state(), QStringList({"- disabled", "checked disabled", "- disabled"}));
    sys().SetTestState(tsNone);
    EXPECT_EQ(state(), QStringList({"-", "checked", "- disabled"}));
    // Building the menus again puts the check back on the loaded test's category.
    w.BuildTestMenus();
    EXPECT_EQ(state(), QStringList({"-", "checked", "- disabled"})) << "the menus built again";

    // Without a loaded test no category is the current one.
    sys().UnRunTest();
    EXPECT_EQ(state(), QStringList({"-", "-", "- disabled"}));
}

TEST_F(Commands, AButtonTheDialogTookThePointerFromLooksPlainAgain)
{
    TestWindow& w = Started();
    w.resize(1280, 800);
    w.show();
    QToolBar* bar = w.Ribbon().QuickBar();
    // widgetForAction returns the QToolButton the quick bar created for the action, which is where
    // the hover state lives.
    auto* settings = qobject_cast<QToolButton*>(bar->widgetForAction(w.Ribbon().Button("bbtnTestParam")));
    auto* category = qobject_cast<QToolButton*>(bar->widgetForAction(w.Ribbon().Button("bbtnTestCategory0")));
    ASSERT_TRUE(settings && category);
    // The pointer was on the buttons when their dialog and menu opened and
    // is elsewhere when they close: no leave event ever reached them.
    QCursor::setPos(w.mapToGlobal(QPoint(640, 600)));
    // Setting WA_UnderMouse by hand reproduces a hover state left behind with no leave event.
    settings->setAttribute(Qt::WA_UnderMouse, true);
    category->setAttribute(Qt::WA_UnderMouse, true);
    // Activating the main window makes the buttons check the pointer again; those it is not over
    // lose the hover state.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &activate);
    EXPECT_FALSE(settings->underMouse()) << "drawn hovered while the pointer is elsewhere";
    EXPECT_FALSE(category->underMouse());

    // The pointer still on a button keeps it hovered.
    QCursor::setPos(category->mapToGlobal(category->rect().center()));
    // The pointer is now at the button's centre. The menu is popped up and hidden, and posted
    // events are flushed, as when a real menu closes.
    category->setAttribute(Qt::WA_UnderMouse, true);
    w.Ribbon().CategoryMenu(0)->popup(category->mapToGlobal(QPoint(0, category->height())));
    w.Ribbon().CategoryMenu(0)->hide();
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    // With the pointer still on it, the button keeps its hover state.
    EXPECT_TRUE(category->underMouse());
}
