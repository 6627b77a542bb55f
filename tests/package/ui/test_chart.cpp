// The axis model of load-curve charts, on a recording view and on Qt Charts,
// and how the Qt Charts view draws a long curve.
#include "package/ui/ChartObj.h"
#include "package/ui/QtChartView.h"

#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QPaintEvent>
#include <QPen>
#include <QPixmap>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace {

// Keeps what the model set, as a chart would.
class RecordingView : public IChartView
{
public:
    // The last settings the model made on one axis; decimals stays -1 until label decimals are
    // set.
    struct Axis
    {
        double min = 0, max = 0, increment = 0;
        bool automatic = true;
        int decimals = -1;
        QString title;
    };
    // Both axes exist from the start, so GetAxisRange's at() finds them before the model has set
    // either.
    std::map<TChartAxis, Axis> axes{{TChartAxis::X, {}}, {TChartAxis::Y, {}}};
    // The multiplier last set for each series and axis pair.
    std::map<std::pair<int, TChartAxis>, double> multipliers;
    // The number of series reported to the model; two lets series 1 receive a multiplier.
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
    // Clearing drops the count of added points; ResetView only counts its calls.
    void ClearSeries() override { points = 0; }
    void ResetView() override { ++resets; }
    void AddPoint(int, double, double) override { ++points; }
};

} // namespace

// A tenth of the axis max sets the minimum decimals: 125 gives 12.5, one fixed; 1.25 gives 0.125,
// three fixed; 2.5 gives 0.25, two; 1000 gives 100 and 0 gives 0, none fixed.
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
    // With Y max 100, the threshold is 95: 95 and 100 double the max to 200 and 94.9 keeps it;
    // 1000 doubles it once to 200, not repeatedly until the point fits.
    const std::pair<double, double> cases[] = {{95, 200}, {94.9, 100}, {1000, 200}, {100, 200}};
    for (const auto& [y, expectedMax] : cases) {
        RecordingView view;
        TChartObj chart(&view);
        chart.SetAxisMax(10, 100);
        // x = 1 is far below 95% of the X max of 10, so X stays at 10.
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
    // A new chart's X axis is set not to be automatic.
    EXPECT_FALSE(view.axes[TChartAxis::X].automatic);
    // A 5000 N axis shown in kN (factor 1000) runs from 0 to 5, with series 1 scaled by 0.001.
    chart.SetAxisMax(5000, 300);
    chart.SetXAxis(QStringLiteral("力(kN)"), 1000);
    EXPECT_EQ(view.axes[TChartAxis::X].min, 0);
    EXPECT_DOUBLE_EQ(view.axes[TChartAxis::X].max, 5);
    EXPECT_EQ(view.axes[TChartAxis::X].title, QStringLiteral("力(kN)"));
    EXPECT_DOUBLE_EQ((view.multipliers[{1, TChartAxis::X}]), 0.001);
    // The labels keep a tenth of the axis apart in the new unit.
    EXPECT_DOUBLE_EQ(view.axes[TChartAxis::X].increment, 0.5);

    // A factor of 0.5 on the 300 Y max gives 600; a tenth of that is 60, so no decimals are fixed
    // and the labels show none.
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
    // 9.5 reaches 95% of 10 and 95 reaches 95% of 100, so both maxima double, but the automatic
    // view keeps its Y max of 100.
    chart.AddXY(0, 9.5, 95);
    EXPECT_EQ(chart.CurrYMax(), 200);
    EXPECT_EQ(chart.CurrXMax(), 20);
    EXPECT_EQ(view.axes[TChartAxis::Y].max, 100);

    // Turning automatic off pushes the doubled maxima, 20 and 200, to the view.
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
    // 500 doubles the Y max once, to 200.
    chart.AddXY(0, 50, 500);
    // A clear without reset keeps the doubled max and does not reset the view.
    chart.Clear(false);
    EXPECT_EQ(chart.CurrYMax(), 200);
    EXPECT_EQ(view.resets, 0);
    // A clear with reset returns to 100 and 10, resets the view once and drops the points.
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
    // Y shown in kN: the 5000 N max is doubled by 4800 (above 4750) to 10000 N, that is 10 kN, and
    // the points are divided by 1000.
    chart.SetYAxis(QStringLiteral("力(kN)"), 1000);
    chart.SetAxisMax(100, 5000);
    // Prepares series 0 before points are added to it.
    chart.InitSeries(0);
    chart.AddXY(0, 10, 4800);
    chart.AddXY(0, 20, 2000);
    // Flush pushes the queued points into Qt Charts before they are read back.
    view.Flush();

    auto* yAxis = qobject_cast<QValueAxis*>(qchart.axes(Qt::Vertical).value(0));
    ASSERT_NE(yAxis, nullptr);
    EXPECT_DOUBLE_EQ(yAxis->max(), 10) << "5000 N doubled, shown in kN";
    EXPECT_EQ(yAxis->labelFormat(), QStringLiteral("%.0f"));
    EXPECT_EQ(yAxis->titleText(), QStringLiteral("力(kN)"));
    EXPECT_EQ(view.DrawnPoints(0), QList<QPointF>({{10, 4.8}, {20, 2}}));

    // Changing the factor back to 1 rescales points already drawn as well as the axis.
    chart.SetYAxis(QStringLiteral("力(N)"), 1);
    EXPECT_EQ(view.DrawnPoints(0), QList<QPointF>({{10, 4800}, {20, 2000}}));
    EXPECT_DOUBLE_EQ(yAxis->max(), 10000);
}

