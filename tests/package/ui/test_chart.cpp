// The axis model of load-curve charts, on a recording view and on Qt Charts.
#include "ui/ChartObj.h"
#include "ui/QtChartView.h"

#include <gtest/gtest.h>

#include <QChart>
#include <QLineSeries>
#include <QValueAxis>

#include <cmath>
#include <map>

namespace {

// Keeps what the model set, as a chart would.
class RecordingView : public IChartView
{
public:
    struct Axis
    {
        double min = 0, max = 0, increment = 0;
        bool automatic = true;
        int decimals = -1;
        QString title;
    };
    std::map<TChartAxis, Axis> axes{{TChartAxis::X, {}}, {TChartAxis::Y, {}}};
    std::map<std::pair<int, TChartAxis>, double> multipliers;
    int seriesCount = 2;
    int points = 0;
    int resets = 0;

    int SeriesCount() const override { return seriesCount; }
    void SetTitle(const QString&) override {}
    void SetAxisTitle(TChartAxis axis, const QString& title) override { axes[axis].title = title; }
    void GetAxisRange(TChartAxis axis, double& min, double& max) const override
    {
        min = axes.at(axis).min;
        max = axes.at(axis).max;
    }
    void SetAxisRange(TChartAxis axis, double min, double max) override
    {
        axes[axis].min = min;
        axes[axis].max = max;
    }
    void SetAxisIncrement(TChartAxis axis, double increment) override { axes[axis].increment = increment; }
    void SetAxisAutomatic(TChartAxis axis, bool automatic) override { axes[axis].automatic = automatic; }
    void SetAxisLabelDecimals(TChartAxis axis, int decimals) override { axes[axis].decimals = decimals; }
    void SetSeriesMultiplier(int series, TChartAxis axis, double multiplier) override
    {
        multipliers[{series, axis}] = multiplier;
    }
    void ClearSeries() override { points = 0; }
    void ResetView() override { ++resets; }
    void AddPoint(int, double, double) override { ++points; }
};

} // namespace

TEST(ChartAxis, ValueFormatFollowsTheDecimalsOfATenthOfTheAxis)
{
    const std::pair<double, const char*> cases[] = {
        {125, "#,##0.0##"}, {1000, "#,##0.###"}, {1.25, "#,##0.000"}, {1, "#,##0.0##"},
        {2.5, "#,##0.00#"}, {0, "#,##0.###"},
    };
    for (const auto& [axisMax, format] : cases)
        EXPECT_EQ(TChartObj::AxisValueFormat(axisMax), QString::fromLatin1(format)) << axisMax;
}

TEST(ChartAxis, APointAt95PercentDoublesTheAxisOncePerPoint)
{
    const std::pair<double, double> cases[] = {{95, 200}, {94.9, 100}, {1000, 200}, {100, 200}};
    for (const auto& [y, expectedMax] : cases) {
        RecordingView view;
        TChartObj chart(&view);
        chart.SetAxisMax(10, 100);
        chart.AddXY(0, 1, y);
        EXPECT_EQ(chart.CurrYMax(), expectedMax) << y;
        EXPECT_EQ(view.axes[TChartAxis::Y].max, expectedMax) << y;
        EXPECT_EQ(view.axes[TChartAxis::Y].increment, expectedMax / 10) << y;
        EXPECT_EQ(chart.CurrXMax(), 10);
        EXPECT_EQ(view.points, 1);
    }
}

TEST(ChartAxis, AnotherUnitFactorRescalesTheAxis)
{
    RecordingView view;
    TChartObj chart(&view);
    EXPECT_FALSE(view.axes[TChartAxis::X].automatic);
    chart.SetAxisMax(5000, 300);
    chart.SetXAxis(QStringLiteral("力(kN)"), 1000);
    EXPECT_EQ(view.axes[TChartAxis::X].min, 0);
    EXPECT_DOUBLE_EQ(view.axes[TChartAxis::X].max, 5);
    EXPECT_EQ(view.axes[TChartAxis::X].title, QStringLiteral("力(kN)"));
    EXPECT_DOUBLE_EQ((view.multipliers[{1, TChartAxis::X}]), 0.001);
    // The labels keep a tenth of the axis apart in the new unit.
    EXPECT_DOUBLE_EQ(view.axes[TChartAxis::X].increment, 0.5);

    chart.SetYAxis(QStringLiteral("应力(MPa)"), 0.5f);
    EXPECT_DOUBLE_EQ(view.axes[TChartAxis::Y].max, 600);
    EXPECT_EQ(chart.YValueFormat(), QStringLiteral("#,##0.###"));
    EXPECT_EQ(view.axes[TChartAxis::Y].decimals, 0);
}

