// A calibration started from the main window's device menu on a copy of the
// program folder, the default device pointed at vek-sim through UDPDLL.so:
// the screen is built from the device definition's layout for the chosen
// channel, its panels come from the run and the display manager, the load
// curve rises in it while the machine loads, and the tick goes on under the
// calibration-table correction opened when the last point is captured.
#include "tests/support/E2EProgram.h"
#include "tests/support/DeviceTables.h"
#include "tests/support/ModalOperator.h"

#include "tests/support/Screenshot.h"

#include "shell/app/MainActions.h"
#include "shell/display/TfrmDispFrame.h"
#include "shell/display/TfrmUIDisplay.h"
#include "shell/screen/TfrmUILayoutShow.h"
#include "shell/services/StatusPanels.h"

#include "package/files/PackedXml.h"
#include "package/files/XmlAttribute.h"
#include "package/intf/ManagerIntf.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <cmath>

using namespace e2etest;
using namespace shelltest;

namespace {

class CalibrationScreen : public E2EProgram
{
protected:
    // The machine answers every 20 ms and its specimen never breaks; its
    // console reports what the host sent. The device definition as this
    // source tree has it; the status line's device panel read after each tick.
    void SetUp() override
    {
        SetUpProgram({"device/Vek.so", "UDPDLL.so", "device/index/Vek.mdb", "device/data/Vek.mdb", "test/Lumo.so",
                      "test/xml/LUMO01.xml", "test/index/Lumo.mdb", "test/data/Lumo.mdb"},
                     {"--failure-load", "0", "--console"}, DeviceDefinition::Source);
        afterTick = [this] { deviceStatus << Window().StatusPanels().PanelText(1); };
    }