namespace {

// A chart shown offscreen at a fixed size, its first series red; the axes
// the view makes, X over 0 .. xMax.
struct ShownChart
{
    explicit ShownChart(double xMax)
    {
        // The legend is hidden so the plot fills the view; the view is shown at a fixed size
        // before the wrapper is made, so the plot area has real pixels.
        chart->legend()->hide();
        series->setColor(Qt::red);
        chart->addSeries(series);
        view.resize(800, 500);
        view.show();
        chartView = std::make_unique<TQtChartView>(chart);
        chartView->SetAxisRange(TChartAxis::X, 0, xMax);
        chartView->SetAxisRange(TChartAxis::Y, 0, 300);
        // Lets the chart lay out its plot area before the tests read it.
        QCoreApplication::processEvents();
    }
    QChart* chart = new QChart;        // owned by the view
    QLineSeries* series = new QLineSeries; // owned by the chart
    QChartView view{chart};
    std::unique_ptr<TQtChartView> chartView;
};

// A rising load with noise, in kN over s.
double Load(int i)
{
    // Rises toward 250 with a time constant of 30000 samples, with a ripple of amplitude 3.
    return 250 * (1 - std::exp(-i / 30000.0)) + 3 * std::sin(i * 0.7);
}

} // namespace

TEST(ChartAxis, QtChartsViewDrawsALongCurveBoundedAndKeepsEveryPoint)
{
    // X runs 0 to 1000, and 100000 points at 0.01 spacing reach 999.99, so the curve spans almost
    // the whole width.
    ShownChart c(1000);
    TQtChartView& view = *c.chartView;
    const int count = 100000;
    for (int i = 0; i < count; ++i)
        view.AddPoint(0, i * 0.01, i == 54321 ? 1e6 : Load(i));
    view.Flush();
    EXPECT_EQ(view.StoredCount(0), count);
    // Width of the plot in whole pixels; the bound allows at most four drawn points per column
    // plus eight.
    const int columns = int(c.chart->plotArea().width());
    ASSERT_GT(columns, 500);
    EXPECT_LE(view.DrawnCount(0), 4 * columns + 8);
    // The view's own item does not count as a series, so only the caller's one series is reported.
    EXPECT_EQ(view.SeriesCount(), 1) << "the view's own series is not the caller's";
    QList<QPointF> drawn = view.DrawnPoints(0);
    EXPECT_EQ(drawn.first(), QPointF(0, Load(0)));
    EXPECT_EQ(drawn.last(), QPointF((count - 1) * 0.01, Load(count - 1)));
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const QPointF& p) { return p.y() == 1e6; }))
        << "the decimated curve keeps its peak";
    // Drawn x values must rise strictly, so decimation neither repeats nor reorders points.
    for (qsizetype i = 1; i < drawn.size(); ++i)
        ASSERT_GT(drawn[i].x(), drawn[i - 1].x()) << i;

    // Setting the multiplier rescales every drawn point at once: the spike becomes 1e6 × 0.001 =
    // 1000.
    view.SetSeriesMultiplier(0, TChartAxis::Y, 0.001);
    drawn = view.DrawnPoints(0);
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const QPointF& p) { return p.y() == 1000; }))
        << "every drawn point in the new multiplier at once";
    EXPECT_EQ(drawn.last().y(), Load(count - 1) * 0.001);

    // Clearing empties the stored and the drawn points and every XY series in the chart.
    view.ClearSeries();
    EXPECT_EQ(view.StoredCount(0), 0);
    EXPECT_EQ(view.DrawnCount(0), 0);
    for (QAbstractSeries* series : c.chart->series())
        EXPECT_EQ(qobject_cast<QXYSeries*>(series)->count(), 0);
}

