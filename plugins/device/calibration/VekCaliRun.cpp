// The calibration run's states: start, entry detection, recording, load
// steps towards the check points, captures, stop and the record.

#include "plugins/device/calibration/VekCaliRun.h"

#include "plugins/device/calibration/VekChartListener.h"
#include "plugins/device/calibration/VekRunChannels.h"
#include "plugins/device/calibration/VekTest.h"
#include "plugins/device/calibration/VekTestView.h"
#include "package/channels/ExportChannelTestTime.h"
#include "package/registry/Sys.h"
#include "plugins/device/link/VekClock.h"
#include "plugins/device/model/Controller.h"
#include "plugins/device/model/SampleParam.h"
#include "plugins/device/model/VekDevice.h"

#include <algorithm>
#include <cmath>

// The test must outlive this object; every device, channel, procedure and view access goes through
// it.
TVekCaliRun::TVekCaliRun(TVekTest& test)
    : m_test(test)
{
}

void TVekCaliRun::ResetSamples()
{
    // The storage grows to one block, but a larger one keeps its size; old samples are simply
    // overwritten.
    ClearCurve();
    if (int(m_samples.size()) < kSampleBlock)
        m_samples.resize(kSampleBlock);
}

void TVekCaliRun::FreeSamples()
{
    // Storage freed this way still grows again a block at a time in AddSample.
    m_samples.clear();
    m_samples.shrink_to_fit();
    m_lastIndex = -1;
}

void TVekCaliRun::ClearCurve()
{
    m_lastIndex = -1;
    for (IVekChartListener* chart : m_charts)
        chart->ClearChart();
}

// ---- start ----------------------------------------------------------------------------

bool TVekCaliRun::Start()
{
    TVekRunChannels& channels = m_test.RunChannels();
    TVekProcedure& procedure = m_test.Procedure();
    channels.BindSpeed();
    // Measurements are cleared before the view is told, so no point from an earlier run is shown.
    procedure.ClearMeasurements();
    if (IVekTestView* view = m_test.Windows().View())
        view->PointsChanged();
    // A copy: entry detection changes its Entered, Count and Buffer for this run only.
    m_judge = procedure.Judge();
    m_points = procedure.GetCheckPoints();
    ClearCurve();
    m_pointIndex = 0;
    m_lastCaptureTick = 0;
    m_slowPending = false;
    // The watch and the lost-link checks count from this same instant.
    m_runStart = ClockMs();
    m_watch.Bind(channels.Load());
    m_watch.Start(m_runStart);
    m_unconfirmed.Reset();
    m_test.TestTime()->Start();
    switch (m_judge.Mode) {
    case 1:
        // With no check points, NextPoint sends nothing and returns true.
        if (!NextPoint()) {
            // A refused step may still have reached the controller (its echo
            // lost): the machine is stopped before the run is given up.
            const QStringList failures = sys().Stop();
            sys().Dialogs()->ShowError(QStringLiteral("发送失败!"));
            if (!failures.isEmpty())
                sys().Dialogs()->ShowError(failures.join(QLatin1Char('\n')));
            return false;
        }
        break;
    case 2:
        // The manual mode starts with one step at the fast speed towards 1.1
        // times the last check point, as the panel's fast command does.
        if (m_points.empty())
            break;
        // For example, a last point of 500 gives a step towards 550. A refused step is reported,
        // but the run still starts.
        if (!channels.LoadStep(m_judge.FastSpeed, double(m_points.back()) * 1.1))
            sys().Dialogs()->ShowError(QStringLiteral("发送失败!"));
        break;
    default:
        break;
    }
    return true;
}

bool TVekCaliRun::NextPoint()
{
    if (m_pointIndex >= int(m_points.size()))
        return true;
    const double point = m_points[size_t(m_pointIndex)];
    // For example, point 1000 with Advance 20 switches at 980. A force already at 980 or more
    // steps slowly towards 1200; otherwise the step goes fast towards 1000 and the slow step is
    // left pending for AddSample.
    m_switchAt = point - m_judge.Advance;
    double speed = m_judge.FastSpeed;
    double target = point;
    IExportChannel* load = m_test.RunChannels().Load();
    if (load && load->CurrValue() >= m_switchAt) {
        m_slowPending = false;
        speed = m_judge.SlowSpeed;
        target = point + 10.0 * m_judge.Advance;
    } else {
        m_slowPending = true;
    }
    return m_test.RunChannels().LoadStep(speed, target);
}

