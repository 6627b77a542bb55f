#include "plugins/device/model/Controller.h"

#include "package/intf/WaitFormIntf.h"
#include "plugins/device/model/MonitorList.h"
#include "plugins/device/model/SampleParam.h"
#include "plugins/device/model/StepRule.h"
#include "plugins/device/model/VekConvert.h"
#include "plugins/device/model/VekDeviceContext.h"

#include <algorithm>
#include <cmath>

using namespace Vek;

namespace {

QString ComposeSendError(const QString& text, const QString& reason, const QStringList& sent)
{
    QString message = text;
    if (!reason.isEmpty())
        message += QStringLiteral("\n") + reason;
    if (!sent.isEmpty())
        message += QStringLiteral("\n此前已下发到控制器: ") + sent.join(QStringLiteral(", "));
    return message;
}

}  // namespace

EVekSendError::EVekSendError(const QString& text, const QString& reason, const QStringList& sent)
    : Exception(ComposeSendError(text, reason, sent))
    , m_text(text)
    , m_sent(sent)
{
}

TController::TController(IVekDeviceContext& device, ICommunication* communication, const QString& appPath,
                         IVekClock* clock)
    : m_device(device)
    , m_clock(clock ? clock : &SystemClock())
    , m_adapter(std::make_unique<TVekAdapter>(communication, appPath, m_clock))
{
    m_stopTick = m_clock->Now();
    m_adapter->OnFrameSent = [this](TVekAdapter& adapter) { NotifyMonitors(adapter); };
}

TController::~TController()
{
    m_adapter->OnFrameSent = nullptr;
}

bool TController::Refuse(const QString& reason)
{
    m_lastError = reason;
    return false;
}

bool TController::Sent(bool ok)
{
    m_lastError = ok ? QString() : m_adapter->LastError();
    return ok;
}

bool TController::IsConnected()
{
    return m_device.IsConnected();
}

void TController::Start()
{
    throw Exception(QStringLiteral("控制器不支持Start"));
}

void TController::Keep()
{
    throw Exception(QStringLiteral("控制器不支持Keep"));
}

void TController::SendStep()
{
    throw Exception(QStringLiteral("控制器不支持SendStep"));
}

bool TController::Up(int channel)
{
    if (!IsConnected())
        return Refuse(QStringLiteral("设备未联机"));
    return Moved(Sent(m_adapter->Up(channel)));
}

bool TController::Position(int channel)
{
    if (!IsConnected())
        return Refuse(QStringLiteral("设备未联机"));
    return Moved(Sent(m_adapter->Position(channel)));
}

bool TController::Stop()
{
    if (!IsConnected())
        return Refuse(QStringLiteral("设备未联机"));
    m_adapter->TakeStopConfirmed();  // what an earlier stop left says nothing of this one
    if (!Sent(m_adapter->Stop())) {
        // Unanswered: the controller may be silent for a while and the stop
        // lost on the way. It is sent again once the controller is heard.
        m_stopPending = true;
        m_stopTried = m_clock->Now();
        return false;
    }
    m_stopPending = false;
    m_stopTick = m_clock->Now();
    return true;
}

bool TController::Moved(bool ok)
{
    if (ok)
        m_stopPending = false;
    return ok;
}

// The stop is written again without waiting for its echo: this runs inside
// the tick, and a controller that is heard but does not answer would hold
// the tick, the displays and every window for two echo waits each time. It
// counts as confirmed once the real-time frames reflect the pair it
// announced (the adapter tells).
void TController::RepeatStop()
{
    if (!m_stopPending)
        return;
    if (m_adapter->TakeStopConfirmed()) {
        m_stopPending = false;
        m_stopTick = m_clock->Now();
        return;
    }
    if (m_clock->Now() - m_stopTried < m_adapter->Timing().DS13)
        return;
    m_adapter->PostStop();
    m_stopTried = m_clock->Now();
}

bool TController::Reset()
{
    if (!IsConnected())
        return Refuse(QStringLiteral("设备未联机"));
    return Moved(Sent(m_adapter->Reset()));
}

IStepRule* TController::GetStepRule()
{
    if (!m_stepRule)
        m_stepRule = std::make_unique<TStepRule>();
    return m_stepRule.get();
}