TEST(ChartAxis, ALongCurvesOwnSeriesTakesNewSamplesOnlyInSteps)
{
    ShownChart c(400);
    TQtChartView& view = *c.chartView;
    int i = 0;
    // 20000 points build a settled curve before points are added one at a time.
    for (; i < 20000; ++i)
        view.AddPoint(0, i * 0.01, Load(i));
    view.Flush();
    ASSERT_EQ(c.chart->series().size(), 1) << "the view's own item is no series of the chart";
    ASSERT_GE(view.TailPoints(0).size(), 2) << "the newest points are drawn by the view's item";
    // The series' points before the single-point ticks; each later change must keep them as a
    // prefix.
    const QList<QPointF> held = c.series->points();
    int changes = 0;
    QList<QPointF> last = held;
    // Long enough for kEndPoints drawn points to settle more than once.
    const int ticks = 30 * TQtChartView::kEndPoints;
    for (int tick = 0; tick < ticks; ++tick, ++i) {
        view.AddPoint(0, i * 0.01, Load(i));
        view.Flush();
        const QList<QPointF> drawn = view.DrawnPoints(0);
        // Every tick's newest point is drawn at once, whether or not the series holds it yet.
        ASSERT_EQ(drawn.last(), QPointF(i * 0.01, Load(i))) << tick;
        // The points the view's item draws beyond the series never number more than kEndPoints
        // plus four.
        ASSERT_LE(drawn.size() - c.series->count(), TQtChartView::kEndPoints + 4) << tick;
        if (c.series->points() != last) {
            ++changes;
            last = c.series->points();
            ASSERT_TRUE(std::equal(held.begin(), held.end(), last.begin())) << "settled points stay as they were";
        }
    }
    EXPECT_GE(changes, 1);
    // At most one change per twenty ticks, so the series takes points in batches.
    EXPECT_LE(changes, ticks / 20) << "the curve's own series changes in steps, not with every sample";
}

