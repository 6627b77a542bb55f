// The load-curve chart of a test: kinds and units of the axes from the
// definition and the unit table, samples fed by the test, the strength axis
// over the area, redraws from the record, the popups, and the bounded drawing
// of a long block.
#include "LumoFixture.h"

#include "CurveDecimator.h"
#include "TfrmUIChart.h"

#include "files/XmlAttribute.h"

#include <QAbstractAxis>
#include <QChart>
#include <QMenu>
#include <QCoreApplication>
#include <QValueAxis>
#include <QXYSeries>

using namespace TestMethod;
using namespace tmfakes;

// A short curve comes back whole. For 100000 points the drawn selection must stay within 4*100+4
// and hold at least 100 points. It must keep the first and last points and both single outliers,
// and its x values must rise strictly.
TEST(CurveDecimator, KeepsEveryPointAndDrawsABoundedSelectionWithTheExtremes)
{
    TCurveDecimator curve(100);
    for (int i = 0; i < 10; ++i)
        curve.Add(QPointF(i, i));
    EXPECT_EQ(curve.Drawn().size(), 10u); // a short curve is drawn whole

    curve.Clear();
    const int count = 100000;
    for (int i = 0; i < count; ++i) {
        // A rising curve with a single sharp peak and a sharp dip.
        const double y = i == 61234 ? 1e6 : (i == 777 ? -5 : i * 0.01);
        curve.Add(QPointF(i * 0.1, y));
    }
    // Points keeps every sample added, while Drawn is the bounded view of them.
    EXPECT_EQ(curve.Points().size(), size_t(count));
    const std::vector<QPointF> drawn = curve.Drawn();
    EXPECT_LE(drawn.size(), 4u * 100 + 4);
    EXPECT_GE(drawn.size(), 100u);
    EXPECT_EQ(drawn.front(), curve.Points().front());
    EXPECT_EQ(drawn.back(), curve.Points().back());
    auto has = [&drawn](double y) { return std::any_of(drawn.begin(), drawn.end(), [y](const QPointF& p) { return p.y() == y; }); };
    EXPECT_TRUE(has(1e6));
    EXPECT_TRUE(has(-5));
    // Each input x is i*0.1 and distinct, so strictly rising x proves both the order and that no
    // point was taken twice.
    for (size_t i = 1; i < drawn.size(); ++i)
        EXPECT_LT(drawn[i - 1].x(), drawn[i].x()) << i; // in order, no point twice
}

class Chart : public LumoFixture
{
protected:
    // Load must have run first, since the window is built on the fixture's test. The pointer is
    // kept so TearDown can delete it.
    TfrmUIChart& Open()
    {
        chart = new TfrmUIChart(*test);
        return *chart;
    }
    // The window is deleted before the fixture's own teardown runs. A test that deletes it itself
    // must reset chart to null to avoid a second delete.
    void TearDown() override
    {
        if (chart)
            delete chart;
        LumoFixture::TearDown();
    }
    // This assumes the chart has at least one axis of that orientation, because first() is not
    // checked.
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
    // The stored unit kN shows up both in the title and as a Y factor of 1000.
    EXPECT_FLOAT_EQ(c.ChartObj().YFactor(), 1000.0f);
    QStringList units;
    for (QAction* a : c.UnitMenu(TChartAxis::Y)->actions())
        units << a->text();
    EXPECT_EQ(units, QStringList({"N", "kN", "MN"}));

    EXPECT_TRUE(c.LoadData());
    EXPECT_DOUBLE_EQ(c.ChartObj().CurrYMax(), 300000);
    test->InitRecord(TBreakSettings{}, 0);
    // Fifty samples at 0.1 s steps reach 50 kN. They are stored at once but drawn only at Flush,
    // which is why DrawnCount is checked after it.
    for (int i = 1; i <= 50; ++i)
        test->ProcessSample(i * 0.1f, i * 1000.0f);
    EXPECT_EQ(c.View().StoredCount(0), 50);
    c.View().Flush();
    EXPECT_EQ(c.View().DrawnCount(0), 50);
    // A redraw takes the record again from its first sample.
    c.Redraw();
    EXPECT_EQ(c.View().StoredCount(0), 50);
    c.ClearChart();
    EXPECT_EQ(c.View().StoredCount(0), 0);
    // The window is deleted here and chart is nulled, so TearDown skips it. The sample after it
    // must reach no deleted window.
    delete chart;
    chart = nullptr;
    test->ProcessSample(6, 6000); // the closed window left the listeners
}