// ---- state machine --------------------------------------------------------------------

bool TVekCaliRun::Step()
{
    TSys& s = sys();
    // The link is not checked while finishing after the last point. Stop sets tsStop, so true is
    // returned and the next tick reaches tsNone.
    if (TVekTest::Running(s.TestState()) && s.TestState() != tsFinally) {
        const QString lost = LinkLost();
        if (!lost.isEmpty()) {
            Stop(lost);
            return s.TestState() != tsNone;
        }
    }
    switch (s.TestState()) {
    case tsPrepare:
        s.SetTestState(tsBefore);
        WaitEntry();
        break;
    case tsBefore:
        WaitEntry();
        break;
    case tsEntry:
        // tsEntry is set by EntryReached; the next tick starts the test and records a reading.
        s.SetTestState(tsTest);
        RecordSample();
        break;
    case tsTest:
        RecordSample();
        break;
    case tsFinally:
        s.SetTestState(tsAfter);
        // The record is saved between tsAfter and tsNone within this one tick.
        SaveResults();
        s.SetTestState(tsNone);
        break;
    case tsAfter:
    case tsStop:
        s.SetTestState(tsNone);
        break;
    case tsNone:
        break;
    }
    return s.TestState() != tsNone;
}

QString TVekCaliRun::LinkLost()
{
    const qint64 now = ClockMs();
    TVekDevice& device = *m_test.Device();
    TController& controller = device.ControllerObject();
    const int status = controller.Status();
    // Called before any early return, so the hold time is updated on every check.
    const qint64 unconfirmed = m_unconfirmed.Note(status, kStatusCommandMismatch, now);
    const QString lost = VekStatusText(kStatusContactLost);
    // The order decides which reason wins: link and frame failures first, then a channel beyond
    // its table, then unconfirmed commands.
    if (!device.IsConnected() || status == kStatusContactLost || m_watch.Silent(now) || m_watch.Broken())
        return QStringLiteral("试验停止:") + lost;
    if (status == kStatusBeyondTable)
        return QStringLiteral("试验停止:") + device.GetErrorText(status);
    if (unconfirmed >= m_watch.LostContactMs())
        return QStringLiteral("试验停止:") + lost + QStringLiteral(" (") + VekStatusText(status) + QStringLiteral(")");
    return QString();
}

void TVekCaliRun::WaitEntry()
{
    // Only a reading of a new frame counts: a stalled link repeats its last one.
    if (!m_watch.Take(ClockMs()))
        return;
    const float load = float(m_watch.Frame().Value);
    // Entered latches, so later frames are judged even if the force drops below EntryValue.
    if (!m_judge.Entered && load >= m_judge.EntryValue)
        m_judge.Entered = true;
    if (m_judge.Entered && WindowRising(load))
        EntryReached();
}

bool TVekCaliRun::WindowRising(float load)
{
    const int window = m_judge.Window;
    if (window <= 0)
        return true;
    TTestData sample;
    // Seconds since the start of the run: a single keeps its milliseconds
    // there, where seconds since the machine started would lose them.
    sample.time = float(double(ClockMs() - m_runStart) * 0.001);
    sample.load = load;
    auto& buffer = m_judge.Buffer;
    // The buffer keeps the last window samples, oldest at index 0.
    if (m_judge.Count < window) {
        buffer[size_t(m_judge.Count)] = sample;
    } else {
        for (int i = 0; i + 1 < window; ++i)
            buffer[size_t(i)] = buffer[size_t(i + 1)];
        buffer[size_t(window - 1)] = sample;
    }
    ++m_judge.Count;
    // For example, with EntryValue 10 and window 3, frames 10, 12, 11, 13 fail at 13 (buffer 12,
    // 11, 13), and 14 succeeds (buffer 11, 13, 14).
    if (m_judge.Count <= window)
        return false;
    if (buffer[0].load < m_judge.EntryValue)
        return false;
    for (int i = 0; i + 1 < window; ++i)
        if (buffer[size_t(i)].load >= buffer[size_t(i + 1)].load)
            return false;
    return true;
}