TEST(ChartAxis, ACurveSplitAcrossTwoSeriesLooksLikeOneSeriesOfItsPoints)
{
    ShownChart c(400);
    TQtChartView& view = *c.chartView;
    // A second chart where one plain series holds all the drawn points; pixel equality with it
    // means the split draws exactly as one series would.
    auto* chart = new QChart;
    chart->legend()->hide();
    auto* whole = new QLineSeries;
    whole->setColor(Qt::red);
    chart->addSeries(whole);
    QChartView reference(chart); // a chart handed to setChart would leave the view's own one behind
    reference.resize(c.view.size());
    reference.show();
    TQtChartView referenceView(chart);
    // The same axes as the shown chart: X 0..400 and Y 0..300.
    referenceView.SetAxisRange(TChartAxis::X, 0, 400);
    referenceView.SetAxisRange(TChartAxis::Y, 0, 300);

    int i = 0;
    // The curve grows in three stages, checked after each: 1000 samples, then 30000, then 17 more.
    for (int samples : {1000, 30000, 30017}) {
        for (; i < samples; ++i)
            view.AddPoint(0, i * 0.01, Load(i));
        view.Flush();
        // The reference series takes the view's drawn points, so both charts draw the same points.
        whole->replace(view.DrawnPoints(0));
        QCoreApplication::processEvents();
        const QImage split = c.view.grab().toImage();
        const QImage one = reference.grab().toImage();
        ASSERT_EQ(split.size(), one.size());
        EXPECT_TRUE(split == one) << samples << " samples";
    }
}

namespace {

// A second chart of the same size that shows the drawn points of the first
// as one series of Qt Charts, on the same axes.
struct ReferenceChart
{
    explicit ReferenceChart(const ShownChart& shown)
    {
        chart->legend()->hide();
        series->setColor(Qt::red);
        chart->addSeries(series);
        view.resize(shown.view.size());
        // Render hints are copied so both charts antialias alike.
        view.setRenderHints(shown.view.renderHints());
        view.show();
        chartView = std::make_unique<TQtChartView>(chart);
    }
    // Takes the points and the axes of the shown chart's first curve.
    void Follow(const ShownChart& shown)
    {
        // Axes are copied before points, so the reference draws the points on the shown chart's
        // current ranges.
        for (const TChartAxis axis : {TChartAxis::X, TChartAxis::Y}) {
            double min = 0, max = 0;
            shown.chartView->GetAxisRange(axis, min, max);
            chartView->SetAxisRange(axis, min, max);
        }
        series->replace(shown.chartView->DrawnPoints(0));
    }
    QChart* chart = new QChart;
    QLineSeries* series = new QLineSeries;
    QChartView view{chart};
    std::unique_ptr<TQtChartView> chartView;
};

// Whether two images have the same size and no colour channel of a pixel
// differs by more than the tolerance.
bool SameImages(const QImage& a, const QImage& b, int tolerance)
{
    if (a.size() != b.size())
        return false;
    // Both are converted to 32-bit ARGB, so every scan line can be read as one QRgb per pixel
    // whatever the source format.
    const QImage first = a.convertToFormat(QImage::Format_ARGB32);
    const QImage second = b.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < first.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(second.constScanLine(y));
        for (int x = 0; x < first.width(); ++x) {
            // Each of the four channels is compared alone; one channel beyond the tolerance fails
            // the whole image.
            if (std::abs(qRed(p[x]) - qRed(q[x])) > tolerance || std::abs(qGreen(p[x]) - qGreen(q[x])) > tolerance
                || std::abs(qBlue(p[x]) - qBlue(q[x])) > tolerance || std::abs(qAlpha(p[x]) - qAlpha(q[x])) > tolerance)
                return false;
        }
    }
    return true;
}

// Where a widget was last painted.
class PaintedRegion : public QObject
{
public:
    QRegion region;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Each paint event's region is added to the union, so several repaints between resets are
        // all counted.
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        // Returning false lets the widget paint as usual.
        return false;
    }
};

} // namespace

