// One tick of the main window while a strength block runs, against drawing
// the chart's points with QPainter.
//
// The main program starts on a scratch copy of the program folder with the
// default strength test and its screen (value displays across the top, the
// run panel at the side, the load curve in the centre), on vek-sim through
// UDPDLL.so; the window is shown offscreen at 1280 x 800. A block runs on a
// specimen that does not break. Between the timed stretches the block is
// filled by ticks without painting; each timed tick is the window's tick
// followed by the turns of the event loop that hand the chart its points
// and paint what changed, as the tick timer's tick is. The time is CPU time
// of the main thread, the median over the ticks of a stretch (the mean
// beside it), at 1,000, 10,000 and 100,000 samples in the block.
//
// The baseline, measured in the same run: the points the chart draws at that
// moment (those of every series of its chart), drawn as one polyline with
// QPainter in the series' pen into an image of the chart's size, cleared
// first. The chart alone: the same chart view fed one sample a tick in a
// chart window of its own, painted the same way.
//
//   QT_QPA_PLATFORM=offscreen bench/bench_tick [ticks]      (default 50)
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

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QXYSeries>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kLevels[] = {1000, 10000, 100000}; // samples in the block when ticks are timed
constexpr int kWarmUp = 5;                        // ticks before the timed ones at each level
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

// Paint events that reached a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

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
double TimedTick(TfrmMain& window)
{
    const double start = ThreadCpuMs();
    window.tmr1Timer();
    for (int turn = 0; turn < kEventTurns; ++turn)
        QCoreApplication::processEvents();
    return ThreadCpuMs() - start;
}

// The points every series of the chart holds, as one polyline in its pen
// into an image of the chart view's size; CPU ms, median of 31.
double Baseline(QChartView& view, int& points)
{
    QPolygonF line;
    QPen pen;
    for (QAbstractSeries* series : view.chart()->series()) {
        auto* xy = qobject_cast<QXYSeries*>(series);
        if (!xy || xy->count() == 0)
            continue;
        pen = xy->pen();
        const QList<QPointF> held = xy->points();
        // The series after the first start where the one before ended.
        for (qsizetype i = line.isEmpty() ? 0 : 1; i < held.size(); ++i)
            line << view.chart()->mapToPosition(held[i], xy);
    }
    points = int(line.size());
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    for (int i = 0; i < 31; ++i) {
        const double start = ThreadCpuMs();
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHints(view.renderHints());
        painter.setPen(pen);
        painter.drawPolyline(line);
        painter.end();
        times.push_back(ThreadCpuMs() - start);
    }
    return Stats(times).median;
}

void Report(const char* what, int samples, const TStats& tick, double baseline, int points, double paints)
{
    std::printf("%-12s %7d samples: tick %6.3f ms (mean %6.3f), chart paints a tick %.2f; "
                "baseline %6.3f ms for %d points; ratio %5.2f\n",
                what, samples, tick.median, tick.mean, paints, baseline, points, tick.median / baseline);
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
    window->showNormal();
    window->resize(1280, 800);
    window->tmr1()->stop();
    QCoreApplication::processEvents();
    TfrmUILayoutShow* screen = window->TestScreen();
    Check(screen && screen->SlotWidget(QStringLiteral("C")), "no chart on the test screen");
    auto* chartView = screen->SlotWidget(QStringLiteral("C"))->findChild<QChartView*>();
    Check(chartView != nullptr, "no chart view on the test screen");
    PaintCounter chartPaints;
    chartView->viewport()->installEventFilter(&chartPaints);

    window->Actions().Execute(QStringLiteral("actRun"));
    for (int i = 0; i < 2000 && sys().TestState() != tsTest; ++i) {
        TimedTick(*window);
        QThread::msleep(kTickPauseMs);
    }
    Check(sys().TestState() == tsTest, "the block did not start loading");

    // One sample per tick in the block: the fill ticks run without painting,
    // with an event-loop turn now and then.
    int samples = 0;
    for (const int level : kLevels) {
        while (samples < level - kWarmUp - ticks) {
            window->tmr1Timer();
            if (++samples % 1000 == 0)
                QCoreApplication::processEvents();
        }
        Check(sys().TestState() == tsTest, "the block ended while filling");
        std::vector<double> times;
        const int paintsBefore = chartPaints.paints;
        for (int t = 0; t < kWarmUp + ticks; ++t, ++samples) {
            const double ms = TimedTick(*window);
            if (t >= kWarmUp)
                times.push_back(ms);
            QThread::msleep(kTickPauseMs);
        }
        Check(sys().TestState() == tsTest, "the block ended while timed");
        int points = 0;
        const double baseline = Baseline(*chartView, points);
        Report("main window", samples, Stats(times), baseline, points,
               double(chartPaints.paints - paintsBefore) / (kWarmUp + ticks));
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
    view.resize(960, 600);
    view.show();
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
            const double start = ThreadCpuMs();
            axes.AddXY(0, i * 0.2, load(i));
            for (int turn = 0; turn < kEventTurns; ++turn)
                QCoreApplication::processEvents();
            if (t >= kWarmUp)
                times.push_back(ThreadCpuMs() - start);
        }
        int points = 0;
        const double baseline = Baseline(view, points);
        Report("chart alone", i, Stats(times), baseline, points, double(paints.paints - paintsBefore) / (kWarmUp + ticks));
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
        std::printf("timed ticks: median of %d (CPU time of the main thread), after %d warm-up ticks\n", ticks,
                    kWarmUp);
        MainWindowTicks(ticks);
        ChartAloneTicks(ticks);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_tick: %s\n", e.what());
        return 1;
    }
    return 0;
}