TEST_F(Chart, StrengthAxisDividesByTheAreaAndIsZeroWithoutOne)
{
    Load();
    TfrmUIChart& c = Open();
    c.SetYKind("STRENGTH", false);
    EXPECT_EQ(Title(c.Chart(), Qt::Vertical), "应力(MPa)");
    test->InitRecord(TBreakSettings{}, 0);
    // With an area of 0 the strength is 0 rather than a division by zero. With 22500 mm², 45000 N
    // gives 45000/22500 = 2 N/mm², which is 2 MPa.
    test->AxisList()->Strength()->Area = 0;
    test->ProcessSample(1, 45000);
    test->AxisList()->Strength()->Area = 22500;
    test->ProcessSample(2, 45000);
    c.View().Flush();
    auto* series = qobject_cast<QXYSeries*>(c.Chart()->series().first());
    ASSERT_EQ(series->count(), 2);
    EXPECT_DOUBLE_EQ(series->at(0).y(), 0);
    EXPECT_FLOAT_EQ(float(series->at(1).y()), 2.0f);
}

TEST_F(Chart, AStoredUnitThatIsGoneFallsBackToTheBaseUnitAndAnUnknownKindLeavesTheAxis)
{
    // The definition is edited before loading, so that the LOAD axis names a unit missing from the
    // unit table.
    Load([](pugi::xml_node root) {
        FindNodeByAttr(FindNodeByPath(root, "UICHARTAXIS"), "key", "LOAD").attribute("usedunit").set_value("GONE");
    });
    TfrmUIChart& c = Open();
    EXPECT_EQ(c.YKind()->UsedUnit, "N");
    EXPECT_EQ(Title(c.Chart(), Qt::Vertical), "力值(N)");
    // The kind is set again after ChooseUnit, and the title still shows kN. Setting the same kind
    // therefore keeps a unit chosen by hand.
    c.SetYKind("LOAD", false); // the same kind again: nothing
    c.ChooseUnit(TChartAxis::Y, "KN");
    EXPECT_EQ(Title(c.Chart(), Qt::Vertical), "力值(kN)");
    c.SetYKind("LOAD", false);
    EXPECT_EQ(Title(c.Chart(), Qt::Vertical), "力值(kN)");
    // With an unknown kind the Y kind becomes null, and samples are then not stored at all.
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
    // The window is shown and events are processed so that the chart has laid out its plot area
    // before the area is measured.
    c.resize(600, 400);
    c.show();
    QCoreApplication::processEvents();
    const QRectF plot = c.Chart()->plotArea();
    // The points lie 10 px left of and 10 px below the plot area. A point inside the area gives no
    // menu.
    EXPECT_EQ(c.PopupAt(QPoint(int(plot.left()) - 10, int(plot.center().y()))), c.AxisMenu(TChartAxis::Y));
    EXPECT_EQ(c.PopupAt(QPoint(int(plot.center().x()), int(plot.bottom()) + 10)), c.AxisMenu(TChartAxis::X));
    EXPECT_EQ(c.PopupAt(plot.center().toPoint()), nullptr);
    QStringList entries;
    for (QAction* a : c.AxisMenu(TChartAxis::Y)->actions())
        entries << (a->isSeparator() ? "-" : a->text());
    // The Y axis menu lists the three kinds, then a separator, then the unit switch.
    EXPECT_EQ(entries, QStringList({"时间", "力值", "应力", "-", "切换单位"}));
}

TEST_F(Chart, TheTestHandsOutAChartWindowForItsChartKey)
{
    // A definition is written with no changes, and only the chart factory of the forms is set. The
    // param key therefore gets no window.
    file = system->WriteDefinition({});
    TTestForms forms;
    forms.Chart = [](TMethodTest& t) -> IUI* { return new TfrmUIChart(t); };
    test = std::make_unique<TLumoTest>(forms);
    test->LoadTestFile(file);
    IUI* ui = test->GetUI(test->ChartKDV()->GetKey());
    ASSERT_NE(ui, nullptr);
    EXPECT_NE(dynamic_cast<TfrmUIChart*>(ui), nullptr);
    // The window is freed through its control.
    delete ui->GetControl();
    EXPECT_EQ(test->GetUI(test->TestParamKDV()->GetKey()), nullptr);
}