// The newest points are drawn by the view's own item, handed over as the
// event loop turns; whatever happened to the axes and the curve, the chart
// must look as if one series held every drawn point.
TEST(ChartAxis, TheNewestPointsLookAsTheSeriesWouldDrawThemThroughAxisChangesAndAClear)
{
    // A labelled action on the view, advancing the sample index it is given.
    struct TStep
    {
        const char* what;
        std::function<void(TQtChartView&, int&)> act;
    };
    auto add = [](int count) {
        // Adds count points from the current index, leaving the index past them.
        return [count](TQtChartView& view, int& i) {
            for (const int end = i + count; i < end; ++i) {
                view.AddPoint(0, i * 0.01, Load(i) + 40 * std::sin(i * 0.013));
                QCoreApplication::processEvents(); // each point handed over in its own turn
            }
        };
    };
    // Steps run in order on one chart, each building on the state left by the ones before it.
    const TStep steps[] = {
        {"a short curve", add(120)},
        {"the short curve across the plot's top and right edges",
         [](TQtChartView& view, int&) {
             view.SetAxisRange(TChartAxis::X, 0, 0.8);
             view.SetAxisRange(TChartAxis::Y, 0, 0.5);
         }},
        {"the axes as they were", [](TQtChartView& view, int&) {
             view.SetAxisRange(TChartAxis::X, 0, 400);
             view.SetAxisRange(TChartAxis::Y, 0, 300);
         }},
        {"a curve decimated to the columns", [](TQtChartView& view, int& i) {
             for (; i < 20000; ++i)
                 view.AddPoint(0, i * 0.01, Load(i) + 40 * std::sin(i * 0.013));
             QCoreApplication::processEvents();
         }},
        {"points added one by one", add(900)},
        {"the Y axis doubled", [](TQtChartView& view, int&) { view.SetAxisRange(TChartAxis::Y, 0, 600); }},
        {"the X axis narrowed", [](TQtChartView& view, int&) { view.SetAxisRange(TChartAxis::X, 100, 250); }},
        {"points after the axes changed", add(300)},
        {"the multiplier changed", [](TQtChartView& view, int&) { view.SetSeriesMultiplier(0, TChartAxis::Y, 0.5); }},
        {"cleared and begun again", [&add](TQtChartView& view, int& i) {
             view.ClearSeries();
             // Starting again at index 10000 gives values that differ from the first curve's.
             i = 10000;
             add(40)(view, i);
         }},
    };
    // Every step is checked aliased and then antialiased, each on a fresh chart.
    for (const bool smooth : {false, true}) {
        ShownChart c(400);
        c.view.setRenderHint(QPainter::Antialiasing, smooth);
        ReferenceChart reference(c);
        TQtChartView& view = *c.chartView;
        int i = 0;
        bool tailSeen = false;
        for (const TStep& step : steps) {
            step.act(view, i);
            QCoreApplication::processEvents();
            // The item's tail counts as seen once it holds more than two points at any step.
            tailSeen = tailSeen || view.TailPoints(0).size() > 2;
            // The reference copies axes and points only after the event loop has turned, once the
            // view has handed points over.
            reference.Follow(c);
            QCoreApplication::processEvents();
            const QImage split = c.view.grab().toImage();
            const QImage one = reference.view.grab().toImage();
            // Qt paints the settled points from an image it keeps of them,
            // whose antialiased edges are blended once more.
            EXPECT_TRUE(SameImages(split, one, smooth ? 3 : 0)) << step.what << (smooth ? ", antialiased" : "");

        }
        EXPECT_TRUE(tailSeen) << "the view's item drew some of the points";
    }
}

// A new point repaints the stretch of the curve it changed, not the curve.
TEST(ChartAxis, ANewPointRepaintsOnlyTheEndOfTheCurve)
{
    // A sparse curve and one long enough to be decimated.
    for (const int count : {200, 30000}) {
        ShownChart c(400);
        TQtChartView& view = *c.chartView;
        // Across most of the plot, rising through most of its height.
        const double step = 380.0 / count;
        auto load = [count](int i) { return 280.0 * i / count + 3 * std::sin(i * 0.7); };
        int i = 0;
        for (; i < count; ++i)
            view.AddPoint(0, i * step, load(i));
        QCoreApplication::processEvents();
        PaintedRegion painted;
        // The filter is installed only after the initial curve has painted, so only the new
        // points' repaints are counted.
        c.view.viewport()->installEventFilter(&painted);
        for (int tick = 0; tick < 5; ++tick, ++i) {
            // Reset before each point, so the region is what that one point caused.
            painted.region = QRegion();
            view.AddPoint(0, i * step, load(i));
            QCoreApplication::processEvents();
            const QRect bounds = painted.region.boundingRect();
            EXPECT_FALSE(bounds.isEmpty()) << count << " points, tick " << tick;
            // A repaint no larger than 24 pixels each way counts as only the end of the curve.
            EXPECT_LE(bounds.width(), 24) << count << " points, tick " << tick;
            EXPECT_LE(bounds.height(), 24) << count << " points, tick " << tick;
        }
    }
}