    // The channel's entry of the main window's calibration menu.
    QAction* CalibrationEntry(const QString& key)
    {
        for (QAction* action : Window().findChildren<QAction*>()) {
            if (TMainActions::Command(action) == QLatin1String("actChannelJZ") && TMainActions::Hint(action) == key)
                return action;
        }
        return nullptr;
    }
    // The main window started on a screen of 1280 × 800 with nothing
    // reported; the calibration entry of channel SP00 (nullptr when missing).
    QAction* StartedWithEntry()
    {
        Window().grpMain()->resize(1280, 800);
        Window().FormCreate();
        EXPECT_EQ(dialog.calls, QStringList()) << "nothing reported";
        return CalibrationEntry("VEK01@SP00");
    }
    // The procedure panel set to the automatic mode: entry at 1 kN, fast and
    // slow at 10 kN/s, the slow speed from 1 kN before each point.
    static void Automatic(QWidget* panel)
    {
        panel->findChild<QComboBox*>("pTEST00")->setCurrentIndex(1);
        for (const auto& [key, value] :
             {std::pair{"pTEST01", "1"}, {"pTEST02", "10"}, {"pTEST03", "10"}, {"pTEST04", "1"}})
            panel->findChild<QLineEdit*>(QString::fromLatin1(key))->setText(QString::fromLatin1(value));
    }
    // The panel slots of the layout of the screen key, with their refkeys as written.
    QList<QPair<QString, QString>> LayoutSlots(const QString& screenKey)
    {
        pugi::xml_document definition;
        EXPECT_TRUE(LoadXMLFile(definition, Path("device/xml/VEK01.xml")));
        const pugi::xml_node screen =
            FindNodeByAttr(FindNodeByPath(definition.document_element(), "LAYOUT"), "key", screenKey);
        QList<QPair<QString, QString>> found;
        for (pugi::xml_node slot : screen.children()) {
            const QString refkey = XmlText(slot.attribute("refkey").value());
            if (!refkey.isEmpty())
                found.append({XmlText(slot.attribute("key").value()), refkey});
        }
        return found;
    }
    QStringList deviceStatus;
};

TEST_F(CalibrationScreen, TheDeviceMenuBuildsTheChannelsScreenFromTheDeviceLayout)
{
    TestWindow& w = Window();
    w.grpMain()->resize(1280, 800);
    w.FormCreate();
    ASSERT_EQ(dialog.calls, QStringList()) << "nothing reported";
    ASSERT_NE(sys().Test(), nullptr) << "the default test selected at start-up";
    TickUntil([] { return false; }, 1000);
    QAction* entry = CalibrationEntry("VEK01@SP00");
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    ASSERT_EQ(dialog.calls, QStringList()) << "nothing reported";
    ITest* run = sys().Test();
    ASSERT_NE(run, nullptr) << "the device's calibration run";
    EXPECT_EQ(sys().GetTestParams(1), "SP00");
    TfrmUILayoutShow* screen = w.TestScreen();
    ASSERT_NE(screen, nullptr);

    // Each panel slot of the channel's layout holds what the manager makes
    // for its refkey (relative ones completed with the device key).
    const QList<QPair<QString, QString>> panelSlots = LayoutSlots("SP00");
    QStringList names;
    for (const auto& [slot, refkey] : panelSlots) {
        names << slot;
        EXPECT_GE(sys().UIManager()->IndexOf(refkey.startsWith('.') ? "VEK01" + refkey : refkey), 0)
            << qPrintable(refkey);
        EXPECT_NE(screen->SlotWidget(slot), nullptr) << qPrintable(slot);
    }
    EXPECT_EQ(names, QStringList({"TL1", "LT0", "C"}));
    auto* displays = dynamic_cast<TfrmUIDisplayH*>(screen->SlotWidget("TL1"));
    ASSERT_NE(displays, nullptr) << "the value displays across the top";
    QWidget* panel = screen->SlotWidget("LT0");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), "TfrmVekUITestParam") << "the procedure panel at the left";
    QWidget* chart = screen->SlotWidget("C");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->objectName(), "TfrmVekUIChart") << "the calibration curve in the centre";
    EXPECT_EQ(screen->UIs().size(), size_t(3)) << "one window per panel slot";

    // The displays of the channel: its force, its loading speed, the run's time.
    ASSERT_EQ(displays->ItemCount(), 3);
    QStringList units;
    w.showNormal();
    w.resize(1280, 800);
    for (int i = 0; i < displays->ItemCount(); ++i) {
        displays->Frame(i)->OnTime(nullptr);
        units << displays->Frame(i)->txtUnit()->text();
    }
    EXPECT_EQ(units, QStringList({"kN", "kN/s", "s"}));

    // A run in automatic mode towards 20 kN: the curve rises on the screen.
    Automatic(panel);
    auto* points = panel->findChild<QTableWidget*>("g1");
    ASSERT_NE(points, nullptr);
    points->item(0, 1)->setText("20");
    TickUntil([] { return false; }, 400); // the link settles as the operator fills in the points
    panel->findChild<QAction*>("actRun")->trigger();
    ASSERT_EQ(sys().TestState(), tsBefore) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsTest; }, 10000));
    ASSERT_TRUE(TickUntil([&] { return Curve(chart).size() > 120; }, 15000)) << Curve(chart).size();
    const QList<QPointF> curve = Curve(chart);
    EXPECT_GT(curve.last().y(), curve.first().y()) << "the force rises";
    EXPECT_GT(curve.last().x(), curve.first().x()) << "over time";
    QCoreApplication::processEvents();
    SaveScreenshot(w, "calibration-main-window");
    run->Stop();
    TickUntil([] { return sys().TestState() == tsNone; }, 2000);
    EXPECT_EQ(dialog.calls, QStringList()) << "nothing reported";
    EXPECT_FALSE(deviceStatus.filter(QString::fromUtf8("脱机")).size() > 0)
        << "no lost contact on a live link: " << qPrintable(deviceStatus.join(','));
}

