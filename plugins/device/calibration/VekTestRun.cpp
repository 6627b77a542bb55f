// The calibration run's states: start, entry detection, recording, load
// steps towards the check points, captures and stop.

#include "plugins/device/calibration/VekTest.h"

#include "plugins/device/calibration/VekChartListener.h"
#include "plugins/device/calibration/VekTestView.h"
#include "package/channels/ExportChannelTestTime.h"
#include "package/files/Format.h"
#include "package/files/SysFunction.h"
#include "plugins/device/link/VekClock.h"
#include "plugins/device/model/Controller.h"
#include "plugins/device/model/SampleParam.h"
#include "plugins/device/model/VekDevice.h"
#include "package/registry/Sys.h"

#include <algorithm>
#include <cmath>

namespace {

bool Running(TTestState state)
{
    return state != tsNone && state != tsAfter && state != tsStop;
}

// A setting text as a Boolean or number; fallback for anything unreadable.
bool ReadBool(const QString& text, bool fallback)
{
    try {
        return StrToBool(text);
    } catch (const std::exception&) {
        return fallback;
    }
}

double ReadFloat(const QString& text, double fallback)
{
    try {
        return StrToFloat(text);
    } catch (const std::exception&) {
        return fallback;
    }
}

} // namespace

// ---- start ----------------------------------------------------------------------------

bool TVekTest::Run()
{
    if (!PrepareRecord(true))
        return false;
    if (!RunPrecheck())
        return false;
    ShowStatus5(QString::fromUtf8("开始校准"));
    if (!m_speedChannel) {
        BindSpeedChannel();
        ApplySpeedCustom(true);
    }
    ApplyTimeFactor();
    StartRun();
    sys().SetTestState(tsBefore);
    return true;
}

bool TVekTest::RunPrecheck()
{
    if (!m_device->CheckReady() || !m_device->ControllerObject().WaitAfterStop())
        return false;
    if (!m_protectSent && !SendProtectLimits()) {
        sys().Dialogs()->ShowError(QStringLiteral("保护参数发送失败!"));
        return false;
    }
    return true;
}

void TVekTest::ApplyTimeFactor()
{
    m_testTime->Factor = ReadBool(SpeedSetting(QStringLiteral("P06")), false)
                             ? ReadFloat(SpeedSetting(QStringLiteral("P07")), 0)
                             : 0;
}

void TVekTest::StartRun()
{
    BindSpeedChannel();
    m_procedure->ClearMeasurements();
    if (m_view)
        m_view->PointsChanged();
    m_judge = m_procedure->Judge();
    m_points = m_procedure->GetCheckPoints();
    m_lastIndex = -1;
    for (IVekChartListener* chart : m_charts)
        chart->ClearChart();
    m_pointIndex = 0;
    m_lastCaptureTick = 0;
    m_slowPending = false;
    m_runStart = ClockMs();
    m_watch.Bind(m_loadChannel);
    m_watch.Start(m_runStart);
    m_unconfirmed.Reset();
    m_testTime->Start();
    switch (m_judge.Mode) {
    case 1:
        NextPoint();
        break;
    case 2:
        // The manual mode starts with one step at the fast speed towards 1.1
        // times the last check point, as the panel's fast command does.
        if (m_points.empty())
            break;
        if (SendLoadStepText(m_judge.FastSpeed, double(m_points.back()) * 1.1))
            ApplySpeedOpen(true, m_judge.FastSpeed);
        else
            sys().Dialogs()->ShowError(QStringLiteral("发送失败!"));
        break;
    default:
        break;
    }
}

void TVekTest::NextPoint()
{
    if (m_pointIndex >= int(m_points.size()))
        return;
    const double point = m_points[size_t(m_pointIndex)];
    m_switchAt = point - m_judge.Advance;
    double speed = m_judge.FastSpeed;
    double target = point;
    if (m_loadChannel && m_loadChannel->CurrValue() >= m_switchAt) {
        m_slowPending = false;
        speed = m_judge.SlowSpeed;
        target = point + 10.0 * m_judge.Advance;
    } else {
        m_slowPending = true;
    }
    if (SendLoadStepText(speed, target))
        ApplySpeedOpen(true, speed);
    else
        Stop();
}

