// One tick of the main window while a strength block runs, and the chart's
// own repaint within it against the same repaint done with QPainter.
//
// The main program starts on a scratch copy of the program folder with the
// default strength test and its screen (value displays across the top, the
// run panel at the side, the load curve in the centre), on vek-sim through
// UDPDLL.so; the window is shown at 1280 x 800. A block runs on a specimen
// that does not break. Between the timed stretches the block is filled by
// ticks without painting; each timed tick is the window's tick followed by
// the turns of the event loop that hand the chart its points and paint what
// changed, as the tick timer's tick is. The time is CPU time of the main
// thread, the median over the ticks of a stretch (the mean beside it), at
// 1,000, 10,000 and 100,000 points in the load curve. A tick updates the
// value displays, the run panel and the status bar as well as the chart:
// no plain library call does that work, so the tick has no ratio.
//
// The chart's repaint has one. Each paint of the chart view during the
// timed ticks is timed with the part of the view it covered (its region).
// The baseline repaints the same regions with QPainter into an image of the
// view's size: each region clipped, filled with the chart's background and
// the plot area's, the grid lines in their pens and the segments of the
// drawn points that cross it in the series' pen, with the view's render
// hints. The ratio is the median chart paint over the median of those.
// The chart alone: the same chart view fed one sample a tick in a chart
// window of its own (antialiased, as the program's chart windows are),
// its paints measured and replayed the same way.
//
// vek-sim sends a frame every 5 ms, and a tick records a sample only from a
// fresh frame, so the fill ticks, which follow each other without a pause,
// find one only now and then: the block's record holds far fewer samples
// than ticks ran. So that the chart holds as many points as the stretch
// names, a fill tick without a sample of its own hands the chart one point
// itself, just after the last one, at its load. The lines show both counts.
//
// It runs on whichever Qt platform is chosen, offscreen when none is; the
// X platform adds what the offscreen one leaves out (handing the painted
// pixels to the X server):
//   QT_QPA_PLATFORM=offscreen bench/bench_tick [ticks]      (default 50)
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb bench/bench_tick [ticks]
// With BENCH_TICK_SHOTS set to a folder, the window and the charts are saved
// there as PNG at each stretch.
#include "tests/bench/ThreadClock.h"
#include "tests/support/VekSimProcess.h"

#include "tests/support/RecordingDialog.h"

#include "shell/app/MainActions.h"
#include "shell/app/TfrmMain.h"
#include "shell/screen/TfrmUILayoutShow.h"

#include "package/files/PackedXml.h"
#include "package/intf/DialogIntf.h"
#include "package/registry/IntfObj.h"
#include "package/registry/Sys.h"
#include "package/ui/ChartObj.h"
#include "package/ui/QtChartView.h"
#include "package/ui/TfrmAxisChart.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QPaintEvent>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QValueAxis>
#include <QWindow>
#include <QXYSeries>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kLevels[] = {1000, 10000, 100000}; // points in the load curve when ticks are timed
// Ticks before the timed ones at each level, painted as in a run: a run's
// window has painted every tick before, and keeps what painting them made
// (pictures of the values' glyphs among them).
constexpr int kWarmUp = 100;
constexpr int kTickPauseMs = 20;                  // between timed ticks: a fresh frame from vek-sim each
constexpr int kEventTurns = 4;                    // event-loop turns after a tick: hand-over, layout, paint

struct TStats
{
    double median = 0;
    double mean = 0;
};