bool TController::StepCodes(const TStepValue& step, int& channel, TVekStep& codes)
{
    TSampleParam* speedParam = m_device.SampleParamOf(step.SpeedChannel);
    if (!speedParam)
        return Refuse(QStringLiteral("加载步的速度通道不属于本设备"));
    channel = speedParam->GetDataIndex();
    if (!RoundToCode(double(float(std::fabs(step.Speed))), codes.Speed))
        return Refuse(QStringLiteral("加载速度无效: %1").arg(step.Speed));
    if (step.TargetChannel) {
        if (!m_device.SampleParamOf(step.TargetChannel))
            return Refuse(QStringLiteral("加载步的目标通道不属于本设备"));
        if (!RoundToCode(double(float(step.Target)), codes.Target))
            return Refuse(QStringLiteral("目标值无效: %1").arg(step.Target));
    } else {
        const TParamAttrItem* master = speedParam->GetChildByKey(QStringLiteral("MASTER"));
        const TParamAttrItem* maxForce = master ? master->GetChildByKey(QStringLiteral("MASTER00")) : nullptr;
        if (!maxForce)
            return Refuse(QStringLiteral("找不到参数:MASTER00"));
        const double value = StrToFloat(maxForce->GetValue()) * double(speedParam->UnitFactor());
        if (!RoundToCode(value, codes.Target))
            return Refuse(QStringLiteral("目标值无效: %1").arg(value));
    }
    // The target field is unsigned: a negative target would reach the
    // controller as a force near 2^32, a step towards the machine's limit.
    if (codes.Target < 0)
        return Refuse(QStringLiteral("目标值无效: %1").arg(codes.Target));
    // The wire field has 16 bits: a longer hold would be cut to another time
    // (70000 s to 4464 s, -1 to 65535 = no limit), so it is refused.
    if (step.Hold < 0 || step.Hold > int(kHoldForever))
        return Refuse(QStringLiteral("保持时间%1 s超出范围0..65535 s, 未下发").arg(step.Hold));
    codes.Channel = channel;
    codes.Hold = step.Hold;
    return true;
}

bool TController::RunStep(const TStepValue& step)
{
    m_lastError.clear();
    if (!IsConnected())
        return Refuse(QStringLiteral("设备未联机"));
    m_step = step;
    int channel = 0;
    TVekStep codes;
    if (!StepCodes(step, channel, codes))
        return false;
    return Moved(Sent(m_adapter->LoadStep(channel, codes)));
}

bool TController::SetProtect(int channel, const TProtectValue& protect)
{
    if (!m_connected)
        return Refuse(QStringLiteral("设备未联机"));
    // Every value is checked before the first command, so a refusal sends
    // nothing. The fields are unsigned: a negative limit would arrive as one
    // near 2^32, a protection that never trips.
    qint64 v0 = 0, v1 = 0, v2 = 0;
    auto code = [this](double value, qint64& out) {
        return (RoundToCode(value, out) && out >= 0 && FitsField(out, 4))
            || Refuse(QStringLiteral("保护值无效: %1, 未下发").arg(value));
    };
    if ((protect.Enabled0 && !code(protect.Value0, v0))
        || (protect.Enabled1 && (!code(protect.Value1, v1) || !code(protect.Value2, v2))))
        return false;
    if (!Sent(m_adapter->ProtectPrepare(channel)) || !Sent(m_adapter->ProtectValue0(channel, kOpProtect, v0)))
        return false;
    if (!protect.Enabled1)
        return Sent(m_adapter->ProtectValue1(channel, kOpProtect, 0));
    return Sent(m_adapter->ProtectValue1(channel, kOpProtect, v1))
        && Sent(m_adapter->ProtectValue2(channel, kOpProtect, v2));
}

TDeviceState TController::GetDeviceState()
{
    switch (m_adapter->GetRealtimeRecord().Status) {
    case 1:
        return dsLoad;
    case 2:
        return dsKeep;
    case 3:
        return dsUnload;
    default:
        return dsNone;
    }
}

int TController::GetValve()
{
    return m_adapter->GetRealtimeRecord().Valve;
}

bool TController::Connect(const QString& link, int port, const QString& settings)
{
    m_gapHeld = false;
    m_connected = m_adapter->OpenConnection(link, port, settings);
    m_lastError = m_connected ? QString() : m_adapter->LastError();
    return m_connected;
}