bool TVekTest::ManualStep(bool fast)
{
    const auto& rows = m_procedure->Rows();
    if (rows.empty())
        throw EConvertError(QStringLiteral("校准点输入有误!"));
    const TTestJudge& judge = m_procedure->Judge();
    const double target = StrToFloat(rows.back().Check) * 1.1 * judge.UnitFactor;
    const double speed = fast ? judge.FastSpeed : judge.SlowSpeed;
    if (!SendLoadStepText(speed, target))
        return false;
    ApplySpeedOpen(true, speed);
    return true;
}

bool TVekTest::SendLoadStepText(double speed, double target)
{
    IExportControlChannel* control = &m_device->ControlChannel(DataIndex());
    TStepValue step;
    step.Kind = 1;
    step.SpeedChannel = control;
    step.TargetChannel = control;
    step.HoldChannel = control;
    step.Speed = speed;
    step.Target = target;
    step.Hold = kHoldUntilStopped;
    const bool accepted = m_device->ControllerObject().RunStep(step);
    if (!accepted) {
        ShowStatus5(QString::fromUtf8("发送加载步骤失败!"));
        return false;
    }
    m_testTime->Rate = speed;
    const double k = UnitFactor();
    const QString sign = m_procedure->Judge().UnitSign;
    ShowStatus5(QString::fromUtf8("加载速度:%1 目标值:%2 保持时间:%3")
                    .arg(FormatStr(speed / k, 3) + sign + QStringLiteral("/s"), FormatStr(target / k, 3) + sign,
                         QString::number(kHoldUntilStopped) + QStringLiteral("s")));
    return true;
}

// ---- state machine --------------------------------------------------------------------

