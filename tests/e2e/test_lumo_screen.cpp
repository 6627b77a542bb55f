// The default modulus test's screen while a block runs on vek-sim through
// UDPDLL.so, the main program started on a copy of the program folder: the
// load curve in the centre slot grows and rises with the force, and the
// value displays across the top follow the run.
#include "tests/support/E2EProgram.h"

#include "tests/support/Screenshot.h"

#include "shell/app/MainActions.h"
#include "shell/display/TfrmDispFrame.h"
#include "shell/display/TfrmUIDisplay.h"
#include "shell/screen/TfrmUILayoutShow.h"

#include "package/files/PackedXml.h"

#include <QLabel>
#include <QtCharts/QValueAxis>

using namespace e2etest;
using namespace shelltest;

namespace {

class LumoScreen : public E2EProgram
{
protected:
    // The specimen breaks at 150 kN; the machine answers every 20 ms. The
    // device definition as this source tree has it.
    void SetUp() override
    {
        SetUpProgram({"device/Vek.so", "UDPDLL.so", "test/Lumo.so", "test/xml/LUMO01.xml", "test/index/Lumo.mdb",
                      "test/data/Lumo.mdb"},
                     {}, DeviceDefinition::Source);
        ShortHolds();
    }
    // 1 s holds at a rate of 1 MPa/s (22.5 kN/s on the 150 mm cube) between
    // F0 10 kN and Fa 100 kN, so a block climbs for a few seconds; the entry
    // at 1 kN (the chart leaves out the block's first TP20 seconds).
    void ShortHolds()
    {
        pugi::xml_document test;
        ASSERT_TRUE(LoadXMLFile(test, Path("test/xml/LUMO01.xml")));
        const pugi::xml_node params = test.document_element().child("UITESTPARAM");
        auto set = [&params](const char* group, const char* key, const char* value) {
            params.find_child_by_attribute("key", group)
                .find_child_by_attribute("key", key)
                .attribute("value")
                .set_value(value);
        };
        for (const auto& [key, value] : {std::pair{"SD", "1"}, {"P02", "10"}, {"P03", "100"}, {"P08", "1"}, {"P09", "1"}})
            set("PARAM", key, value);
        set("PROTECT", "P01", "1000");
        // The first step climbs to F0 within a frame or two: the entry force
        // alone starts the loading; the break is watched from 120 kN.
        const pugi::xml_node run = test.document_element().child("TESTPARAMLIST").first_child();
        for (const auto& [key, value] : {std::pair{"TP20", "1"}, {"TP23", "0"}, {"TP30", "120"}, {"TP34", "False"}})
            run.find_child_by_attribute("key", key).attribute("value").set_value(value);
        ASSERT_TRUE(SaveXMLFile(test, Path("test/xml/LUMO01.xml")));
    }
};

TEST_F(LumoScreen, TheLoadCurveRisesInTheCentreWhileABlockRuns)
{
    TestWindow& w = Window();
    w.FormCreate();
    ASSERT_EQ(dialog.calls, QStringList()) << "nothing reported";
    w.showNormal();
    w.resize(1280, 800);
    TfrmUILayoutShow* screen = w.TestScreen();
    ASSERT_NE(screen, nullptr);
    QWidget* chart = screen->SlotWidget("C");
    ASSERT_NE(chart, nullptr);
    auto* displays = dynamic_cast<TfrmUIDisplayH*>(screen->SlotWidget("TL1"));
    ASSERT_NE(displays, nullptr);

    w.Actions().Execute("actRun");
    ASSERT_EQ(sys().TestState(), tsBefore) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsTest; }, 20000)) << int(sys().TestState());
    // Mid-block: on the way from F0 to Fa.
    ASSERT_TRUE(TickUntil([&] { return Curve(chart).size() > 20 && Curve(chart).last().y() > 60; }, 20000))
        << Curve(chart).size();
    const QList<QPointF> curve = Curve(chart);
    EXPECT_GT(curve.last().y(), curve.first().y() + 40) << "the force rises, in kN";
    for (qsizetype i = 1; i < curve.size(); ++i)
        ASSERT_GT(curve[i].x(), curve[i - 1].x()) << "in time order, at " << i;
    // How far the last tick got depends on the pace of a busy machine (the
    // block may already hold at Fa): the climb is looked at where it first
    // passed 60 kN, below Fa and still rising.
    qsizetype passed = 0;
    while (passed < curve.size() && curve[passed].y() <= 60)
        ++passed;
    ASSERT_LT(passed, curve.size());
    EXPECT_LT(curve[passed].y(), 100) << "below Fa";
    ASSERT_GE(passed, 10);
    EXPECT_GT(curve[passed].y(), curve[passed - 10].y()) << "still rising";
    auto* view = chart->findChild<QChartView*>();
    const auto yAxes = view->chart()->axes(Qt::Vertical);
    ASSERT_FALSE(yAxes.isEmpty());
    auto* y = qobject_cast<QValueAxis*>(yAxes.first());
    ASSERT_NE(y, nullptr);
    EXPECT_LE(curve.last().y(), y->max()) << "the curve stays inside its axis";
    EXPECT_GT(displays->Frame(0)->txtDigit()->text().toDouble(), 0) << "the force display moves";
    QCoreApplication::processEvents();
    SaveScreenshot(w, "modulus-block-running");

    w.Actions().Execute("actStop");
    TickUntil([] { return sys().TestState() == tsNone; }, 5000);
}

// A layout naming the run panel in LT0 and in RT0: the test makes one run
// panel, placed in LT0; the second request is answered with the information
// and no panel. The screen is rebuilt three times and closed with the main
// window at the end of the test.
TEST_F(LumoScreen, ARunPanelNamedInTwoSlotsIsPlacedOnceAndTheScreenRebuildsAndCloses)
{
    pugi::xml_document definition;
    ASSERT_TRUE(LoadXMLFile(definition, Path("test/xml/LUMO01.xml")));
    pugi::xml_node screenNode = definition.document_element().child("LAYOUT").find_child_by_attribute("key", "");
    ASSERT_TRUE(screenNode);
    pugi::xml_node slot = screenNode.append_child("ITEM");
    for (const auto& [name, value] : {std::pair{"key", "RT0"}, {"tag", "1"}, {"visible", "1"},
                                      {"refkey", ".KDVUITESTPARAM"}, {"width", "300"}})
        slot.append_attribute(name).set_value(value);
    ASSERT_TRUE(SaveXMLFile(definition, Path("test/xml/LUMO01.xml")));

    TestWindow& w = Window();
    w.grpMain()->resize(1280, 800);
    w.FormCreate();
    for (int build = 1; build <= 4; ++build) {
        if (build > 1) {
            dialog.calls.clear();
            w.BuildTestScreen();
        }
        EXPECT_EQ(dialog.calls, QStringList({QString::fromUtf8("info: 只能创建1个FrmUITestParam")})) << build;
        TfrmUILayoutShow* screen = w.TestScreen();
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->SlotWidget("LT0"), nullptr) << build;
        EXPECT_EQ(screen->SlotWidget("RT0"), nullptr) << "no second run panel";
        EXPECT_EQ(screen->UIs().size(), size_t(3)) << "displays, the run panel once, the chart";
    }
}

} // namespace