void TController::PollController(QObject* sender)
{
    if (!m_connected)
        return;
    m_adapter->SendKeepAliveIfDue();
    const bool heard = m_adapter->ReadRealtime();
    if (heard || !m_adapter->UploadOn()) {
        // Without the upload no frame is due: silence then is no lost contact.
        m_lostSeconds = 0;
    } else {
        // Counted from the last frame of any kind: an echo or a reply ends
        // the silence too, so the time our own exchanges held the link (the
        // start of a block) never reads as lost contact.
        qint64 seconds = 0;
        RoundToCode(double(m_adapter->SinceLastReceive()) * 0.001, seconds);
        m_lostSeconds = int(seconds);
    }
    NoteGap();
    // A stop sent while the controller was silent may never have reached it:
    // the machine would go on with its step. Once it is heard, the stop again,
    // also while its readings lie beyond a table (the machine loading on).
    if (heard || m_adapter->Heard())
        RepeatStop();
    if (m_gapHeld || m_lostSeconds >= m_adapter->Timing().DS15 * 0.001) {
        m_status = kStatusContactLost;
    } else {
        m_status = m_adapter->GetRealtimeRecord().ErrorCode;
        // The controller is heard but what a channel measures is beyond its
        // table: no reading, and the operator is told which channel (with a
        // protection the controller reports beside it, GetErrorText).
        if (m_adapter->BeyondChannels() != 0)
            m_status = kStatusBeyondTable;
        if (m_stopPending) {
            // A stop still due is a command not confirmed whatever the
            // frames say: the machine may be loading on (a run that readings
            // beyond a table end sends one), and getting it to stop comes
            // before all else, a reconnection (CheckReady, ClearError), not
            // a clearing of the controller's errors. What the frames say is
            // named beside it (GetErrorText).
            m_status = kStatusCommandMismatch;
        } else if (m_status == 0 && m_adapter->UploadOn() && m_adapter->AckPending()) {
            // The acknowledgement travels in the real-time frames.
            m_status = kStatusCommandMismatch;
        }
    }
    if (m_monitors)
        m_monitors->Refresh(sender);
}

// Frames that came across a gap leave unknown what the machine did in it
// (a peak, a break): the poll that took them reports the link lost, as after
// silence of the lost-contact time. A run steps on every tick between two
// polls, so it ends there as at a lost link and never takes a reading, a
// peak or a break across the gap; the next poll reports the frames again.
void TController::NoteGap()
{
    m_gapHeld = m_adapter->TakeGap();
}

bool TController::WaitAfterStop()
{
    const quint32 start = m_clock->Now();
    const quint32 elapsed = start - m_stopTick;
    if (elapsed > kStopSettleMs)
        return true;
    const quint32 remaining = kStopSettleMs - elapsed;
    const QString text = QStringLiteral("系统复位中...");
    IWaitForm* wait = m_device.WaitForm();
    const quint32 handle = wait ? wait->ShowWait(text, kStopSettleSteps) : 0;
    for (int i = 1; i <= kStopSettleSteps; ++i) {
        const quint32 t = m_clock->Now();
        if (wait)
            wait->StepWait(handle, text);
        if (t - m_stopTick <= kStopSettleMs)
            m_adapter->SendKeepAliveIfDue();
        // Step i ends i tenths of the remaining time after the start of the wait.
        const quint32 stepEnd = remaining * quint32(i) / kStopSettleSteps;
        // The controller goes on sending meanwhile. Its frames are taken in
        // short slices: left in the socket they would fill it within about a
        // second at a frame every few ms, the rest dropped, a gap in the run.
        for (quint32 done = m_clock->Now() - start; done < stepEnd; done = m_clock->Now() - start) {
            m_adapter->ReadRealtime();
            m_clock->Sleep(std::min(stepEnd - done, kStopSettleReadMs));
        }
    }
    if (wait)
        wait->CloseWait(handle);
    return true;
}

IUI* TController::GetControllerUI()
{
    return m_device.ControllerUI(*this);
}

TVekMonitorList& TController::GetMonitorList()
{
    if (!m_monitors)
        m_monitors = std::make_unique<TVekMonitorList>();
    return *m_monitors;
}

void TController::NotifyMonitors(TVekAdapter& adapter)
{
    if (m_monitors)
        m_monitors->FrameSent(adapter);
}