// The run's texts in the status line stay readable after the shutdown has
// freed the device plug-in that wrote them (the window is still painted
// then), and the line takes a new text as usual.
TEST_F(CalibrationScreen, TheStatusLineKeepsTheRunsTextAfterThePlugInIsFreed)
{
    TestWindow& w = Window();
    QAction* entry = StartedWithEntry();
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    ITest* run = sys().Test();
    ASSERT_NE(run, nullptr);
    QWidget* panel = w.TestScreen()->SlotWidget("LT0");
    ASSERT_NE(panel, nullptr);
    // Force display only: the run starts without a load step and is stopped.
    panel->findChild<QComboBox*>("pTEST00")->setCurrentIndex(0);
    panel->findChild<QLineEdit*>("pTEST01")->setText("1");
    TickUntil([] { return false; }, 400);
    panel->findChild<QAction*>("actRun")->trigger();
    ASSERT_EQ(sys().TestState(), tsBefore) << qPrintable(dialog.calls.join('\n'));
    EXPECT_EQ(w.StatusPanels().PanelText(5), QString::fromUtf8("开始校准"));
    run->Stop();
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 2000));
    const std::string stopped = w.StatusPanels().PanelText(5).toStdString();
    EXPECT_EQ(stopped, "试验停止");

    w.FormDestroy();
    EXPECT_EQ(w.StatusPanels().PanelText(5).toStdString(), stopped) << "read after the plug-in is gone";
    w.showNormal();
    w.StatusPanels().grab();
    EXPECT_TRUE(w.StatusPanels().ShowStatus(5, QStringLiteral("就绪"), false));
    EXPECT_EQ(w.StatusPanels().PanelText(5), QString::fromUtf8("就绪"));
}

// A layout naming the procedure panel in LT0 and in RT0: the run makes one
// panel, which the screen places in LT0; the second request is answered with
// the information and no panel. The screen is built four times (each
// rebuild closes the panel and the run makes it anew) and closed with the
// main window at the end of the test.
TEST_F(CalibrationScreen, AProcedurePanelNamedInTwoSlotsIsPlacedOnceAndTheScreenRebuildsAndCloses)
{
    pugi::xml_document definition;
    ASSERT_TRUE(LoadXMLFile(definition, Path("device/xml/VEK01.xml")));
    pugi::xml_node slot = FindNodeByAttr(FindNodeByPath(definition.document_element(), "LAYOUT"), "key", "SP00")
                              .append_child("ITEM");
    for (const auto& [name, value] : {std::pair{"key", "RT0"}, {"tag", "1"}, {"visible", "1"},
                                      {"refkey", ".KDVUITESTPARAM"}, {"width", "300"}})
        slot.append_attribute(name).set_value(value);
    ASSERT_TRUE(SaveXMLFile(definition, Path("device/xml/VEK01.xml")));
    EXPECT_EQ(LayoutSlots("SP00").size(), 4);

    TestWindow& w = Window();
    QAction* entry = StartedWithEntry();
    ASSERT_NE(entry, nullptr);
    for (int build = 1; build <= 4; ++build) {
        dialog.calls.clear();
        entry->trigger();
        EXPECT_EQ(dialog.calls, QStringList({QString::fromUtf8("info: 只能创建1个VekUITestParam")})) << build;
        TfrmUILayoutShow* screen = w.TestScreen();
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->SlotWidget("LT0"), nullptr) << build;
        EXPECT_EQ(screen->SlotWidget("LT0")->objectName(), "TfrmVekUITestParam");
        EXPECT_EQ(screen->SlotWidget("RT0"), nullptr) << "no second panel";
        EXPECT_NE(screen->SlotWidget("C"), nullptr);
        EXPECT_EQ(screen->UIs().size(), size_t(3)) << "displays, the procedure panel once, the chart";
    }
    w.showNormal();
    QCoreApplication::processEvents();
    SaveScreenshot(w, "calibration-panel-once");
}

} // namespace

