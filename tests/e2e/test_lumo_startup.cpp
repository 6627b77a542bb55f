// The main program's start-up with the device plug-in and the elastic-modulus
// test plug-in on a copy of the program folder, the default device pointed at
// vek-sim: the default test is selected, opens its databases from the
// templates and binds to the default device's channels, and its commands
// reach the controller.
#include "tests/support/E2EProgram.h"

#include "tests/support/ModalDriver.h"
#include "tests/support/Screenshot.h"

#include "shell/app/MainActions.h"
#include "shell/display/TfrmDispFrame.h"
#include "shell/display/TfrmUIDisplay.h"
#include "shell/screen/TfrmUILayoutShow.h"
#include "shell/services/StatusPanels.h"

#include "package/files/PackedXml.h"
#include "package/files/XmlAttribute.h"
#include "package/intf/ManagerIntf.h"

#include <QLabel>

#include <csignal>

using namespace e2etest;
using namespace shelltest;

namespace {

class LumoStartUp : public E2EProgram
{
protected:
    void SetUp() override { SetUpWith({"--failure-load", "250000"}); }
    void SetUpWith(const QStringList& simOptions)
    {
        SetUpProgram({"device/Vek.so", "UDPDLL.so", "test/Lumo.so", "test/xml/LUMO01.xml", "test/index/Lumo.mdb",
                      "test/data/Lumo.mdb"},
                     simOptions);
    }
};

// The controller goes away while its parameters are reconciled: the reading
// fails, the reconciliation window opens, and the simulator is killed while
// it is open. Once the reconciliation is over, the loaded test's tick must
// show the silence as a lost link within the lost-contact time (6 s) and a
// second, and never "联机".
class ControllerGoneInTheReconciliation : public LumoStartUp
{
protected:
    static constexpr int kLostContactMs = 6000;  // DS15 of E2EProgram's device

    void SetUp() override {}
    // The reconciliation window's operator: kills the simulator, then cancels.
    ModalDriver KillerOfTheController()
    {
        return ModalDriver([this](QDialog&) { Signal(SIGKILL); });
    }
    void ExpectLostWithinTheLostContactTime()
    {
        QStringList panel1;
        const bool lost = TicksUntil(
            [&panel1] { return !panel1.isEmpty() && panel1.last() == U("联机状态:保护255"); },
            kLostContactMs + 1000, kAnyTicks, [&panel1, this] {
                const QString text = Window().StatusPanels().PanelText(1);
                if (panel1.isEmpty() || panel1.last() != text)
                    panel1 << text;
            });
        EXPECT_TRUE(lost) << qPrintable(panel1.join(" | "));
        EXPECT_FALSE(panel1.contains(U("联机状态:联机"))) << qPrintable(panel1.join(" | "));
        EXPECT_EQ(sys().DeviceManager()->GetDevice(0)->GetConnect()->GetErrorCode(), 255);
    }
};

// A value of the test definition that is no number names its file, its
// group and its key, and is reported once: "KS" when the test is chosen,
// "TP30" when a block is started.
TEST_F(LumoStartUp, AValueThatIsNoNumberIsNamedWithItsFileAndKeyOnce)
{
    const QString file = Path("test/xml/LUMO01.xml");
    pugi::xml_document test;
    ASSERT_TRUE(LoadXMLFile(test, file));
    Set(Item(test.document_element(), "PARAM", "KS"), "abc");
    ASSERT_TRUE(SaveXMLFile(test, file));
    Window().FormCreate();
    EXPECT_EQ(dialog.calls, QStringList{"error: " + sys().Test()->GetFileName() + ": PARAM/KS: 'abc' is not a valid integer value"});
    EXPECT_TRUE(sys().Test()->GetFileName().endsWith("/test/xml/LUMO01.xml")) << qPrintable(sys().Test()->GetFileName());
}

TEST_F(LumoStartUp, ARunParameterThatIsMissingIsNamedWhenABlockStarts)
{
    const QString file = Path("test/xml/LUMO01.xml");
    pugi::xml_document test;
    ASSERT_TRUE(LoadXMLFile(test, file));
    pugi::xml_node tp30 = test.document_element().child("TESTPARAMLIST").first_child().find_child_by_attribute("key", "TP30");
    ASSERT_TRUE(tp30);
    tp30.parent().remove_child(tp30);
    ASSERT_TRUE(SaveXMLFile(test, file));
    TestWindow& w = Window();
    w.FormCreate();
    ASSERT_EQ(dialog.calls, QStringList()) << "nothing reported";
    w.Actions().Execute("actRun");
    EXPECT_EQ(dialog.calls,
              QStringList{"error: " + sys().Test()->GetFileName() + ": TESTPARAMLIST/TP30: '' is not a valid floating point value"});
    EXPECT_EQ(sys().TestState(), tsNone) << "no block started";
}

TEST_F(LumoStartUp, TheDefaultTestBindsToTheDefaultDevice)
{
    Window().FormCreate();
    EXPECT_EQ(dialog.calls, QStringList()) << "nothing reported";
    ITest* test = sys().Test();
    ASSERT_NE(test, nullptr) << "the start-up selects the default test";
    EXPECT_EQ(test->GetKey(), "LUMO01");
    EXPECT_TRUE(QFile::exists(Path("index/LUMO01.mdb"))) << "made from the plug-in's template";
    EXPECT_TRUE(QFile::exists(Path("data/LUMO01.mdb")));
    for (const char* key : {"LUMO01.ECTIME", "LUMO01.ECSTRENGTH"})
        EXPECT_GE(sys().ChannelManager()->IndexOf(QString::fromLatin1(key)), 0) << key;
    EXPECT_GE(sys().ControlChannelManager()->IndexOf(QStringLiteral("LUMO01.ECCSTRENGTH")), 0);

    // Bound to the device's force channel: its controller takes the commands.
    EXPECT_TRUE(test->SendProtect(QString()));
    EXPECT_TRUE(test->Up());
    EXPECT_TRUE(test->Stop());
    EXPECT_EQ(sys().TestState(), tsNone);
    EXPECT_EQ(dialog.calls, QStringList()) << "nothing reported";
}

TEST_F(LumoStartUp, TheDefaultTestsScreenIsBuiltFromItsPackedLayout)
{
    TestWindow& w = Window();
    w.grpMain()->resize(1280, 800);
    w.FormCreate();
    ASSERT_EQ(dialog.calls, QStringList()) << "nothing reported";
    TfrmUILayoutShow* screen = w.TestScreen();
    ASSERT_NE(screen, nullptr) << "selecting the default test builds its screen";

    // Every panel slot of the packed layout holds the window the manager
    // made for its refkey (relative ones completed with the test key), in
    // document order; a refkey whose owner answers no window leaves its slot empty.
    pugi::xml_document definition;
    ASSERT_TRUE(LoadXMLFile(definition, Path("test/xml/LUMO01.xml")));
    const pugi::xml_node layout = FindNodeByAttr(FindNodeByPath(definition.document_element(), "LAYOUT"), "key", "");
    ASSERT_TRUE(layout);
    QStringList panelSlots;
    for (pugi::xml_node slot : layout.children()) {
        const QString refkey = XmlText(slot.attribute("refkey").value());
        if (refkey.isEmpty())
            continue;
        panelSlots << XmlText(slot.attribute("key").value());
        EXPECT_GE(sys().UIManager()->IndexOf(refkey.startsWith('.') ? "LUMO01" + refkey : refkey), 0) << qPrintable(refkey);
    }
    EXPECT_EQ(panelSlots, QStringList({"TL1", "LT0", "C"}));
    auto* displays = dynamic_cast<TfrmUIDisplayH*>(screen->SlotWidget("TL1"));
    ASSERT_NE(displays, nullptr) << "the value displays across the top";
    QWidget* chart = screen->SlotWidget("C");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->objectName(), "frmUIChart") << "the load curve in the centre";
    std::vector<QWidget*> expected = {displays, chart};
    if (QWidget* runPanel = screen->SlotWidget("LT0")) {
        EXPECT_EQ(runPanel->property("hint").toString(), "LT0");
        expected.insert(expected.begin() + 1, runPanel);
    }
    std::vector<QWidget*> made;
    for (IUI* ui : screen->UIs())
        made.push_back(ui->GetControl());
    EXPECT_EQ(made, expected) << "one window per panel slot, made in the layout's order";

