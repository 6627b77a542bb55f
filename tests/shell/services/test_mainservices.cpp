// The main window's services to the plug-ins: status panels, the process
// log, wait windows, events, the online service's answers without a module,
// the report service.
#include "tests/support/EventCounter.h"
#include "tests/support/ShellFixture.h"

#include "package/report/PrintData.h"
#include "shell/report/TfrmPrintSettings.h"
#include "shell/services/StatusPanels.h"
#include "shell/services/TfrmProgress.h"
#include "shell/services/TfrmShowState.h"
#include "shell/services/WaitForms.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QThread>
#include <QTimer>

using namespace shelltest;

namespace {

const QColor kMaroon(0x80, 0x00, 0x00);

struct TStatusCase
{
    const char* name;
    int panel;
    const char* text;
    bool bold;
    const char* shown;  // the panel's text afterwards (nullptr: the panel is out of range)
    bool logged;        // two lines added to the process log
};

} // namespace

class MainServices : public ShellTest
{
};

TEST_F(MainServices, StatusPanelsFollowTheirRules)
{
    TestWindow& w = Window();
    const TStatusCase steps[] = {
        {"panel 0 takes the text itself", 0, "admin", false, "admin", false},
        {"panel 1 shows its caption first, bold maroon", 1, "OK", true, "联机状态:OK", false},
        {"same text, not bold: regular font, text kept", 1, "OK", false, "联机状态:OK", false},
        {"panel 4 caption", 4, "35", false, "当前开度:35", false},
        {"panel 5 logs a new text", 5, "加载中", false, "加载中", true},
        {"panel 5 same text again: no log", 5, "加载中", false, "加载中", false},
        {"panel 5 new text", 5, "Break", false, "Break", true},
        {"panel 5 differs only in letter case: kept, no log", 5, "BREAK", false, "Break", false},
        {"panel 6 is ignored", 6, "x", true, nullptr, false},
        {"panel -1 is ignored", -1, "x", true, nullptr, false},
    };
    for (const TStatusCase& step : steps) {
        SCOPED_TRACE(step.name);
        const QStringList before = w.ProcessWindow()->Lines();
        w.ShowStatus(step.panel, QString::fromUtf8(step.text), step.bold);
        const QStringList after = w.ProcessWindow()->Lines();
        if (step.shown) {
            QLabel* label = w.StatusPanels().Panel(step.panel);
            EXPECT_EQ(label->text(), QString::fromUtf8(step.shown));
            EXPECT_EQ(label->font().bold(), step.bold);
            EXPECT_EQ(label->palette().color(QPalette::WindowText) == kMaroon, step.bold);
        }
        if (step.logged) {
            ASSERT_EQ(after.size(), before.size() + 2);
            EXPECT_TRUE(after[before.size()].endsWith(':')) << qPrintable(after[before.size()]);
            EXPECT_EQ(after.last(), QString::fromUtf8(step.text));
        } else {
            EXPECT_EQ(after, before);
        }
    }
    for (int i = 2; i < 4; ++i)
        EXPECT_FALSE(w.StatusPanels().PanelBold(i)) << "untouched panels stay regular";
}