// About 15 s: two check points, 20 and 22 kN, reached and captured; the correction
// opened then is left open 3.5 s while a load of 50 kN is put on by hand.
TEST_F(CalibrationScreen, TheTickGoesOnUnderTheCorrectionOpenedAfterTheLastPoint)
{
    TestWindow& w = Window();
    QAction* entry = StartedWithEntry();
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    ASSERT_NE(sys().Test(), nullptr);
    QWidget* panel = w.TestScreen()->SlotWidget("LT0");
    ASSERT_NE(panel, nullptr);
    auto* displays = dynamic_cast<TfrmUIDisplayH*>(w.TestScreen()->SlotWidget("TL1"));
    ASSERT_NE(displays, nullptr);
    auto* force = displays->Frame(0)->txtDigit();
    Automatic(panel);
    // Two check points, 20 and 22 kN; the other rows emptied and cleared away.
    auto* points = panel->findChild<QTableWidget*>("g1");
    ASSERT_NE(points, nullptr);
    points->item(0, 1)->setText("20");
    points->item(1, 1)->setText("22");
    for (int row = 2; row < points->rowCount(); ++row)
        points->item(row, 1)->setText(QString());
    panel->findChild<QAction*>("actClearSpace")->trigger();
    ASSERT_EQ(points->rowCount(), 2);
    TickUntil([] { return false; }, 400);
    panel->findChild<QAction*>("actRun")->trigger();
    ASSERT_EQ(sys().TestState(), tsBefore) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([] { return ChannelValue(QStringLiteral("VEK01.EC00")) >= 20000; }, 20000))
        << int(sys().TestState()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_EQ(sys().TestState(), tsTest);
    QAction* capture = panel->findChild<QAction*>("actENTER");
    capture->trigger();
    // The next capture counts 2 s after this one at the earliest.
    QElapsedTimer captured;
    captured.start();
    ASSERT_TRUE(TickUntil(
        [&captured] { return captured.elapsed() > 2500 && ChannelValue(QStringLiteral("VEK01.EC00")) >= 22000; },
        20000));
    ASSERT_EQ(sys().TestState(), tsTest);

    ModalOperator op(*sim, [&w] { return w.StatusPanels().PanelText(1); }, 3500);
    bool loaded = false;
    bool followed = false;
    op.whileOpen = [&](qint64 openMs) {
        if (!loaded && openMs > 500) {
            sim->Command(QStringLiteral("force 50000"));
            loaded = true;
        }
        followed = followed || (loaded && std::abs(force->text().toDouble() - 50) < 0.5);
    };
    // The operator captures the last point: the machine stops, the record is
    // stored and the correction opens inside the next tick.
    capture->trigger();
    EXPECT_TRUE(TickUntil([&op] { return sys().TestState() == tsNone && !op.windows.isEmpty() && op.AllClosed(); },
                          30000))
        << int(sys().TestState()) << qPrintable(dialog.calls.join('\n'));
    TickUntil([] { return false; }, 1000);

    ASSERT_EQ(op.Texts().size(), 1) << qPrintable(op.Story());
    const ModalOperator::TWindow& correction = op.windows.first();
    const qint64 middle = correction.opened + (correction.closed - correction.opened) / 2;
    EXPECT_GT(op.KeepAlivesBetween(middle, correction.closed), 0) << qPrintable(op.Story());
    EXPECT_TRUE(followed) << "the force display followed the load under the correction";
    for (const QString& status : op.statuses)
        EXPECT_FALSE(status.contains(QString::fromUtf8("保护")) || status.contains(QString::fromUtf8("脱机")))
            << qPrintable(op.statuses.join(','));
    EXPECT_EQ(dialog.calls, QStringList()) << "nothing reported";
}

namespace {

// A new load cell on the 3000 kN channel whose calibration table gives a
// quarter of its codes (the force shown four times too high): the
// calibration that mends the table must run to its last point, above what
// the table carried on to the machine's largest force with its room allows
// (1500 kN).
class CalibrationNewSensor : public CalibrationScreen
{
protected:
    void SetUp() override
    {
        SetUpProgram({"device/Vek.so", "UDPDLL.so", "device/index/Vek.mdb", "device/data/Vek.mdb", "test/Lumo.so",
                      "test/xml/LUMO01.xml", "test/index/Lumo.mdb", "test/data/Lumo.mdb"},
                     QStringList{"--failure-load", "0", "--console"} + SimTableOption("SP01", 0.25),
                     DeviceDefinition::Source);
        ASSERT_NO_FATAL_FAILURE(ScaleCaliTable(Path("device/xml/VEK01.xml"), "SP01", 0.25));
        afterTick = [this] { deviceStatus << Window().StatusPanels().PanelText(1); };
    }
};

} // namespace