// The view draws the axes' one-pixel lines as hairlines, which Qt bounds
// without stroking them on every repaint; the chart must look the same.
TEST(ChartAxis, AxisLinesAreHairlinesThatDrawTheSamePixelsAsOnePixelLines)
{
    ShownChart c(400);
    TQtChartView& view = *c.chartView;
    for (int i = 0; i < 30000; ++i)
        view.AddPoint(0, i * 0.01, Load(i));
    view.Flush();
    // Grabs the chart aliased and then antialiased, letting the event loop repaint after each
    // change of hint.
    auto images = [&c] {
        QList<QImage> drawn;
        for (const bool smooth : {false, true}) {
            c.view.setRenderHint(QPainter::Antialiasing, smooth);
            QCoreApplication::processEvents();
            drawn.append(c.view.grab().toImage());
        }
        return drawn;
    };
    const QList<QImage> hairlines = images();
    for (QAbstractAxis* axis : c.chart->axes()) {
        // The view leaves every axis pen at width 0, Qt's cosmetic hairline.
        for (const QPen& pen : {axis->gridLinePen(), axis->minorGridLinePen(), axis->linePen()})
            EXPECT_EQ(pen.widthF(), 0.0);
        // Each pen is copied, widened to 1 and set back, leaving its other settings as the view
        // made them.
        QPen pen = axis->gridLinePen();
        pen.setWidthF(1);
        axis->setGridLinePen(pen);
        pen = axis->minorGridLinePen();
        pen.setWidthF(1);
        axis->setMinorGridLinePen(pen);
        pen = axis->linePen();
        pen.setWidthF(1);
        axis->setLinePen(pen);
    }
    const QList<QImage> onePixel = images();
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(hairlines[i].size(), onePixel[i].size());
        // The two sets of grabs must match pixel for pixel, aliased and antialiased.
        EXPECT_TRUE(hairlines[i] == onePixel[i]) << (i ? "antialiased" : "aliased");
    }
}