    // The displays of the definition: force, stress, loading speed, time.
    ASSERT_EQ(displays->ItemCount(), 4);
    w.show();
    w.tmr1()->stop();
    for (int i = 0; i < displays->ItemCount(); ++i)
        displays->Frame(i)->OnTime(nullptr);
    QStringList titles;
    QStringList units;
    for (int i = 0; i < displays->ItemCount(); ++i) {
        titles << displays->Frame(i)->pnlType()->text();
        units << displays->Frame(i)->txtUnit()->text();
    }
    EXPECT_EQ(units, QStringList({"kN", "MPa", "kN/s", "s"})) << qPrintable(titles.join(','));
    w.resize(1280, 800);
    QCoreApplication::processEvents();
    SaveScreenshot(w, "modulus-main-window");
}

// At start-up: the controller answers no parameter read.
TEST_F(ControllerGoneInTheReconciliation, AtStartUpItReadsAsLost)
{
    ASSERT_NO_FATAL_FAILURE(SetUpWith({"--drop-reply-first", "1000000"}));
    ModalDriver windows = KillerOfTheController();
    Window().FormCreate();
    EXPECT_EQ(windows.titles, QStringList({"参数核对"}));
    EXPECT_TRUE(dialog.calls.contains(U("message: 读取参数失败:GetMaxValve"))) << qPrintable(dialog.calls.join('\n'));
    ASSERT_NE(sys().Test(), nullptr) << "its tick shows the device's status";
    ExpectLostWithinTheLostContactTime();
}

// At a reconnection: the controller pauses right after the link opened,
// so that the upload is not even stopped for the reconciliation.
TEST_F(ControllerGoneInTheReconciliation, WhenTheUploadCouldNotBeStoppedItReadsAsLost)
{
    ASSERT_NO_FATAL_FAILURE(SetUpWith({}));
    Start();
    ASSERT_TRUE(TickUntil([this] { return Window().StatusPanels().PanelText(1) == U("联机状态:联机"); }, 10000));
    IDeviceConnect* link = sys().DeviceManager()->GetDevice(0)->GetConnect();
    ASSERT_TRUE(link->Connect(QString(), 0, QString()));
    Signal(SIGSTOP);
    ModalDriver windows = KillerOfTheController();
    EXPECT_FALSE(link->CheckParam());
    EXPECT_EQ(windows.titles, QStringList({"参数核对"}));
    ExpectLostWithinTheLostContactTime();
}

} // namespace