// About 20 s: three check points, 500, 1000 and 2000 kN, loaded at 200 kN/s
// and captured; the last one reads 2010 kN (the slow approach goes 10 kN
// past). The correction opened then is closed after 1 s.
TEST_F(CalibrationNewSensor, ATableAtAQuarterOfItsLoadCellCalibratesToItsLastPoint)
{
    TestWindow& w = Window();
    w.grpMain()->resize(1280, 800);
    w.FormCreate();
    ASSERT_EQ(dialog.calls, QStringList()) << "nothing reported: the controller holds the same table";
    QAction* entry = CalibrationEntry("VEK01@SP01");
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    ASSERT_NE(sys().Test(), nullptr);
    QWidget* panel = w.TestScreen()->SlotWidget("LT0");
    ASSERT_NE(panel, nullptr);
    panel->findChild<QComboBox*>("pTEST00")->setCurrentIndex(1);
    for (const auto& [key, value] :
         {std::pair{"pTEST01", "1"}, {"pTEST02", "200"}, {"pTEST03", "200"}, {"pTEST04", "1"}})
        panel->findChild<QLineEdit*>(QString::fromLatin1(key))->setText(QString::fromLatin1(value));
    auto* points = panel->findChild<QTableWidget*>("g1");
    ASSERT_NE(points, nullptr);
    const QStringList checks = {"500", "1000", "2000"};
    for (int row = 0; row < points->rowCount(); ++row)
        points->item(row, 1)->setText(row < checks.size() ? checks[row] : QString());
    panel->findChild<QAction*>("actClearSpace")->trigger();
    ASSERT_EQ(points->rowCount(), 3);
    TickUntil([] { return false; }, 400);
    panel->findChild<QAction*>("actRun")->trigger();
    ASSERT_EQ(sys().TestState(), tsBefore) << qPrintable(dialog.calls.join('\n'));

    ModalOperator op(*sim, [&w] { return w.StatusPanels().PanelText(1); }, 1000);
    QAction* capture = panel->findChild<QAction*>("actENTER");
    QElapsedTimer captured;
    for (const QString& check : checks) {
        // The force shown is four times the load.
        const double shown = 4 * check.toDouble() * 1000;
        ASSERT_TRUE(TickUntil(
            [&] {
                return (!captured.isValid() || captured.elapsed() > 2500)
                       && ChannelValue(QStringLiteral("VEK01.EC01")) >= shown;
            },
            30000))
            << qPrintable(check) << " kN: " << int(sys().TestState()) << " "
            << ChannelValue(QStringLiteral("VEK01.EC01")) << qPrintable(dialog.calls.join('\n'));
        ASSERT_EQ(sys().TestState(), tsTest);
        capture->trigger();
        captured.start();
    }
    EXPECT_TRUE(TickUntil([&op] { return sys().TestState() == tsNone && !op.windows.isEmpty() && op.AllClosed(); },
                          30000))
        << int(sys().TestState()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_EQ(points->rowCount(), 3);
    const double last = points->item(2, 3)->text().toDouble();
    EXPECT_NEAR(last, 2010000, 20000) << "the last point's code, 1 a newton";
    EXPECT_EQ(dialog.calls, QStringList()) << "nothing reported";
    deviceStatus.removeDuplicates();
    EXPECT_TRUE(deviceStatus.filter(QString::fromUtf8("保护")).isEmpty()
                && deviceStatus.filter(QString::fromUtf8("脱机")).isEmpty())
        << qPrintable(deviceStatus.join(','));
}