void TVekCaliRun::EntryReached()
{
    TExportChannelTestTime& time = *m_test.TestTime();
    time.Start();
    sys().SetTestState(tsEntry);
    const int window = m_judge.Window;
    if (window <= 0) {
        AddReading();
        return;
    }
    const float t0 = m_judge.Buffer[0].time;
    const float tLast = m_judge.Buffer[size_t(window - 1)].time;
    // The buffered samples are rebased so the oldest is at 0; times 4.0 to 4.2 become 0 to 0.2.
    // The test time then starts 0.2 earlier so later readings follow on.
    for (int i = 0; i < window; ++i) {
        TTestData sample = m_judge.Buffer[size_t(i)];
        sample.time -= t0;
        AddSample(sample);
    }
    time.ShiftStart(time.StartTime() - double(tLast - t0));
}

void TVekCaliRun::RecordSample()
{
    if (m_watch.Take(ClockMs()))
        AddReading();
}

void TVekCaliRun::AddReading()
{
    const TVekRunChannels& channels = m_test.RunChannels();
    TTestData sample;
    sample.time = float(m_test.TestTime()->CurrValue());
    sample.load = float(m_watch.Frame().Value);
    // A missing valve or speed channel records 0.
    sample.valve = float(channels.Valve() ? channels.Valve()->CurrValue() : 0);
    sample.loadspeed = float(channels.Speed() ? channels.Speed()->CurrValue() : 0);
    AddSample(sample);
}

void TVekCaliRun::AddSample(const TTestData& sample)
{
    // A sample before MinTime is not stored or charted, and it cannot trigger the slow step.
    if (sample.time < m_judge.MinTime)
        return;
    ++m_lastIndex;
    // The storage grows a block at a time; at index 1024 with 1024 slots it becomes 2048.
    if (m_lastIndex >= int(m_samples.size()))
        m_samples.resize(size_t(m_lastIndex) + kSampleBlock);
    m_samples[size_t(m_lastIndex)] = sample;
    for (IVekChartListener* chart : m_charts)
        chart->AddSample(sample);
    // This happens once, in automatic mode. m_switchAt + 11 × Advance equals point + 10 × Advance,
    // the target NextPoint uses. A refused step stops the run without a reason.
    if (m_slowPending && m_judge.Mode == 1 && sample.load >= m_switchAt) {
        m_slowPending = false;
        if (!m_test.RunChannels().LoadStep(m_judge.SlowSpeed, m_switchAt + 11.0 * m_judge.Advance))
            Stop();
    }
}

std::vector<TTestData> TVekCaliRun::StoredSamples() const
{
    // With m_lastIndex at -1 the result is empty.
    return {m_samples.begin(), m_samples.begin() + (m_lastIndex + 1)};
}

// ---- captures and stop ----------------------------------------------------------------

void TVekCaliRun::Capture()
{
    if (sys().TestState() != tsTest)
        return;
    const quint32 now = NowMs();
    // Zero means no capture yet in this run, and the unsigned difference survives a clock wrap.
    if (m_lastCaptureTick != 0 && now - m_lastCaptureTick < kCaptureSpacingMs)
        return;
    TVekDevice& device = *m_test.Device();
    TSampleParam& channel = *m_test.Channel();
    // The code of a frame the controller sent after the command, and the
    // force of that same frame: a record kept from a stalled link is no point.
    if (!device.Link().AwaitFreshRecord(false)) {
        TVekTest::ShowRunStatus(QStringLiteral("没有收到控制器的实时数据, 未采集!"));
        return;
    }
    // A frame after a break in the frames since the run's last reading: what
    // the force did in between is unknown, the link counts as lost (the next
    // tick ends the run) and no point is taken from it.
    if (m_watch.Broken() || device.Link().GapCount() != m_watch.TakenGaps()) {
        TVekTest::ShowRunStatus(VekStatusText(kStatusContactLost) + QStringLiteral(", 未采集!"));
        return;
    }
    double code = 0;
    if (!device.GetChannelValue(channel.GetDataIndex(), code))
        return;
    IExportChannel* load = m_test.RunChannels().Load();
    auto* force = dynamic_cast<TExportChannelLoad*>(load);
    // For example, a force of 1234 with factor 1000 is stored as "1.23", and the code is rounded
    // to a whole number.
    const double shown = (force ? force->RecordValue() : load ? load->CurrValue() : 0) / channel.UnitFactor();
    m_test.Procedure().SetMeasuredPoint(m_pointIndex, QString::number(shown, 'f', 2),
                                        QString::number(std::nearbyint(code), 'f', 0));
    m_lastCaptureTick = now;
    // From here m_pointIndex counts the captured points, which Stop and SaveResults rely on.
    ++m_pointIndex;
    if (IVekTestView* view = m_test.Windows().View())
        view->PointsChanged();
    if (m_pointIndex >= int(m_points.size())) {
        const QStringList failures = sys().Stop();
        // tsFinally lets the next Step save the record and end the run.
        sys().SetTestState(tsFinally);
        if (!failures.isEmpty())
            sys().Dialogs()->ShowError(failures.join(QLatin1Char('\n')));
    } else if (m_judge.Mode == 1 && !NextPoint()) {
        Stop();
    }
}