TEST(ChartAxis, AutomaticAxesStillDoubleTheMaximaButLeaveTheAxesAlone)
{
    RecordingView view;
    TChartObj chart(&view);
    chart.SetAxisMax(10, 100);
    chart.SetIsAutoAxis(true);
    EXPECT_TRUE(view.axes[TChartAxis::Y].automatic);
    chart.AddXY(0, 9.5, 95);
    EXPECT_EQ(chart.CurrYMax(), 200);
    EXPECT_EQ(chart.CurrXMax(), 20);
    EXPECT_EQ(view.axes[TChartAxis::Y].max, 100);

    chart.SetIsAutoAxis(false);
    EXPECT_FALSE(view.axes[TChartAxis::Y].automatic);
    EXPECT_EQ(view.axes[TChartAxis::Y].max, 200);
    EXPECT_EQ(view.axes[TChartAxis::X].max, 20);
}

TEST(ChartAxis, ClearWithResetReturnsToTheInitialMaxima)
{
    RecordingView view;
    TChartObj chart(&view);
    chart.SetAxisMax(10, 100);
    chart.AddXY(0, 50, 500);
    chart.Clear(false);
    EXPECT_EQ(chart.CurrYMax(), 200);
    EXPECT_EQ(view.resets, 0);
    chart.Clear(true);
    EXPECT_EQ(chart.CurrYMax(), 100);
    EXPECT_EQ(chart.CurrXMax(), 10);
    EXPECT_EQ(view.axes[TChartAxis::Y].max, 100);
    EXPECT_EQ(view.resets, 1);
    EXPECT_EQ(view.points, 0);
}

TEST(ChartAxis, QtChartsViewPlotsInAxisUnits)
{
    QChart qchart;
    auto* series = new QLineSeries;
    qchart.addSeries(series);
    TQtChartView view(&qchart);
    TChartObj chart(&view);
    chart.SetYAxis(QStringLiteral("力(kN)"), 1000);
    chart.SetAxisMax(100, 5000);
    chart.InitSeries(0);
    chart.AddXY(0, 10, 4800);

    auto* yAxis = qobject_cast<QValueAxis*>(qchart.axes(Qt::Vertical).value(0));
    ASSERT_NE(yAxis, nullptr);
    EXPECT_DOUBLE_EQ(yAxis->max(), 10) << "5000 N doubled, shown in kN";
    EXPECT_EQ(yAxis->labelFormat(), QStringLiteral("%.0f"));
    EXPECT_EQ(yAxis->titleText(), QStringLiteral("力(kN)"));
    ASSERT_EQ(series->count(), 1);
    EXPECT_DOUBLE_EQ(series->at(0).y(), 4.8);

    chart.SetYAxis(QStringLiteral("力(N)"), 1);
    EXPECT_DOUBLE_EQ(series->at(0).y(), 4800);
    EXPECT_DOUBLE_EQ(yAxis->max(), 10000);
}

TEST(ChartAxis, QtChartsViewDrawsALongCurveBoundedAndKeepsEveryPoint)
{
    QChart qchart;
    auto* series = new QLineSeries;
    qchart.addSeries(series);
    TQtChartView view(&qchart);
    const int count = 100000;
    for (int i = 0; i < count; ++i)
        view.AddPoint(0, i * 0.01, i == 54321 ? 1e6 : std::sin(i * 0.001));
    view.Flush();
    EXPECT_EQ(view.StoredCount(0), count);
    EXPECT_LE(view.DrawnCount(0), 4 * TCurveDecimator::kDefaultBuckets + 4);
    bool peak = false;
    for (int i = 0; i < series->count(); ++i)
        peak = peak || series->at(i).y() == 1e6;
    EXPECT_TRUE(peak) << "the decimated curve keeps its peak";
    view.SetSeriesMultiplier(0, TChartAxis::Y, 0.001);
    EXPECT_EQ(view.DrawnCount(0), series->count());
    view.ClearSeries();
    EXPECT_EQ(view.StoredCount(0), 0);
    EXPECT_EQ(series->count(), 0);
}