TStats Stats(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], std::accumulate(values.begin(), values.end(), 0.0) / double(values.size())};
}

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// Paint events that reached a widget, and the CPU time each took: the
// filter delivers the event itself and stops it.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    std::vector<double> times;
    std::vector<QRegion> regions; // the part of the widget each paint covered
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_inside)
            return false;
        ++paints;
        m_inside = true;
        regions.push_back(static_cast<QPaintEvent*>(event)->region());
        const double start = ThreadCpuMs();
        QCoreApplication::sendEvent(watched, event);
        times.push_back(ThreadCpuMs() - start);
        m_inside = false;
        return true;
    }
    // The median paint since the last call, and the regions of those paints.
    double TakeMedian(std::vector<QRegion>* taken = nullptr)
    {
        const double median = times.empty() ? 0 : Stats(times).median;
        if (taken)
            *taken = std::move(regions);
        times.clear();
        regions.clear();
        return median;
    }

private:
    bool m_inside = false;
};

void SaveShot(QWidget& widget, const char* name, int level)
{
    const QString folder = qEnvironmentVariable("BENCH_TICK_SHOTS");
    if (!folder.isEmpty())
        widget.grab().save(QStringLiteral("%1/%2_%3.png").arg(folder, QLatin1String(name)).arg(level));
}

// The main window with a dialog service that records instead of showing boxes.
class BenchWindow : public TfrmMain
{
public:
    explicit BenchWindow(fakes::RecordingDialog& dialog) : m_dialog(dialog) {}
    void Initialize() override
    {
        sys().UnRegIntf(TIntfId::Of<IDialog>());
        m_reg = RegUser<IDialog>(sys(), &m_dialog);
        TfrmMain::Initialize();
    }
    void Release() { m_reg.Release(); }

private:
    fakes::RecordingDialog& m_dialog;
    TRegistration m_reg;
};

void Sql(const QString& file, const QString& statement, const QVariantList& values)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(file);
        Check(db.open(), "cannot open SysData.mdb");
        QSqlQuery query(db);
        query.prepare(statement);
        for (const QVariant& value : values)
            query.addBindValue(value);
        Check(query.exec(), "cannot set a system parameter");
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
}

pugi::xml_node Item(pugi::xml_node root, const char* group, const char* key)
{
    return root.child(group).find_child_by_attribute("key", key);
}

void Set(pugi::xml_node node, const char* value)
{
    node.attribute("value").set_value(value);
}

