// The load-curve chart of a test: kinds and units of the axes from the
// definition and the unit table, samples fed by the test, the strength axis
// over the area, redraws from the record, and the popups.
#include "tests/support/Screenshot.h"
#include "tests/testmethod/LumoFixture.h"

#include "plugins/testmethod/common/chart/AxisSettings.h"
#include "plugins/testmethod/ui/chart/TfrmUIChart.h"

#include "package/files/XmlAttribute.h"
#include "package/ui/QtChartView.h"
#include "package/ui/TfrmAxisSettings.h"

#include <QAbstractAxis>
#include <QComboBox>
#include <QLineEdit>
#include <QChart>
#include <QMenu>
#include <QCoreApplication>
#include <QValueAxis>
#include <QXYSeries>

using namespace TestMethod;
using namespace tmfakes;

// Holds the chart window by a raw pointer; a case may delete it itself and must then null the
// pointer.
class Chart : public LumoFixture
{
protected:
    TfrmUIChart& Open()
    {
        // Dereferences test, so Load must come first.
        chart = new TfrmUIChart(*test);
        return *chart;
    }
    void TearDown() override
    {
        // The window is deleted before LumoFixture::TearDown closes the test, so it detaches while
        // the test still exists.
        if (chart)
            delete chart;
        LumoFixture::TearDown();
    }
    // Takes the first axis of the orientation; the chart must have one.
    static QString Title(QChart* c, Qt::Orientation o) { return c->axes(o).first()->titleText(); }
    TfrmUIChart* chart = nullptr;
};

TEST_F(Chart, StoredKindsAndUnitsSetTheAxesAndTheTestFeedsTheSamples)
{
    Load();
    TfrmUIChart& c = Open();
    ASSERT_TRUE(c.YKind() && c.XKind());
    EXPECT_EQ(c.YKind()->GetKey(), "LOAD");
    EXPECT_EQ(c.XKind()->GetKey(), "TIME");
    EXPECT_EQ(Title(c.Chart(), Qt::Vertical), "力值(kN)");
    EXPECT_EQ(Title(c.Chart(), Qt::Horizontal), "时间(s)");
    // The stored unit kN scales the force axis: 1000 N per kN.
    EXPECT_FLOAT_EQ(c.ChartObj().YFactor(), 1000.0f);
    QStringList units;
    for (QAction* a : c.UnitMenu(TChartAxis::Y)->actions())
        units << a->text();
    EXPECT_EQ(units, QStringList({"N", "kN", "MN"}));

    EXPECT_TRUE(c.LoadData());
    EXPECT_DOUBLE_EQ(c.ChartObj().CurrYMax(), 300000);
    test->InitRecord(TBreakSettings{}, 0);
    // 50 samples from 0.1 s to 5.0 s, rising 1 kN each.
    for (int i = 1; i <= 50; ++i)
        test->ProcessSample(i * 0.1f, i * 1000.0f);
    EXPECT_EQ(c.View().StoredCount(0), 50);
    // Flush moves the stored points onto the drawn series.
    c.View().Flush();
    EXPECT_EQ(c.View().DrawnCount(0), 50);
    // A redraw takes the record again from its first sample.
    c.Redraw();
    EXPECT_EQ(c.View().StoredCount(0), 50);
    c.ClearChart();
    EXPECT_EQ(c.View().StoredCount(0), 0);
    delete chart;
    chart = nullptr;
    // After the window is deleted and nulled, a further sample must reach no listener of it.
    test->ProcessSample(6, 6000); // the closed window left the listeners
}

TEST_F(Chart, StrengthAxisDividesByTheAreaAndIsZeroWithoutOne)
{
    Load();
    TfrmUIChart& c = Open();
    c.SetYKind("STRENGTH", false);
    EXPECT_EQ(Title(c.Chart(), Qt::Vertical), "应力(MPa)");
    test->InitRecord(TBreakSettings{}, 0);
    // With area 0 the strength is 0 rather than a division; with 22500 mm² it is 45000 N / 22500 =
    // 2 MPa.
    test->AxisList()->Strength()->Area = 0;
    test->ProcessSample(1, 45000);
    test->AxisList()->Strength()->Area = 22500;
    test->ProcessSample(2, 45000);
    c.View().Flush();
    const QList<QPointF> drawn = c.View().DrawnPoints(0);
    ASSERT_EQ(drawn.size(), 2);
    EXPECT_DOUBLE_EQ(drawn[0].y(), 0);
    EXPECT_FLOAT_EQ(float(drawn[1].y()), 2.0f);
}