TEST_F(MainServices, NewPanelTextsLayOutNothingUnlessAPanelNeedsMoreRoom)
{
    TestWindow& w = Window();
    w.showNormal();
    w.resize(1280, 800);
    // Showing and resizing the window lays it out over a few turns of the event loop.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    // Layout requests reaching the status bar or the main window.
    EventCounter requests(QEvent::LayoutRequest);
    w.installEventFilter(&requests);
    w.StatusPanels().installEventFilter(&requests);
    QLabel* force = w.StatusPanels().Panel(3);
    const QRect place = force->geometry();
    // The force, the valve and the process line change on every tick of a run.
    QList<int> counts; // after each tick
    for (int tick = 0; tick < 5; ++tick) {
        w.ShowStatus(3, QString::number(12000 + tick * 111), false);
        w.ShowStatus(4, QString::number(30 + tick), false);
        w.ShowStatus(5, QStringLiteral("加载中 %1 kN").arg(100 + tick * 7), false);
        QCoreApplication::processEvents();
        counts.append(requests.count);
    }
    EXPECT_EQ(counts, QList<int>(5, 0));
    EXPECT_EQ(force->geometry(), place);

    // A text longer than its panel's room widens the panel: it is never cut.
    QLabel* state = w.StatusPanels().Panel(2);
    w.ShowStatus(2, QStringLiteral("手动控制 位移保持 速度闭环 等待"), false);
    for (int turn = 0; turn < 20 && state->width() < state->sizeHint().width(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_GE(state->width(), state->sizeHint().width());
    EXPECT_GT(requests.count, 0);
}

// The panels draw their texts their own way; they look as labels look.
TEST_F(MainServices, StatusPanelsLookAsLabelsWithTheirTextsLook)
{
    TestWindow& w = Window();
    w.showNormal();
    w.resize(1280, 800);
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    const struct
    {
        int panel;
        const char* text;
        bool bold;
    } steps[] = {{3, "12000", false}, {3, "12345", false}, {3, "-7", false},     {4, "2250", false},
                 {1, "脱机12s", true}, {1, "联机", false},   {2, "自动加载", false}, {3, "", false},
                 {0, "admin", false},  {5, "试验加载中", false}};
    for (const auto& step : steps) {
        w.ShowStatus(step.panel, QString::fromUtf8(step.text), step.bold);
        QLabel* panel = w.StatusPanels().Panel(step.panel);
        QLabel label(panel->text(), panel->parentWidget());
        label.setFont(panel->font());
        label.setPalette(panel->palette());
        label.setAutoFillBackground(true);
        label.setAlignment(panel->alignment());
        label.setFrameStyle(panel->frameStyle());
        label.setMargin(panel->margin());
        label.resize(panel->size());
        const QImage shown = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage expected = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(shown == expected) << step.panel << " " << step.text;
    }
}

TEST_F(MainServices, ProcessLogIsClearedWhenARunStarts)
{
    TestWindow& w = Window();
    AutoLogin();
    w.FormCreate();
    w.ShowStatus(5, "old", false);
    ASSERT_EQ(w.ProcessWindow()->Lines().size(), 2);
    sys().SetTestState(tsPrepare);
    EXPECT_EQ(w.ProcessWindow()->Lines().size(), 2) << "only tsNone to tsBefore starts a run";
    sys().SetTestState(tsNone);
    sys().SetTestState(tsBefore);
    EXPECT_EQ(w.ProcessWindow()->Lines(), QStringList());
    sys().SetTestState(tsNone);
}

TEST_F(MainServices, TwoWaitWindowsStepIndependently)
{
    TestWindow& w = Window();
    const quint32 first = w.ShowWait("读取参数", 10);
    const quint32 second = w.ShowWait("初始化", 3);
    ASSERT_NE(first, second);
    w.StepWait(first, "参数1");
    w.StepWait(first, "");
    w.SetWaitText(second, "第二步");
    TfrmProgress* one = w.WaitForms().Form(first);
    TfrmProgress* two = w.WaitForms().Form(second);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->Position(), 2);
    EXPECT_EQ(one->Text(), "参数1") << "an empty text leaves the label";
    EXPECT_EQ(one->Max(), 10);
    EXPECT_EQ(two->Position(), 0);
    EXPECT_EQ(two->Text(), "第二步");
    EXPECT_TRUE(one->isVisible() && two->isVisible());

    w.CloseWait(first);
    EXPECT_EQ(w.WaitForms().Form(first), nullptr);
    EXPECT_EQ(w.WaitForms().Form(second), two) << "closing one leaves the other";
    w.StepWait(first, "gone");
    w.CloseWait(first);
    w.SetWaitText(12345, "unknown");
    EXPECT_EQ(w.WaitForms().Count(), 1) << "unknown ids do nothing";
}

// A long controller sequence shows its progress in a wait window between
// its command exchanges: showing, stepping and closing it fires no timer, so
// no tick (and no poll of a device) runs in the middle of one.
TEST_F(MainServices, AWaitWindowRunsNoTimerWhileItShowsProgress)
{
    TestWindow& w = Window();
    int fired = 0;
    QTimer due;
    QObject::connect(&due, &QTimer::timeout, [&fired] { ++fired; });
    due.start(0);
    const quint32 id = w.ShowWait("读取参数", 3);
    for (int i = 0; i < 3; ++i) {
        QThread::msleep(5);
        w.StepWait(id, "参数");
        w.SetWaitText(id, "参数核对");
    }
    w.CloseWait(id);
    EXPECT_EQ(fired, 0);
}

// The same with the main window's own timer and event loop: a command of
// the operator (run from the event loop, as a click's) shows a wait window
// while the tick is due, as a run started soon after a stop does. Showing
// it processes the window system's events, yet no tick runs (neither the
// loaded test's step nor the timer listeners) before the command returned.
TEST_F(MainServices, AWaitWindowShownWhileTheTickIsDueRunsNoTickBeforeItsCallerReturns)
{
    InstallTestPlugin();
    WriteTest("T1", "一号试验", "");
    AutoLogin();
    SetTick("0.01");
    TestWindow& w = Window();
    w.FormCreate();
    ASSERT_TRUE(w.tmr1()->isActive());
    const int interval = w.tmr1()->interval();
    ASSERT_GT(interval, 0);

    bool done = false;
    QStringList duringTheWait{"the command did not run"};
    QTimer::singleShot(0, &w, [&] {
        TakeLog();
        QThread::msleep(unsigned(3 * interval)); // the tick is due
        const quint32 id = w.ShowWait("系统复位中...", 3);
        for (int i = 0; i < 3; ++i) {
            QThread::msleep(unsigned(interval));
            w.StepWait(id, "系统复位中...");
        }
        w.SetWaitText(id, "初始化参数");
        duringTheWait = TakeLog();
        w.CloseWait(id);
        done = true;
    });
    ASSERT_TRUE(TicksUntil([&done] { return done; }, 10000));
    EXPECT_EQ(duringTheWait, QStringList()) << "a tick ran while the wait window was up";
    TakeLog();
    ASSERT_TRUE(Ticks(1));
    EXPECT_TRUE(TakeLog().value(0).startsWith("Execute")) << "the ticks go on once the command returned";
}

TEST_F(MainServices, EventsAndReservedOperations)
{
    TestWindow& w = Window();
    EXPECT_NE(w.GetEvent(2), nullptr);
    EXPECT_NE(w.GetEvent(3), nullptr);
    EXPECT_NE(w.GetEvent(2), w.GetEvent(3));
    EXPECT_EQ(w.GetEvent(1), nullptr);
    EXPECT_EQ(w.GetEvent(4), nullptr);
    ISysForm& form = w;
    EXPECT_EQ(form.Reserved1() + form.Reserved2() + form.Reserved3(), 0);
}

TEST_F(MainServices, OnlineServiceWithoutModuleNeverReportsSuccess)
{
    TestWindow& w = Window();
    EXPECT_FALSE(w.SelectOnLine(""));
    QStringList groups;
    bool flag = false;
    EXPECT_EQ(w.GetZHList(groups, flag), 0);
    QStringList fields;
    EXPECT_EQ(w.DownloadParam(etOnGroup, fields), 0);
    QString error;
    w.UpLoadParam(etOnGroup, {"1"}, false, error);
    EXPECT_EQ(error, "没有加载在线模块!");

    EXPECT_TRUE(w.SelectOnLine("Missing")) << "a configuration without module file is selected, with no module";
    error.clear();
    w.UpLoadParam(etOnGroup, {"1"}, false, error);
    EXPECT_EQ(error, "没有加载在线模块!");
}

TEST_F(MainServices, OnlineListHoldsOnlyConfigurations)
{
    QDir(m_dir.path()).mkpath("online");
    WriteDefinition("online/Other.xml", "TEST", "X", "无关", "");
    {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("ONLINE");
        root.append_attribute("key").set_value("Lab");
        root.append_attribute("chs").set_value("实验室平台");
        pugi::xml_node child = root.append_child("ITEM");
        child.append_attribute("key").set_value("URL");
        child.append_attribute("chs").set_value("地址");
        ASSERT_TRUE(SaveXMLFile(doc, Path("online/Lab.xml")));
    }
    TestWindow& w = Window();
    QStringList list;
    EXPECT_TRUE(w.GetOnLineList(list));
    EXPECT_EQ(list, QStringList({"Lab=实验室平台"}));
    QStringList params;
    EXPECT_TRUE(w.GetOnLineParams("Lab", params));
    EXPECT_EQ(params, QStringList({"URL=地址"}));
    EXPECT_FALSE(w.GetOnLineParams("None", params));
    EXPECT_FALSE(w.GetOnLineParams("../App", params)) << "a name never leaves the online folder";
}

TEST_F(MainServices, ReportsGoThroughThePrintWindowWhichIsNeverShown)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("test/prt"));
    TestWindow& w = Window();
    int dialogs = 0;
    w.PrintSettings().SetModalRunner([&dialogs](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    w.show();
    EXPECT_FALSE(w.PrintSettings().isVisible());
    EXPECT_EQ(w.PrintSettings().parentWidget(), &w) << "its dialogs sit on the main window";

    auto job = std::make_shared<TPrintData>();
    job->ReportFile = Path("test/prt/LUMO1.fr3");
    IPrintReport& reports = w;
    EXPECT_FALSE(reports.Print(job)) << "the print dialog was cancelled";
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(QFile::exists(job->ReportFile)) << "a missing template comes into being";
    EXPECT_EQ(w.PrintSettings().CurrentJob(), job.get());
}