// The program folder with the strength test, VEK01 on vek-sim, the
// administrator logged in at start-up and the strength test chosen.
class ProgramFolder
{
public:
    explicit ProgramFolder(int simPort)
    {
        Check(m_dir.isValid(), "no scratch folder");
        QDir root(m_dir.path());
        for (const char* name : {"SysData.mdb", "App.xml", "device/Vek.so", "UDPDLL.so", "test/Kelt.so",
                                 "test/xml/KELT01.xml", "test/index/Kelt.mdb", "test/data/Kelt.mdb"}) {
            const QString file = QString::fromLatin1(name);
            Check(root.mkpath(QFileInfo(file).path()), "cannot make a folder");
            Check(QFile::copy(QStringLiteral(OSTRANA_PROGRAM_DIR "/") + file, Path(file)), name);
            QFile::setPermissions(Path(file), QFile::ReadOwner | QFile::WriteOwner);
        }
        Check(root.mkpath(QStringLiteral("device/xml")), "cannot make a folder");
        pugi::xml_document device;
        Check(LoadXMLFile(device, QStringLiteral(OSTRANA_PROGRAM_DIR "/device/xml/VEK01.xml")), "no VEK01.xml");
        pugi::xml_node settings = device.document_element().child("DEVICESETTINGS");
        settings.attribute("port").set_value(simPort);
        Check(SaveXMLFile(device, Path(QStringLiteral("device/xml/VEK01.xml"))), "cannot write VEK01.xml");
        WriteStrengthTest();
        const QString sysData = Path(QStringLiteral("SysData.mdb"));
        const QString setParam = QStringLiteral("INSERT OR REPLACE INTO SysParam (id, chs, value) VALUES (?, ?, ?)");
        Sql(sysData, setParam, {"USERID", "USERID", OSTRANA_ADMIN_ACCOUNT});
        Sql(sysData, setParam, {"USERAUTO", "USERAUTO", "True"});
        Sql(sysData, setParam, {"LASTTEST", "LASTTEST", "KELT01"});
        TSysRootIntfObj::SetProgramFolder(m_dir.path() + QLatin1Char('/'));
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

private:
    // 1 MPa/s (22.5 kN/s on the 150 mm cube), no break detection, no
    // protection in the way; the time axis starts at 1 s and doubles as the
    // block grows, so the curve spans between half and all of the chart.
    void WriteStrengthTest()
    {
        pugi::xml_document test;
        const QString file = Path(QStringLiteral("test/xml/KELT01.xml"));
        Check(LoadXMLFile(test, file), "no KELT01.xml");
        pugi::xml_node root = test.document_element();
        pugi::xml_node params = root.child("UITESTPARAM");
        Set(params.find_child_by_attribute("key", "PARAM").find_child_by_attribute("key", "ZH"), "B001");
        Set(params.find_child_by_attribute("key", "PARAM").find_child_by_attribute("key", "SD"), "1");
        Set(params.find_child_by_attribute("key", "PROTECT").find_child_by_attribute("key", "P01"), "100000");
        pugi::xml_node run = root.child("TESTPARAMLIST").first_child();
        // The entry force (kN), also the time the chart leaves out (s).
        Set(run.find_child_by_attribute("key", "TP20"), "0.1");
        Set(run.find_child_by_attribute("key", "TP23"), "0");
        Set(run.find_child_by_attribute("key", "TP31"), "False");
        Set(run.find_child_by_attribute("key", "TP34"), "False");
        Set(Item(root, "UICHARTAXIS", "TIME"), "1");
        Check(SaveXMLFile(test, file), "cannot write KELT01.xml");
    }

    QTemporaryDir m_dir;
};

// The main window's tick followed by the event-loop turns it causes; CPU ms.
// Kept out of line so a profiler can collect inside it alone
// (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*TimedTick*').
[[gnu::noinline]] double TimedTick(TfrmMain& window)
{
    const double start = ThreadCpuMs();
    window.tmr1Timer();
    for (int turn = 0; turn < kEventTurns; ++turn)
        QCoreApplication::processEvents();
    return ThreadCpuMs() - start;
}

// What the chart view shows, in its viewport's coordinates: background,
// plot area, grid lines and the drawn points of every series.
struct TChartPicture
{
    QBrush background;
    QBrush plotBackground;
    bool plotBackgroundVisible = false;
    QRectF plot;
    std::vector<std::pair<QPen, std::vector<QLineF>>> grids; // lines of each axis in its pen
    std::vector<std::pair<QPen, QPolygonF>> curves;         // each series' drawn points in its pen
    QPainter::RenderHints hints;
};

// The values of an axis' grid lines, as its tick type places them.
std::vector<double> GridValues(const QValueAxis& axis)
{
    std::vector<double> values;
    const double min = axis.min();
    const double max = axis.max();
    if (axis.tickType() == QValueAxis::TicksDynamic && axis.tickInterval() > 0) {
        const double step = axis.tickInterval();
        for (double v = axis.tickAnchor() + std::ceil((min - axis.tickAnchor()) / step) * step; v <= max + step * 1e-9;
             v += step)
            values.push_back(v);
    } else if (axis.tickCount() > 1) {
        for (int i = 0; i < axis.tickCount(); ++i)
            values.push_back(min + (max - min) * i / (axis.tickCount() - 1));
    }
    return values;
}

TChartPicture Picture(QChartView& view, const TQtChartView& chartView)
{
    QChart* chart = view.chart();
    const QTransform toView = view.viewportTransform();
    TChartPicture picture;
    picture.background = chart->backgroundBrush();
    picture.plotBackground = chart->plotAreaBackgroundBrush();
    picture.plotBackgroundVisible = chart->isPlotAreaBackgroundVisible();
    picture.plot = toView.mapRect(chart->mapToScene(chart->plotArea()).boundingRect());
    picture.hints = view.renderHints();
    for (QAbstractAxis* abstract : chart->axes()) {
        auto* axis = qobject_cast<QValueAxis*>(abstract);
        if (!axis || !axis->isGridLineVisible() || axis->max() <= axis->min())
            continue;
        std::vector<QLineF> lines;
        const QRectF& plot = picture.plot;
        for (const double value : GridValues(*axis)) {
            const double at = (value - axis->min()) / (axis->max() - axis->min());
            if (axis->orientation() == Qt::Horizontal)
                lines.emplace_back(plot.left() + at * plot.width(), plot.top(), plot.left() + at * plot.width(),
                                   plot.bottom());
            else
                lines.emplace_back(plot.left(), plot.bottom() - at * plot.height(), plot.right(),
                                   plot.bottom() - at * plot.height());
        }
        picture.grids.emplace_back(axis->gridLinePen(), std::move(lines));
    }
    const QList<QAbstractSeries*> all = chart->series();
    for (int series = 0; series < all.size(); ++series) {
        auto* xy = qobject_cast<QXYSeries*>(all[series]);
        if (!xy)
            continue;
        QPolygonF line;
        for (const QPointF& point : chartView.DrawnPoints(series))
            line << toView.map(chart->mapToScene(chart->mapToPosition(point, xy)));
        picture.curves.emplace_back(xy->pen(), std::move(line));
    }
    return picture;
}

// The runs of segments of a polyline that cross the rectangle (widened by margin).
std::vector<QPolygonF> Crossing(const QPolygonF& line, const QRectF& rect, qreal margin)
{
    std::vector<QPolygonF> runs;
    const QRectF wide = rect.adjusted(-margin, -margin, margin, margin);
    for (qsizetype i = 1; i < line.size(); ++i) {
        if (!QRectF(line[i - 1], line[i]).normalized().intersects(wide))
            continue;
        if (runs.empty() || runs.back().last() != line[i - 1])
            runs.push_back(QPolygonF{line[i - 1]});
        runs.back() << line[i];
    }
    return runs;
}

// The chart view's paints repainted with QPainter: each region as Picture
// shows it, into an image of the viewport's size; CPU ms, the median over
// the regions (each drawn 5 times, the fastest counted). points: the drawn
// points per region, on average.
double Baseline(QChartView& view, const TQtChartView& chartView, const std::vector<QRegion>& regions, double& points)
{
    const TChartPicture picture = Picture(view, chartView);
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    std::vector<double> times;
    double drawn = 0;
    for (const QRegion& region : regions) {
        const QRectF bounds = region.boundingRect();
        std::vector<std::pair<QPen, std::vector<QPolygonF>>> curves;
        for (const auto& [pen, line] : picture.curves) {
            curves.emplace_back(pen, Crossing(line, bounds, std::max<qreal>(1, pen.widthF())));
            for (const QPolygonF& run : curves.back().second)
                drawn += double(run.size());
        }
        double best = 0;
        for (int i = 0; i < 5; ++i) {
            const double start = ThreadCpuMs();
            QPainter painter(&image);
            painter.setRenderHints(picture.hints);
            painter.setClipRegion(region);
            painter.fillRect(bounds, picture.background);
            if (picture.plotBackgroundVisible)
                painter.fillRect(picture.plot.intersected(bounds), picture.plotBackground);
            for (const auto& [pen, lines] : picture.grids) {
                painter.setPen(pen);
                painter.drawLines(lines.data(), int(lines.size()));
            }
            for (const auto& [pen, runs] : curves) {
                painter.setPen(pen);
                for (const QPolygonF& run : runs)
                    painter.drawPolyline(run);
            }
            painter.end();
            const double ms = ThreadCpuMs() - start;
            best = i == 0 ? ms : std::min(best, ms);
        }
        times.push_back(best);
    }
    points = regions.empty() ? 0 : drawn / double(regions.size());
    return times.empty() ? 0 : Stats(times).median;
}

// The chart's paints of a stretch against the same repaint with QPainter.
void ReportPaints(double paints, double paint, double baseline, double points)
{
    std::printf("             chart paints a tick %.2f, each %6.3f ms; the same regions with QPainter %6.3f ms "
                "(%.0f points each); ratio %5.2f\n",
                paints, paint, baseline, points, baseline > 0 ? paint / baseline : 0.0);
}

void ReportTick(const char* what, int curve, const TStats& tick)
{
    std::printf("%-12s %7d points: tick %6.3f ms (mean %6.3f)\n", what, curve, tick.median, tick.mean);
}

// Shows the widget and waits until the platform has exposed it (at once
// offscreen; on X once the server has mapped the window).
void ShowExposed(QWidget& widget)
{
    widget.show();
    for (int i = 0; i < 500 && !(widget.windowHandle() && widget.windowHandle()->isExposed()); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    Check(widget.windowHandle() && widget.windowHandle()->isExposed(), "the window was not exposed");
    QCoreApplication::processEvents();
}

// The main window with the strength block running.
void MainWindowTicks(int ticks)
{
    VekSimProcess sim(QStringLiteral(VEK_SIM_PATH), {"--udp", "127.0.0.1:0", "--rate-ms", "5", "--failure-load", "0"});
    Check(sim.UdpPort() > 0, "vek-sim did not start");
    ProgramFolder folder(sim.UdpPort());
    fakes::RecordingDialog dialog;
    auto window = std::make_unique<BenchWindow>(dialog);
    window->FormCreate();
    Check(dialog.calls.isEmpty(), "the start-up reported a message");
    Check(sys().Test() && sys().Test()->GetKey() == QLatin1String("KELT01"), "the strength test is not loaded");
    window->resize(1280, 800);
    ShowExposed(*window);
    window->tmr1()->stop();
    QCoreApplication::processEvents();
    TfrmUILayoutShow* screen = window->TestScreen();
    Check(screen && screen->SlotWidget(QStringLiteral("C")), "no chart on the test screen");
    auto* chartView = screen->SlotWidget(QStringLiteral("C"))->findChild<QChartView*>();
    Check(chartView != nullptr, "no chart view on the test screen");
    auto* chartForm = qobject_cast<TfrmAxisChart*>(chartView->parentWidget());
    Check(chartForm != nullptr, "the chart view is not in a chart window");
    PaintCounter chartPaints;
    chartView->viewport()->installEventFilter(&chartPaints);

    window->Actions().Execute(QStringLiteral("actRun"));
    for (int i = 0; i < 2000 && sys().TestState() != tsTest; ++i) {
        TimedTick(*window);
        QThread::msleep(kTickPauseMs);
    }
    Check(sys().TestState() == tsTest, "the block did not start loading");

    // One point of the curve per tick: the fill ticks run without painting,
    // with an event-loop turn now and then; one without a fresh sample hands
    // the chart a point after the last, in stored units.
    TQtChartView& curve = chartForm->View();
    const TChartObj& axes = chartForm->ChartObj();
    int fillPoints = 0;
    int filled = 0;
    for (const int level : kLevels) {
        while (filled < level - kWarmUp - ticks) {
            const int before = curve.StoredCount(0);
            window->tmr1Timer();
            const QList<QPointF> drawn = curve.DrawnPoints(0);
            if (curve.StoredCount(0) == before && !drawn.isEmpty()) {
                const QPointF last = drawn.last();
                chartForm->ChartObj().AddXY(0, (last.x() + 1e-5) * double(axes.XFactor()),
                                             last.y() * double(axes.YFactor()));
                ++fillPoints;
            }
            if (++filled % 1000 == 0)
                QCoreApplication::processEvents();
        }
        Check(sys().TestState() == tsTest, "the block ended while filling");
        std::vector<double> times;
        const int paintsBefore = chartPaints.paints;
        for (int t = 0; t < kWarmUp + ticks; ++t, ++filled) {
            if (t == kWarmUp)
                chartPaints.TakeMedian();
            const double ms = TimedTick(*window);
            if (t >= kWarmUp)
                times.push_back(ms);
            QThread::msleep(kTickPauseMs);
        }
        Check(sys().TestState() == tsTest, "the block ended while timed");
        std::vector<QRegion> regions;
        const double paint = chartPaints.TakeMedian(&regions);
        SaveShot(*window, "main", level);
        SaveShot(*chartView, "main_chart", level);
        double points = 0;
        const double baseline = Baseline(*chartView, curve, regions, points);
        ReportTick("main window", curve.StoredCount(0), Stats(times));
        std::printf("             (%d of them samples of the block, %d handed by the fill)\n",
                    curve.StoredCount(0) - fillPoints, fillPoints);
        ReportPaints(double(chartPaints.paints - paintsBefore) / (kWarmUp + ticks), paint, baseline, points);
    }
    if (!dialog.calls.isEmpty())
        std::printf("messages: %s\n", qPrintable(dialog.calls.join(QStringLiteral(" | "))));
    window->Actions().Execute(QStringLiteral("actStop"));
    window->FormDestroy();
    window->Release();
    window.reset();
    RenewSys();
}

// The chart view alone in a chart window of 960 x 600, one sample a tick.
void ChartAloneTicks(int ticks)
{
    auto* chart = new QChart;
    chart->legend()->hide();
    auto* series = new QLineSeries;
    series->setColor(Qt::red);
    chart->addSeries(series);
    QChartView view(chart);
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(960, 600);
    ShowExposed(view);
    TQtChartView adapter(chart);
    TChartObj axes(&adapter);
    axes.SetYAxis(QStringLiteral("力值(kN)"), 1000.0f);
    axes.SetXAxis(QStringLiteral("时间(s)"), 1.0f);
    axes.SetAxisMax(1, 300000);
    PaintCounter paints;
    view.viewport()->installEventFilter(&paints);
    auto load = [](int i) { return 250000.0 * (1 - std::exp(-i / 30000.0)) + 500 * std::sin(i * 0.05); };
    int i = 0;
    for (const int level : kLevels) {
        for (; i < level - kWarmUp - ticks; ++i) {
            axes.AddXY(0, i * 0.2, load(i));
            if (i % 1000 == 0)
                QCoreApplication::processEvents();
        }
        std::vector<double> times;
        const int paintsBefore = paints.paints;
        for (int t = 0; t < kWarmUp + ticks; ++t, ++i) {
            if (t == kWarmUp)
                paints.TakeMedian();
            const double start = ThreadCpuMs();
            axes.AddXY(0, i * 0.2, load(i));
            for (int turn = 0; turn < kEventTurns; ++turn)
                QCoreApplication::processEvents();
            if (t >= kWarmUp)
                times.push_back(ThreadCpuMs() - start);
        }
        std::vector<QRegion> regions;
        const double paint = paints.TakeMedian(&regions);
        SaveShot(view, "alone", level);
        double points = 0;
        const double baseline = Baseline(view, adapter, regions, points);
        ReportTick("chart alone", i, Stats(times));
        ReportPaints(double(paints.paints - paintsBefore) / (kWarmUp + ticks), paint, baseline, points);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int ticks = argc > 1 ? std::max(5, std::atoi(argv[1])) : 50;
    try {
        std::printf("platform %s; timed ticks: median of %d (CPU time of the main thread), after %d warm-up ticks\n",
                    qPrintable(QGuiApplication::platformName()), ticks, kWarmUp);
        MainWindowTicks(ticks);
        ChartAloneTicks(ticks);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_tick: %s\n", e.what());
        return 1;
    }
    return 0;
}