TEST_F(Chart, AStoredUnitThatIsGoneFallsBackToTheBaseUnitAndAnUnknownKindLeavesTheAxis)
{
    Load([](pugi::xml_node root) {
        // An unknown unit key replaces kN in the LOAD axis of the definition.
        FindNodeByAttr(FindNodeByPath(root, "UICHARTAXIS"), "key", "LOAD").attribute("usedunit").set_value("GONE");
    });
    TfrmUIChart& c = Open();
    EXPECT_EQ(c.YKind()->UsedUnit, "N");
    EXPECT_EQ(Title(c.Chart(), Qt::Vertical), "力值(N)");
    c.SetYKind("LOAD", false); // the same kind again: nothing
    // Units are chosen by upper-case key ("KN") and shown by their symbol ("kN").
    c.ChooseUnit(TChartAxis::Y, "KN");
    EXPECT_EQ(Title(c.Chart(), Qt::Vertical), "力值(kN)");
    c.SetYKind("LOAD", false);
    EXPECT_EQ(Title(c.Chart(), Qt::Vertical), "力值(kN)");
    c.SetYKind("NOSUCH", true);
    EXPECT_EQ(c.YKind(), nullptr);
    test->InitRecord(TBreakSettings{}, 0);
    test->ProcessSample(1, 1000);
    EXPECT_EQ(c.View().StoredCount(0), 0); // no kind, no samples
}

TEST_F(Chart, PopupsOnlyLeftOfAndBelowThePlot)
{
    Load();
    TfrmUIChart& c = Open();
    // The window must be shown and laid out before plotArea has real geometry.
    c.resize(600, 400);
    c.show();
    QCoreApplication::processEvents();
    const QRectF plot = c.Chart()->plotArea();
    // 10 px left of the plot gives the Y menu, 10 px below it gives the X menu, and the plot
    // centre gives none.
    EXPECT_EQ(c.PopupAt(QPoint(int(plot.left()) - 10, int(plot.center().y()))), c.AxisMenu(TChartAxis::Y));
    EXPECT_EQ(c.PopupAt(QPoint(int(plot.center().x()), int(plot.bottom()) + 10)), c.AxisMenu(TChartAxis::X));
    EXPECT_EQ(c.PopupAt(plot.center().toPoint()), nullptr);
    QStringList entries;
    for (QAction* a : c.AxisMenu(TChartAxis::Y)->actions())
        entries << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(entries, QStringList({"时间", "力值", "应力", "-", "切换单位", "坐标设置"}));
}

TEST_F(Chart, TheTestHandsOutAChartWindowForItsChartKey)
{
    // Built by hand, because Load supplies only the rise prompt factory and this case needs a
    // chart factory.
    file = system->WriteDefinition({});
    TTestForms forms;
    forms.Chart = [](TMethodTest& t) -> IUI* { return new TfrmUIChart(t); };
    test = std::make_unique<TLumoTest>(forms);
    test->LoadTestFile(file);
    IUI* ui = test->GetUI(test->ChartKDV()->GetKey());
    ASSERT_NE(ui, nullptr);
    EXPECT_NE(dynamic_cast<TfrmUIChart*>(ui), nullptr);
    // The window handed out is deleted by its control; a key without a window yields null.
    delete ui->GetControl();
    EXPECT_EQ(test->GetUI(test->TestParamKDV()->GetKey()), nullptr);
}