bool TVekTest::Execute()
{
    TSys& s = sys();
    // A run whose controller is out of reach cannot be steered: it ends,
    // and the stop's failure is reported rather than a stopped machine claimed.
    if (Running(s.TestState()) && s.TestState() != tsFinally) {
        const QString lost = LinkLost();
        if (!lost.isEmpty()) {
            Stop();
            ShowStatus5(lost);
            s.Dialogs()->ShowError(lost);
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
        s.SetTestState(tsTest);
        RecordSample();
        break;
    case tsTest:
        RecordSample();
        break;
    case tsFinally:
        s.SetTestState(tsAfter);
        SaveRunResults();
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

QString TVekTest::LinkLost()
{
    const qint64 now = ClockMs();
    TController& controller = m_device->ControllerObject();
    const int status = controller.Status();
    const qint64 unconfirmed = m_unconfirmed.Note(status, kStatusCommandMismatch, now);
    const QString lost = VekStatusText(kStatusContactLost);
    if (!m_device->IsConnected() || status == kStatusContactLost || m_watch.Silent(now))
        return QStringLiteral("试验停止:") + lost;
    if (unconfirmed >= m_watch.LostContactMs())
        return QStringLiteral("试验停止:") + lost + QStringLiteral(" (") + VekStatusText(status) + QStringLiteral(")");
    return QString();
}

void TVekTest::WaitEntry()
{
    // Only a reading of a new frame counts: a stalled link repeats its last one.
    if (!m_watch.Take(ClockMs()))
        return;
    const float load = float(m_watch.Frame().Value);
    if (!m_judge.Entered && load >= m_judge.EntryValue)
        m_judge.Entered = true;
    if (m_judge.Entered && WindowRising(load))
        EntryReached();
}

bool TVekTest::WindowRising(float load)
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
    if (m_judge.Count < window) {
        buffer[size_t(m_judge.Count)] = sample;
    } else {
        for (int i = 0; i + 1 < window; ++i)
            buffer[size_t(i)] = buffer[size_t(i + 1)];
        buffer[size_t(window - 1)] = sample;
    }
    ++m_judge.Count;
    if (m_judge.Count <= window)
        return false;
    if (buffer[0].load < m_judge.EntryValue)
        return false;
    for (int i = 0; i + 1 < window; ++i)
        if (buffer[size_t(i)].load >= buffer[size_t(i + 1)].load)
            return false;
    return true;
}

void TVekTest::EntryReached()
{
    m_testTime->Start();
    sys().SetTestState(tsEntry);
    const int window = m_judge.Window;
    if (window <= 0) {
        AddReading();
        return;
    }
    const float t0 = m_judge.Buffer[0].time;
    const float tLast = m_judge.Buffer[size_t(window - 1)].time;
    for (int i = 0; i < window; ++i) {
        TTestData sample = m_judge.Buffer[size_t(i)];
        sample.time -= t0;
        AddSample(sample);
    }
    m_testTime->ShiftStart(m_testTime->StartTime() - double(tLast - t0));
}

void TVekTest::RecordSample()
{
    if (m_watch.Take(ClockMs()))
        AddReading();
}

void TVekTest::AddReading()
{
    TTestData sample;
    sample.time = float(m_testTime->CurrValue());
    sample.load = float(m_watch.Frame().Value);
    sample.valve = float(m_valveChannel ? m_valveChannel->CurrValue() : 0);
    sample.loadspeed = float(m_speedChannel ? m_speedChannel->CurrValue() : 0);
    AddSample(sample);
}

void TVekTest::AddSample(const TTestData& sample)
{
    m_lastSample = sample;
    if (sample.time < m_judge.MinTime)
        return;
    ++m_lastIndex;
    m_samples[size_t(m_lastIndex)] = sample;
    for (IVekChartListener* chart : m_charts)
        chart->AddSample(sample);
    if (m_slowPending && m_judge.Mode == 1 && sample.load >= m_switchAt) {
        m_slowPending = false;
        if (SendLoadStepText(m_judge.SlowSpeed, m_switchAt + 11.0 * m_judge.Advance))
            ApplySpeedOpen(true, m_judge.SlowSpeed);
        else
            Stop();
    }
    if (m_lastIndex >= int(m_samples.size()) - 3)
        m_samples.resize(m_samples.size() + kSampleBlock);
}

std::vector<TTestData> TVekTest::StoredSamples() const
{
    return {m_samples.begin(), m_samples.begin() + (m_lastIndex + 1)};
}

// ---- captures and stop ----------------------------------------------------------------

void TVekTest::CapturePoint()
{
    if (sys().TestState() != tsTest)
        return;
    const quint32 now = NowMs();
    if (m_lastCaptureTick != 0 && now - m_lastCaptureTick < kCaptureSpacingMs)
        return;
    // The code of a frame the controller sent after the command, and the
    // force of that same frame: a record kept from a stalled link is no point.
    if (!m_device->AwaitFreshRecord(false)) {
        ShowStatus5(QStringLiteral("没有收到控制器的实时数据, 未采集!"));
        return;
    }
    double code = 0;
    if (!m_device->GetChannelValue(DataIndex(), code))
        return;
    auto* force = dynamic_cast<TExportChannelLoad*>(m_loadChannel);
    const double shown = (force ? force->RecordValue() : m_loadChannel ? m_loadChannel->CurrValue() : 0) / UnitFactor();
    m_procedure->SetMeasuredPoint(m_pointIndex, QString::number(shown, 'f', 2),
                                  QString::number(std::nearbyint(code), 'f', 0));
    m_lastCaptureTick = now;
    ++m_pointIndex;
    if (m_view)
        m_view->PointsChanged();
    if (m_pointIndex >= int(m_points.size())) {
        const QStringList failures = sys().Stop();
        sys().SetTestState(tsFinally);
        if (!failures.isEmpty())
            sys().Dialogs()->ShowError(failures.join(QLatin1Char('\n')));
    } else if (m_judge.Mode == 1) {
        NextPoint();
    }
}

bool TVekTest::Stop()
{
    StopRun();
    return !m_lastStopFailed;
}

void TVekTest::StopRun()
{
    TSys& s = sys();
    const QStringList failures = s.Stop();
    m_lastStopFailed = !failures.isEmpty();
    const TTestState before = s.TestState();
    ShowStatus5(failures.isEmpty() ? QString::fromUtf8("试验停止") : failures.first());
    if (before != tsNone && before != tsStop)
        s.SetTestState(tsStop);
    // Reported once the state is set, so the run has ended whatever the operator answers.
    if (!failures.isEmpty())
        s.Dialogs()->ShowError(failures.join(QLatin1Char('\n')));
    if ((before == tsTest && m_pointIndex >= 2) || before == tsFinally)
        SaveRunResults();
}

bool TVekTest::Up()
{
    if (sys().TestState() != tsNone)
        return false;
    return m_device->ControllerObject().Up(DataIndex());
}

bool TVekTest::Position()
{
    if (sys().TestState() != tsNone)
        return false;
    return m_device->ControllerObject().Position(DataIndex());
}

bool TVekTest::PrepareRecord(bool newCode)
{
    if (!m_procedure->CheckTestParams())
        return false;
    if (newCode) {
        const QString code = m_store->NewCode(m_procedure->GroupNumber);
        if (code.compare(m_procedure->GroupNumber, Qt::CaseInsensitive) != 0) {
            m_procedure->GroupNumber = code;
            if (m_view)
                m_view->GroupNumberChanged();
        }
    }
    return true;
}

void TVekTest::SaveRunResults()
{
    const QString code = m_procedure->GroupNumber;
    std::shared_ptr<IDialog> dialogs = sys().Dialogs();
    bool saved = true;
    try {
        TVekRecordStore::TInfoValues values;
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = m_procedure->TestValue(QStringLiteral("TEST%1").arg(i, 2, 10, QLatin1Char('0')));
        m_store->SaveInfo(code, values);
    } catch (const std::exception&) {
        saved = false;
        dialogs->ShowError(QStringLiteral("Info数据保存失败!"));
    }
    bool param = false;
    try {
        // Points the run did not reach are no part of the record.
        auto rows = m_procedure->GetPointRows();
        for (size_t i = size_t(std::max(m_pointIndex, 0)); i < rows.size(); ++i)
            rows[i] = TCheckData();
        param = m_store->SaveParam(code, rows);
    } catch (const std::exception&) {
    }
    if (!param) {
        saved = false;
        dialogs->ShowError(QStringLiteral("Param数据保存失败!"));
    }
    try {
        m_store->SaveCurve(code, StoredSamples());
    } catch (const std::exception&) {
        saved = false;
        dialogs->ShowError(QStringLiteral("Data数据保存失败!"));
    }
    if (saved)
        ++m_savedRecords;
    if (m_view)
        m_view->CorrectCaliTable();
}

void TVekTest::TestStateChanged(QObject* sender)
{
    auto* change = qobject_cast<TTCState*>(sender);
    if (!change)
        return;
    const bool running = Running(change->NewState);
    if (m_view) {
        m_view->EnableEditing(running);
        if (change->NewState == tsEntry)
            m_view->RegisterHotKeys();
        else if (change->NewState == tsFinally || change->NewState == tsStop)
            m_view->UnregisterHotKeys();
    }
    if (!running)
        ApplySpeedOpen(false, 0);
}

// ---- speed channel and protection -----------------------------------------------------

bool TVekTest::ApplySpeedCustom(bool enabled)
{
    try {
        TSpeedCustom custom;
        custom.Enabled = enabled && StrToBool(SpeedSetting(QStringLiteral("P00")));
        custom.Count = StrToInt(SpeedSetting(QStringLiteral("P01")));
        custom.Span = StrToInt(SpeedSetting(QStringLiteral("P02")));
        if (auto* speed = dynamic_cast<IExportChannelSpeed*>(m_speedChannel))
            speed->SetSpeedCustom(custom);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TVekTest::ApplySpeedOpen(bool enabled, double base)
{
    auto* speed = dynamic_cast<IExportChannelSpeed*>(m_speedChannel);
    if (!speed)
        return;
    try {
        TSpeedOpen open;
        open.Enabled = enabled && ReadBool(SpeedSetting(QStringLiteral("P03")), false);
        open.Base = base;
        open.Band = StrToFloat(SpeedSetting(QStringLiteral("P04"))) * UnitFactor();
        open.Factor = StrToFloat(SpeedSetting(QStringLiteral("P05")));
        speed->SetSpeedOpen(open);
    } catch (const std::exception&) {
    }
}

bool TVekTest::SendProtectLimits()
{
    m_protectSent = false;
    if (!m_device)
        return false;
    TParamAttrItem* group = m_channel->GetChildByKey(QStringLiteral("PROTECT"));
    const auto limit = [&](const char* key) {
        return ReadFloat(group ? group->GetChildValue(QLatin1String(key)) : QString(), 0) * UnitFactor();
    };
    TProtectValue protect;
    protect.Enabled0 = true;
    protect.Enabled1 = true;
    protect.Value0 = limit("P00");
    protect.Value1 = limit("P01");
    protect.Value2 = limit("P02");
    const int position = m_device->Samples().IndexOf(m_channel->StoredKey());
    m_protectSent = m_device->ControllerObject().SetProtect(position, protect);
    return m_protectSent;
}
