// The main program supervising the loading machine on vek-sim (its console
// shows what the host sent) through UDPDLL.so: closing while a run waits for
// its entry force stops the machine, the tick goes on under a question asked
// inside a tick, and a test unloaded after a block uses nothing that was
// freed before it (the sanitizer build checks).
#include "tests/support/E2EProgram.h"

#include "shell/app/MainActions.h"
#include "shell/app/MainRibbon.h"
#include "shell/display/TfrmDispFrame.h"
#include "shell/display/TfrmUIDisplay.h"
#include "shell/screen/TfrmUILayoutShow.h"
#include "shell/services/StatusPanels.h"
#include "package/startup/OnTimeManager.h"

#include <QEventLoop>
#include <QMenu>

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
    // The strength test at 5 MPa/s (112.5 kN/s over the 150 mm cube) to the break.
    void WriteStrengthTest()
    {
        pugi::xml_document test;
        ASSERT_TRUE(LoadXMLFile(test, Path("test/xml/KELT01.xml")));
        pugi::xml_node root = test.document_element();
        Set(Item(root, "PARAM", "ZH"), "K001");
        Set(Item(root, "PARAM", "SD"), "5");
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
        Window().tmr1Timer();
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
