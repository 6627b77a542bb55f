// The test screen built from the LAYOUT part of the loaded test's definition:
// which panel sits in which slot, sizes, splitters, relative refkeys, two
// screens in one file, an unknown panel key, a duplicate slot and one window
// asked for by two slots.
#include "tests/shell/display/DisplayFixture.h"

#include "shell/display/TfrmUIDisplay.h"
#include "shell/screen/TfrmUILayoutShow.h"

#include "tests/support/Screenshot.h"

#include <QPointer>
#include <QSplitter>
#include <QSplitterHandle>

#include <algorithm>

using namespace displaytest;

namespace {

// The layout of the default modulus test: value displays across the top, the
// run panel on the left, the load curve in the centre.
const char* const kModulusLayout = R"(
<LAYOUT key="LAYOUT">
  <ITEM key="">
    <ITEM key="TL1" tag="1" visible="1" refkey="APP.UIDISPLAYH" height="120"/>
    <ITEM key="T01" tag="2" visible="1"/>
    <ITEM key="LT0" tag="1" visible="1" refkey=".KDVUITESTPARAM" width="420"/>
    <ITEM key="L0C" tag="2" visible="1"/>
    <ITEM key="C" tag="1" visible="1" refkey=".KDVUICHART"/>
  </ITEM>
  <ITEM key="SP01">
    <ITEM key="C" tag="1" visible="1" refkey="APP.UIDISPLAYV"/>
  </ITEM>
</LAYOUT>)";

// The splitter path from the host down to the widget: each level's
// orientation (H/V) and the widget's index in it.
QString PathOf(QWidget* widget, QWidget* host)
{
    QStringList steps;
    for (QWidget* w = widget; w && w != host; w = w->parentWidget()) {
        if (auto* splitter = qobject_cast<QSplitter*>(w->parentWidget()))
            steps.prepend(QStringLiteral("%1%2").arg(splitter->orientation() == Qt::Vertical ? "V" : "H").arg(splitter->indexOf(w)));
    }
    return steps.join('/');
}

} // namespace

class LayoutShow : public DisplayTest
{
protected:
    TfrmUILayoutShow* Screen(TfrmMain& w) { return w.TestScreen(); }
};

TEST_F(LayoutShow, ModulusScreenPutsEachPanelInItsSlot)
{
    TfrmMain& w = Started();
    AppendXml(TestFile(), kModulusLayout);
    AppendXml(TestFile(), R"(<EX key="EX"><UI key="UI"><ITEM key=""><ITEM key="APP.UIDISPLAYH">
        <ITEM key="D0000" chs="力值" index="0" refeckey="T1.EC01" usedunit="KN" format="%.2f" maxformat="%.1f"/>
        <ITEM key="D0250" chs="应力" index="250" refeckey=".ECSTRENGTH" usedunit="MPA" format="%.2f" maxformat="%.1f"/>
        <ITEM key="D0750" chs="时间" index="750" refeckey="APP.TIME" usedunit="S" format="%.1f" maxformat="%.1f"/>
      </ITEM></ITEM></UI></EX>)");
    AddPanels({"T1.KDVUITESTPARAM", "T1.KDVUICHART"});
    FakeChannel& force = AddChannel("T1.EC01", "力值", "FORCE");
    force.value = 152340;
    force.max = 187650;
    FakeChannel& stress = AddChannel("T1.ECSTRENGTH", "应力", "STRESS");
    stress.value = 6.77;
    stress.max = 8.34;
    w.grpMain()->resize(1200, 800);
    w.BuildTestScreen();
    TfrmUILayoutShow* screen = Screen(w);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->UIs().size(), 3u);
    QWidget* displays = screen->SlotWidget("TL1");
    QWidget* runPanel = screen->SlotWidget("LT0");
    QWidget* chart = screen->SlotWidget("C");
    ASSERT_TRUE(displays && runPanel && chart);
    EXPECT_NE(dynamic_cast<TfrmUIDisplayH*>(displays), nullptr);
    EXPECT_EQ(runPanel->objectName(), "T1.KDVUITESTPARAM"); // the relative refkey made absolute
    EXPECT_EQ(chart->objectName(), "T1.KDVUICHART");
    EXPECT_EQ(displays->property("hint").toString(), "TL1");
    EXPECT_FALSE(chart->property("hint").isValid());
    // Top row 1 above the middle; the run panel's column left of the centre,
    // the chart in the centre area.
    EXPECT_EQ(PathOf(displays, w.grpMain()), "V0/H0");
    EXPECT_EQ(PathOf(runPanel, w.grpMain()), "V1/H0/V0");
    EXPECT_EQ(PathOf(chart, w.grpMain()), "V1/H1/V0");
    // Panels were loaded once, in creation order.
    EXPECT_EQ(static_cast<FakePanel*>(runPanel)->loads, 1);
    // The splitters of the layout can be dragged; the others are hidden.
    EXPECT_TRUE(screen->SplitterHandle("T01") && !screen->SplitterHandle("T01")->isHidden());
    EXPECT_TRUE(screen->SplitterHandle("L0C") && !screen->SplitterHandle("L0C")->isHidden());
    EXPECT_EQ(screen->SplitterHandle("T12"), nullptr);

    w.show();
    w.resize(1200, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(displays->height(), 120);
    EXPECT_EQ(runPanel->width(), 420);
    // The chart takes what is left of the host's width.
    EXPECT_EQ(runPanel->width() + 4 + chart->width(), w.grpMain()->findChild<QSplitter*>("splMiddle")->width());
    SaveScreenshot(w, "modulus-screen");
    // Another test selection closes every panel of the screen, freed at once
    // (before the test that made some of them goes).
    w.FreeTestScreen();
    EXPECT_TRUE(w.DisplayManage().HWindows().empty());
}