bool TVekCaliRun::Stop(const QString& reason)
{
    TSys& s = sys();
    const QStringList failures = s.Stop();
    // The state is read after the machine stops, so a run already in tsFinally still counts as
    // finishing.
    const TTestState before = s.TestState();
    TVekTest::ShowRunStatus(failures.isEmpty() ? QString::fromUtf8("试验停止") : failures.first());
    // tsStop also keeps Step's tsFinally branch from saving a second time.
    if (before != tsNone && before != tsStop)
        s.SetTestState(tsStop);
    // Why the run ended comes before what follows from it: the stop's
    // failure and the calibration-table correction of the record.
    if (!reason.isEmpty()) {
        TVekTest::ShowRunStatus(reason);
        s.Dialogs()->ShowError(reason);
    }
    // Reported once the state is set, so the run has ended whatever the operator answers.
    if (!failures.isEmpty())
        s.Dialogs()->ShowError(failures.join(QLatin1Char('\n')));
    if ((before == tsTest && m_pointIndex >= 2) || before == tsFinally)
        SaveResults();
    return failures.isEmpty();
}

void TVekCaliRun::SaveResults()
{
    TVekProcedure& procedure = m_test.Procedure();
    TVekRecordStore& store = m_test.Store();
    const QString code = procedure.GroupNumber;
    std::shared_ptr<IDialog> dialogs = sys().Dialogs();
    bool saved = true;
    try {
        TVekRecordStore::TInfoValues values;
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = procedure.TestValue(QStringLiteral("TEST%1").arg(i, 2, 10, QLatin1Char('0')));
        store.SaveInfo(code, values);
    } catch (const std::exception&) {
        saved = false;
        dialogs->ShowError(QStringLiteral("Info数据保存失败!"));
    }
    // Each of the three parts is tried on its own; a failure is reported and the rest still run.
    bool param = false;
    try {
        // Points the run did not reach are no part of the record.
        auto rows = procedure.GetPointRows();
        for (size_t i = size_t(std::max(m_pointIndex, 0)); i < rows.size(); ++i)
            rows[i] = TCheckData();
        // A false return and an exception both count as a failed save.
        param = store.SaveParam(code, rows);
    } catch (const std::exception&) {
    }
    if (!param) {
        saved = false;
        dialogs->ShowError(QStringLiteral("Param数据保存失败!"));
    }
    try {
        store.SaveCurve(code, StoredSamples());
    } catch (const std::exception&) {
        saved = false;
        dialogs->ShowError(QStringLiteral("Data数据保存失败!"));
    }
    // The counter rises only when all three parts were saved.
    if (saved)
        ++m_savedRecords;
    if (IVekTestView* view = m_test.Windows().View())
        view->CorrectCaliTable();
}

// ---- the clock ------------------------------------------------------------------------

quint32 TVekCaliRun::NowMs() const
{
    return m_test.Device()->Clock().Now();
}

qint64 TVekCaliRun::ClockMs()
{
    const quint32 reading = NowMs();
    // The unsigned difference crosses a wrap: readings 4294967290 then 6 add 12. The first call
    // adds the whole first reading, and calls must come less than 2^32 ms apart.
    m_clockMs += quint32(reading - m_clockReading);
    m_clockReading = reading;
    return m_clockMs;
}
