#include "plugins/testmethod/common/run/BlockRun.h"

#include "plugins/testmethod/common/MethodTest.h"

#include "plugins/testmethod/common/TestText.h"

#include "package/files/Format.h"
#include "package/registry/Sys.h"

#include <algorithm>

namespace TestMethod {

namespace {
constexpr int kStatusContactLost = 255;     // a controller that stopped answering
constexpr int kStatusCommandMismatch = 254; // a controller that does not confirm the commands
constexpr int kStatusBeyondTable = 253;     // a controller heard whose readings lie beyond a channel's table

qint64 NowMs()
{
    return sys().Clock().Milliseconds();
}

double SecondsSince(qint64 tick)
{
    return double(NowMs() - tick) * 0.001;
}

bool Loading(TTestState state)
{
    return state == tsPrepare || state == tsBefore || state == tsEntry || state == tsTest;
}

void ShowError(const QString& text)
{
    sys().Dialogs()->ShowError(text);
}
} // namespace

TBlockRun::TBlockRun(TMethodTest& test)
    : m_test(test)
{
}

void TBlockRun::Begin()
{
    m_restartPending = false;
    m_waitPending = true;
    m_waitTick = NowMs();
    m_runStart = m_waitTick;
    m_watch.Bind(m_test.LoadChannel());
    m_watch.Start(m_runStart);
    m_age.Reset();
    for (TCodeHold& hold : m_unconfirmed)
        hold.Reset();
}

void TBlockRun::ArmEntry(double waitLimit, float entryForce, int riseSamples)
{
    m_waitLimit = waitLimit;
    m_entry.Reset(entryForce, riseSamples);
}

void TBlockRun::Cancel()
{
    m_restartPending = false;
    m_waitPending = false;
}

void TBlockRun::SetRestart(double delay)
{
    m_restartDelay = delay;
    m_restartPending = delay > 0;
    if (m_restartPending)
        m_restartTick = NowMs();
}

// ---- ticks -----------------------------------------------------------------------------------

void TBlockRun::StepTest()
{
    TSys& s = sys();
    QString why;
    if (Loading(s.TestState()) && LinkLost(why)) {
        m_test.StopFor(why);
        return;
    }
    try {
        RunTick();
    } catch (...) {
        // A failing step never leaves the machine loading on its own.
        if (Loading(s.TestState()) || s.TestState() == tsFinally) {
            TMethodTest::ReportStopFailure(TMethodTest::StopMachine());
            Cancel();
            s.SetTestState(tsStop);
        }
        throw;
    }
}

void TBlockRun::RunTick()
{
    TSys& s = sys();
    switch (s.TestState()) {
    case tsNone:
        RestartCountdown();
        break;
    case tsPrepare:
        s.SetTestState(tsBefore);
        WaitEntry();
        break;
    case tsBefore:
        WaitEntry();
        break;
    case tsEntry:
        s.SetTestState(tsTest);
        [[fallthrough]];
    case tsTest:
        // Without a new frame the tick records nothing.
        if (TakeReading())
            RecordReading();
        break;
    case tsFinally:
        s.SetTestState(tsAfter);
        m_test.FinishBlock();
        s.SetTestState(tsNone);
        break;
    case tsAfter:
    case tsStop:
        s.SetTestState(tsNone);
        break;
    }
}

void TBlockRun::WaitEntry()
{
    // Only a reading of a new frame counts towards the entry: a tick faster
    // than the frames, or a stalled link, would offer one frame again and again.
    if (TakeReading() && m_entry.Offer(RunSeconds(), float(m_watch.Frame().Value))) {
        TMethodTest::ShowStatus(5, Utf8("进入入口力"));
        BeginLoading();
    } else {
        EntryCountdown();
    }
}

bool TBlockRun::TakeReading()
{
    const qint64 now = NowMs();
    if (!m_watch.Take(now))
        return false;
    m_age.Take(now, m_watch.Frame().Time);
    return true;
}

float TBlockRun::RunSeconds() const
{
    return float(double(NowMs() - m_runStart) * 0.001);
}

void TBlockRun::RecordReading()
{
    float time = float(m_test.TimeChannel()->CurrValue());
    const TChannelFrame& frame = m_watch.Frame();
    const TChannelFrame& peak = m_watch.Peak();
    const TSampleRecord& record = m_test.Record();
    const int last = record.LastSample();
    // A frame that waited for a tick held up: at the time it was fresh. The
    // reading before may itself have been stored up to the slack late (a
    // frame that young counts as its tick's own), so a frame that followed
    // it closely can come out before it: the curve keeps its order, and the
    // frame then follows that reading by the controller's own spacing, never
    // later than the tick.
    if (const float late = float(m_age.Late()); late > 0) {
        float at = time - late;
        if (!(at > record.LastTime())) {
            const float next = record.LastTime() + float(m_age.Moved());
            at = next > record.LastTime() ? std::min(time, next) : time;
        }
        time = at;
    }
    // A frame of this tick higher than its newest one and than the block so
    // far: the peak a late tick would lose, recorded at its own time.
    if (last >= 0 && peak.Value > frame.Value && float(peak.Value) > record.PeakLoad()) {
        const float before = record.Sample(last).Time;
        float at = time - float(frame.Time - peak.Time);
        if (!(at > before && at < time))
            at = before + (time - before) / 2;
        if (at > before && at < time) {
            m_test.ProcessSample(at, float(peak.Value));
            if (sys().TestState() == tsFinally)
                return;
        }
    }
    m_test.ProcessSample(time, float(frame.Value));
}

void TBlockRun::EntryCountdown()
{
    if (!m_waitPending)
        return;
    const double remaining = m_waitLimit - SecondsSince(m_waitTick);
    if (remaining >= 0) {
        TMethodTest::ShowStatus(5, Format(Utf8("运行等待时间还剩余:%.fs"), {remaining}));
        return;
    }
    m_waitPending = false;
    m_test.Stop();
    TMethodTest::ShowStatus(5, Utf8("超出运行等待时间,试验停止!"));
}

void TBlockRun::BeginLoading()
{
    const QString fault = DeviceErrorText();
    if (!fault.isEmpty()) {
        m_test.Stop();
        TMethodTest::ShowStatus(5, fault);
        ShowError(fault);
        return;
    }
    TExportChannelTestTime* clock = m_test.TimeChannel();
    TMethodTest::ShowStatus(5, m_test.LoadingText());
    clock->Start();
    sys().SetTestState(tsEntry);
    const int kept = m_entry.Kept();
    if (m_entry.RiseSamples() < 1) {
        RecordReading();
    } else if (kept > 0) {
        const float first = m_entry.Reading(0).Time;
        for (int i = 0; i < kept; ++i)
            m_test.ProcessSample(m_entry.Reading(i).Time - first, m_entry.Reading(i).Load);
        clock->ShiftStart(clock->StartTime() - double(m_entry.Reading(kept - 1).Time - first));
    }
    m_waitPending = false;
}

QString TBlockRun::DeviceErrorText() const
{
    IDevice* load = m_test.LoadDevice();
    if (!load)
        return Utf8("找不到载荷设备");
    IDeviceConnect* link = load->GetConnect();
    if (link && link->GetErrorCode() != 0)
        return Utf8("载荷设备存在错误");
    if (m_test.NoControlDevice())
        return QString();
    IDevice* control = m_test.ControlDevice();
    if (!control)
        return Utf8("找不到控制设备");
    link = control->GetConnect();
    if (link && link->GetErrorCode() != 0)
        return Utf8("控制设备存在错误");
    return QString();
}

bool TBlockRun::LinkLost(QString& text)
{
    const qint64 now = NowMs();
    IDevice* load = m_test.LoadDevice();
    size_t slot = 0;
    for (IDevice* device : {load, m_test.NoControlDevice() ? nullptr : m_test.ControlDevice()}) {
        TCodeHold& unconfirmed = m_unconfirmed[slot++];
        IDeviceConnect* link = device ? device->GetConnect() : nullptr;
        if (!link) {
            unconfirmed.Reset();
            continue;
        }
        const bool connected = link->IsConnected();
        const int code = connected ? link->GetErrorCode() : kStatusContactLost;
        const qint64 held = unconfirmed.Note(code, kStatusCommandMismatch, now);
        if (code == kStatusBeyondTable) {
            text = Utf8("试验停止:") + device->GetDisplay() + QLatin1Char(' ') + link->GetErrorText(code);
            return true;
        }
        // A break in the load channel's frames ends the run as silence does,
        // whenever the run gets to see it (a dialog may have held it up).
        const bool silent = device == load && (m_watch.Silent(now) || m_watch.Broken());
        if (code != kStatusContactLost && !silent && held < m_watch.LostContactMs())
            continue;
        const QString reason = link->GetErrorText(kStatusContactLost);
        text = Utf8("试验停止:") + device->GetDisplay() + QLatin1Char(' ')
            + (reason.isEmpty() ? Utf8("与控制器失去联系") : reason);
        if (code == kStatusCommandMismatch && !silent)
            text += QStringLiteral(" (") + link->GetErrorText(kStatusCommandMismatch) + QLatin1Char(')');
        return true;
    }
    return false;
}

void TBlockRun::RestartCountdown()
{
    if (!m_restartPending)
        return;
    const double remaining = m_restartDelay - SecondsSince(m_restartTick);
    if (remaining >= 0) {
        TMethodTest::ShowStatus(5, Format(Utf8("等待运行剩余时间:%.fs"), {remaining}));
        return;
    }
    m_restartPending = false;
    m_test.StartTest();
}

} // namespace TestMethod