TEST_F(LayoutShow, NoTestNoFileOrNoScreenOfTheKeyBuildsNothing)
{
    TfrmMain& w = Started();
    AppendXml(TestFile(), R"(<LAYOUT><ITEM key="SP01"><ITEM key="C" refkey="APP.UIDISPLAYV"/></ITEM></LAYOUT>)");
    TfrmUILayoutShow screen;
    screen.ShowLayout(TestFile(), w.grpMain());
    EXPECT_TRUE(screen.UIs().empty()); // the screen key of T1 is empty
    screen.ShowLayout(Path("test/xml/none.xml"), w.grpMain());
    EXPECT_TRUE(screen.UIs().empty());
    {
        pugi::xml_document doc;
        ASSERT_TRUE(LoadXMLFile(doc, TestFile()));
        doc.document_element().remove_child("LAYOUT");
        ASSERT_TRUE(SaveXMLFile(doc, TestFile()));
    }
    AppendXml(TestFile(), R"(<LAYOUT><ITEM key=""><ITEM key="C" refkey="APP.UIDISPLAYV"/></ITEM></LAYOUT>)");
    sys().UnRunTest();
    screen.ShowLayout(TestFile(), w.grpMain());
    EXPECT_TRUE(screen.UIs().empty());
    sys().RunTest("T1");
    // A screen with only C: the centre fills the host.
    screen.ShowLayout(TestFile(), w.grpMain());
    ASSERT_EQ(screen.UIs().size(), 1u);
    EXPECT_EQ(PathOf(screen.SlotWidget("C"), w.grpMain()), "V0/H0/V0");
}

TEST_F(LayoutShow, UnknownPanelKeyIsNamedAndEndsTheBuildKeepingWhatWasBuilt)
{
    TfrmMain& w = Started();
    AppendXml(TestFile(), R"(<LAYOUT><ITEM key="">
        <ITEM key="TL2" refkey="APP.UIDISPLAYH"/>
        <ITEM key="BL1" refkey=".NOSUCHPANEL"/>
        <ITEM key="C" refkey="APP.UIDISPLAYV"/>
      </ITEM></LAYOUT>)");
    dialog.calls.clear();
    TfrmUILayoutShow screen;
    EXPECT_THROW(screen.ShowLayout(TestFile(), w.grpMain()), std::exception);
    EXPECT_EQ(dialog.calls, QStringList({"message: not find KDVUI T1.NOSUCHPANEL"}));
    ASSERT_EQ(screen.UIs().size(), 1u);
    EXPECT_TRUE(screen.SlotWidget("TL2"));
    EXPECT_FALSE(screen.SlotWidget("C"));
}