TEST_F(Chart, TheSettingsDialogShowsTheStoredSettingsAndReadsThemBack)
{
    Load([](pugi::xml_node root) {
        // A Y kind the test does not have is shown and kept as it stands.
        FindNodeByAttr(FindNodeByPath(root, "UICHART/ITEM"), "key", "Y").attribute("value").set_value("NOSUCH");
    });
    const TAxisSettingsData stored = ReadAxisSettings(file);
    // In order: time maximum, load maximum in N, strength maximum, the units of time, load and
    // strength, then the Y and X kinds.
    EXPECT_EQ(stored, (TAxisSettingsData{"100", "300000", "20", "S", "KN", "MPA", "NOSUCH", "TIME"}));
    TfrmAxisSettings dialog(AxisSettingsGroups(*test->AxisList(), stored));
    auto data = [&dialog] { return AxisSettingsFrom([&dialog](const QString& key) { return dialog.Text(key); }); };
    EXPECT_EQ(dialog.windowTitle(), "坐标轴设置");
    dialog.show();
    SaveScreenshot(dialog, "axis-settings");
    auto text = [&dialog](const char* key) { return qobject_cast<QLineEdit*>(dialog.Editor(key)); };
    auto list = [&dialog](const char* key) { return qobject_cast<QComboBox*>(dialog.Editor(key)); };
    ASSERT_TRUE(text("LOAD") && list("LOAD_UT") && list("Y") && list("X"));
    // 300000 N stored shows as 300 in kN.
    EXPECT_EQ(text("LOAD")->text(), "300") << "the load axis in kN";
    EXPECT_EQ(list("LOAD_UT")->currentText(), "kN");
    EXPECT_EQ(list("TIME_UT")->currentText(), "s");
    EXPECT_EQ(list("X")->currentText(), "时间");
    EXPECT_EQ(list("Y")->currentText(), "NOSUCH");
    EXPECT_EQ(data(), stored) << "unchanged, the record comes back as it was";

    text("LOAD")->setText("50");
    text("TIME")->setText("60");
    list("LOAD_UT")->setCurrentText("N");
    list("Y")->setCurrentText("应力");
    TAxisSettingsData edited = data();
    // The load text is read in kN whatever unit is chosen, so "50" becomes "50000" N; 应力 maps back
    // to STRENGTH.
    EXPECT_EQ(edited, (TAxisSettingsData{"60", "50000", "20", "S", "N", "MPA", "STRENGTH", "TIME"}));
    text("LOAD")->setText("50 kN");
    EXPECT_EQ(data().LoadValue, "0") << "a load that is not a number counts as 0";
    // 0.0125 kN is 12.5 N; back again, 12.5 N is 0.0125 kN, shown to three places as 0.013.
    EXPECT_EQ(KiloNewtonToNewtonText("0.0125"), "12.5");
    EXPECT_EQ(NewtonToKiloNewtonText("12.5"), "0.013");
}

TEST_F(Chart, OkOfTheSettingsStoresThemAndReappliesBothKinds)
{
    Load();
    TfrmUIChart& c = Open();
    // Only the window's unit changes; the stored unit stays KN, and ApplyAxisSettings brings it
    // back.
    c.ChooseUnit(TChartAxis::Y, "N");
    EXPECT_EQ(Title(c.Chart(), Qt::Vertical), "力值(N)");
    TAxisSettingsData data = ReadAxisSettings(file);
    data.LoadValue = "50000";
    data.TimeValue = "30";
    c.ApplyAxisSettings(data);
    EXPECT_EQ(Title(c.Chart(), Qt::Vertical), "力值(kN)") << "the same kind is applied again with the stored unit";
    // The stored load maximum 50000 becomes the chart's Y maximum.
    EXPECT_DOUBLE_EQ(c.ChartObj().CurrYMax(), 50000);
    EXPECT_EQ(test->AxisList()->Kind("TIME")->GetValue(), "30");
    EXPECT_EQ(ReadAxisSettings(file), data) << "written into the definition file";
}

TEST_F(Chart, SettingsGoIntoADefinitionThatLacksTheirElements)
{
    Load([](pugi::xml_node root) {
        // With UICHART and the STRENGTH axis removed, reading gives empty fields and writing has
        // to create the elements.
        root.remove_child("UICHART");
        FindNodeByPath(root, "UICHARTAXIS").remove_child(FindNodeByAttr(FindNodeByPath(root, "UICHARTAXIS"), "key", "STRENGTH"));
    });
    TAxisSettingsData data = ReadAxisSettings(file);
    EXPECT_EQ(data.YKind, "");
    EXPECT_EQ(data.StrengthValue, "");
    data = {"100", "300000", "25", "S", "KN", "MPA", "LOAD", "TIME"};
    WriteAxisSettings(file, data);
    EXPECT_EQ(ReadAxisSettings(file), data);
}

TEST_F(Chart, AKindMaximumThatIsNotANumberIsReportedFromThePopup)
{
    Load();
    TfrmUIChart& c = Open();
    test->AxisList()->Kind("STRENGTH")->SetValue("abc");
    // Index 2 is the third entry of the Y menu, 应力, as in the popup case.
    QAction* strength = c.AxisMenu(TChartAxis::Y)->actions().at(2);
    ASSERT_EQ(strength->text(), "应力");
    strength->trigger();
    ASSERT_EQ(dialog().calls.size(), 1);
    EXPECT_TRUE(dialog().calls.first().startsWith("error: ")) << qPrintable(dialog().calls.first());
}
