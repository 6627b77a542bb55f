// The tick of a load-curve chart while a block grows to 100,000 samples with
// the library's chart view, which the test and device charts share (every
// sample kept, a bounded selection drawn, the series handed its points once
// per tick). Each timed tick adds the samples of one tick, lets the event
// loop run and paints the chart, as the main window's tick does. Prints the
// time of a tick while the block is small (about 1,000 samples) and near its
// end (100,000). Run offscreen:
// QT_QPA_PLATFORM=offscreen bench/bench_chart
#include "ui/ChartObj.h"
#include "ui/QtChartView.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QPixmap>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kSamples = 100000;
constexpr int kSmallBlock = 1000; // samples when the small block's ticks are timed
constexpr int kPerTick = 10;  // samples recorded in one tick (50 Hz, 0.2 s tick)
constexpr int kPerTurn = 1000; // samples added per event-loop turn while filling the block
constexpr int kMeasured = 50; // ticks timed at the end of the block

struct TRun
{
    double feedSeconds = 0; // the whole block, ticks without painting
    double smallTickMs = 0; // one tick with painting, at the start of the block
    double tickMs = 0;      // one tick with painting, at the end of the block
};

double Load(int i)
{
    return 250000.0 * (1 - std::exp(-i / 30000.0)) + 500 * std::sin(i * 0.05);
}

TRun Measure(const std::function<std::unique_ptr<IChartView>(QChart*)>& makeView)
{
    QChartView view;
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->addSeries(new QLineSeries(chart));
    view.setChart(chart);
    view.resize(800, 500);
    view.show();
    std::unique_ptr<IChartView> adapter = makeView(chart);
    TChartObj axes(adapter.get());
    axes.SetYAxis(QStringLiteral("力值(kN)"), 1000.0f);
    axes.SetXAxis(QStringLiteral("时间(s)"), 1.0f);
    axes.SetAxisMax(100, 300000);

    int i = 0;
    // Fills the block up to count samples, without timing or painting each tick.
    auto feedUntil = [&](int count) {
        while (i < count) {
            for (int k = 0; k < kPerTurn && i < count; ++k, ++i)
                axes.AddXY(0, i * 0.01, Load(i));
            QCoreApplication::processEvents();
        }
    };
    // The mean time of kMeasured ticks with painting, in ms.
    auto paintedTicks = [&] {
        QElapsedTimer timer;
        timer.start();
        for (int t = 0; t < kMeasured; ++t) {
            for (int k = 0; k < kPerTick; ++k, ++i)
                axes.AddXY(0, i * 0.01, Load(i));
            QCoreApplication::processEvents();
            QPixmap frame = view.grab();
            Q_UNUSED(frame);
        }
        return timer.nsecsElapsed() / 1e6 / kMeasured;
    };

    TRun run;
    QElapsedTimer block;
    block.start();
    feedUntil(kSmallBlock - kMeasured * kPerTick);
    run.smallTickMs = paintedTicks();
    feedUntil(kSamples - kMeasured * kPerTick);
    run.feedSeconds = block.nsecsElapsed() / 1e9;
    run.tickMs = paintedTicks();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::printf("%d samples, %d per tick; ticks with painting timed at %d and at %d samples\n", kSamples, kPerTick,
                kSmallBlock, kSamples);
    const TRun run = Measure([](QChart* chart) { return std::make_unique<TQtChartView>(chart); });
    std::printf("chart view: block filled in %.2f s; tick %.2f ms at %d samples, %.2f ms at %d (x%.2f)\n",
                run.feedSeconds, run.smallTickMs, kSmallBlock, run.tickMs, kSamples, run.tickMs / run.smallTickMs);
    return 0;
}