TEST_F(LayoutShow, FirstOfTwoSlotsWithOneNameCountsAndHiddenSplittersStayHidden)
{
    TfrmMain& w = Started();
    AppendXml(TestFile(), R"(<LAYOUT><ITEM key="">
        <ITEM key="LT1" refkey="T1.A" height="150" width="300"/>
        <ITEM key="lt1" refkey="T1.B"/>
        <ITEM key="L1" visible="0"/>
        <ITEM key="LB1" refkey="T1.C" width="250"/>
        <ITEM key="TL2" refkey="T1.D" height="x"/>
        <ITEM key="T12" visible="1"/>
        <ITEM key="C" refkey="T1.E"/>
      </ITEM></LAYOUT>)");
    AddPanels({"T1.A", "T1.B", "T1.C", "T1.D", "T1.E"});
    w.grpMain()->resize(1000, 700);
    w.BuildTestScreen();
    TfrmUILayoutShow* screen = Screen(w);
    ASSERT_EQ(screen->UIs().size(), 4u);
    EXPECT_EQ(screen->SlotWidget("LT1")->objectName(), "T1.A");
    EXPECT_EQ(PathOf(screen->SlotWidget("LT1"), w.grpMain()), "V1/H0/V0");
    EXPECT_EQ(PathOf(screen->SlotWidget("LB1"), w.grpMain()), "V1/H0/V1");
    EXPECT_EQ(PathOf(screen->SlotWidget("TL2"), w.grpMain()), "V0/H0");
    ASSERT_TRUE(screen->SplitterHandle("L1"));
    EXPECT_TRUE(screen->SplitterHandle("L1")->isHidden());
    EXPECT_FALSE(screen->SplitterHandle("T12")->isHidden());
    w.show();
    w.resize(1000, 700);
    QCoreApplication::processEvents();
    // The column's width is LB1's (the later one), LT1 keeps its height.
    EXPECT_EQ(screen->SlotWidget("LB1")->width(), 250);
    EXPECT_EQ(screen->SlotWidget("LT1")->height(), 150);
}

// A publisher that hands out its one window again on every request, as a
// run's panel that exists once might: the screen places it in the first slot
// only, so rebuilding and closing the screen closes it once.
class OneWindowQuery : public virtual IUIQuery
{
public:
    IKeyDisplayValue* GetKDV(const QString&) override { return nullptr; }
    IUI* GetUI(const QString& key) override
    {
        ++requests;
        if (!window) {
            window = new FakePanel(key);
            ++made;
        }
        return window.data();
    }
    IKeyDisplayValue* GetOwner() override { return nullptr; }
    QPointer<FakePanel> window;
    int requests = 0;
    int made = 0;
};

TEST_F(LayoutShow, AWindowHandedOutTwiceSitsInOneSlotAndIsClosedOnce)
{
    TfrmMain& w = Started();
    AppendXml(TestFile(), R"(<LAYOUT><ITEM key="">
        <ITEM key="LT0" refkey=".KDVUITESTPARAM" width="300"/>
        <ITEM key="RT0" refkey=".KDVUITESTPARAM" width="300"/>
        <ITEM key="C" refkey=".KDVUICHART"/>
      </ITEM></LAYOUT>)");
    OneWindowQuery once;
    std::vector<TRegistration> registered;
    registered.push_back(RegQuery(sys().UIManager(), "T1.KDVUITESTPARAM", &once));
    AddPanels({"T1.KDVUICHART"});
    w.grpMain()->resize(1000, 700);
    for (int build = 1; build <= 4; ++build) {
        w.BuildTestScreen();
        TfrmUILayoutShow* screen = Screen(w);
        ASSERT_TRUE(screen);
        EXPECT_EQ(once.requests, 2 * build) << "both slots ask";
        ASSERT_TRUE(once.window);
        EXPECT_EQ(screen->SlotWidget("LT0"), once.window.data()) << "build " << build;
        EXPECT_EQ(screen->SlotWidget("RT0"), nullptr) << "build " << build;
        EXPECT_EQ(screen->UIs().size(), 2u) << "the window once, the chart once";
        EXPECT_EQ(std::count(screen->UIs().begin(), screen->UIs().end(), static_cast<IUI*>(once.window.data())), 1);
    }
    EXPECT_EQ(once.made, 4) << "each rebuild closed the window, so the next one was made anew";
    w.FreeTestScreen();
    EXPECT_FALSE(once.window) << "closed with the screen";
    registered.clear();
}