// The view's item works out where its points lie on the plot once and keeps
// it; whatever else moves the curve's points on the plot (the chart's theme
// and margins, a plot area of its own, zoom, a reversed axis, a resize while
// the chart is hidden) must move its points too, and it must clip them as
// the series clips its own, wherever the plot's edges fall within a pixel.
TEST(ChartAxis, TheNewestPointsFollowWhateverMovesThePlotAndClipAsTheSeriesDoes)
{
    struct TChange
    {
        const char* what;
        std::function<void(QChart&, QChartView&)> apply; // to both charts alike
        std::function<void(QChart&)> prepare = [](QChart&) {}; // before the curve is drawn
    };
    // Reverses every axis of one orientation on the chart it is given.
    auto reversed = [](Qt::Orientation orientation) {
        return [orientation](QChart& chart, QChartView&) {
            for (QAbstractAxis* axis : chart.axes(orientation))
                axis->setReverse(true);
        };
    };
    auto nothing = [](QChart&, QChartView&) {};
    // A setup that fixes the plot area before the curve is drawn.
    auto plotArea = [](const QRectF& area) { return [area](QChart& chart) { chart.setPlotArea(area); }; };
    const TChange changes[] = {
        {"another theme", [](QChart& chart, QChartView&) { chart.setTheme(QChart::ChartThemeBlueCerulean); }},
        {"wider margins", [](QChart& chart, QChartView&) { chart.setMargins(QMargins(60, 40, 50, 30)); }},
        {"a plot area within whole pixels", nothing, plotArea(QRectF(70, 30, 650, 400))},
        {"a plot area between pixels, low halves", nothing, plotArea(QRectF(70.3, 30.2, 650.1, 400.2))},
        {"a plot area between pixels, high halves", nothing, plotArea(QRectF(70.7, 30.6, 650.1, 400.2))},
        {"a plot area between pixels, moved", [](QChart& chart, QChartView&) { chart.setPlotArea(QRectF(69.6, 31.7, 650.6, 400.8)); },
         plotArea(QRectF(70.3, 30.2, 650.1, 400.2))},
        {"zoomed in", [](QChart& chart, QChartView&) { chart.zoomIn(); }},
        {"the Y axis reversed", reversed(Qt::Vertical)},
        {"the X axis reversed", reversed(Qt::Horizontal)},
        {"the curve's series on another Y axis, whose range changed",
         [](QChart& chart, QChartView&) {
             // Labels as wide as before: the plot stays where it was.
             qobject_cast<QValueAxis*>(chart.axes(Qt::Vertical).constLast())->setRange(20, 70);
         },
         [](QChart& chart) {
             auto* axis = new QValueAxis;
             axis->setRange(10, 60);
             chart.addAxis(axis, Qt::AlignRight);
             QAbstractSeries* series = chart.series().constFirst();
             // Moves the first series from the left Y axis to a new right-hand one ranging 10 to
             // 60.
             series->detachAxis(chart.axes(Qt::Vertical).constFirst());
             series->attachAxis(axis);
         }},
        {"resized while hidden",
         [](QChart&, QChartView& view) {
             // The view is hidden before the resize and shown after the events are handled, so the
             // resize happens while nothing is painted.
             view.hide();
             view.resize(640, 420);
             QCoreApplication::processEvents();
             view.show();
         }},
    };
    for (const bool smooth : {false, true}) {
        for (const TChange& change : changes) {
            ShownChart c(400);
            c.view.setRenderHint(QPainter::Antialiasing, smooth);
            ReferenceChart reference(c);
            // Both charts are prepared alike before any points exist.
            change.prepare(*c.chart);
            change.prepare(*reference.chart);
            TQtChartView& view = *c.chartView;
            // A curve whose newest points cross the plot's top and right edges.
            c.chartView->SetAxisRange(TChartAxis::X, 0, 1.2);
            c.chartView->SetAxisRange(TChartAxis::Y, 0, 30);
            // x runs to 1.59 against the 1.2 X max, and the two sines reach about 38 against the
            // 30 Y max, so the curve crosses the right and top edges.
            for (int i = 0; i < 160; ++i) {
                view.AddPoint(0, i * 0.01, 35 * std::sin(i * 0.05) + 3 * std::sin(i * 0.7));
                QCoreApplication::processEvents();
            }
            // The tail must hold the newest points, or the change would test only the series.
            ASSERT_GT(view.TailPoints(0).size(), 2) << "the view's item draws the curve";
            c.view.grab(); // the item has placed its points
            // Each change is applied to both charts alike, and the reference follows only after
            // the event loop has handled it.
            change.apply(*c.chart, c.view);
            change.apply(*reference.chart, reference.view);
            QCoreApplication::processEvents();
            reference.Follow(c);
            QCoreApplication::processEvents();
            const QImage split = c.view.grab().toImage();
            const QImage one = reference.view.grab().toImage();
            // Antialiased edges may differ by up to 3 per channel; aliased grabs must match
            // exactly.
            EXPECT_TRUE(SameImages(split, one, smooth ? 3 : 0)) << change.what << (smooth ? ", antialiased" : "");
        }
    }
}
