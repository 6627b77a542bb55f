#pragma once

#include "package/intf/DeviceIntf.h"
#include "plugins/device/link/VekAdapter.h"
#include "package/model/KeyDisplayValue.h"
#include "package/registry/SysException.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class IVekDeviceContext;
class TSampleParam;
class TStepRule;
class TVekMonitorList;

// A group send that stopped at a write: the message begins with the failed
// write ("下发出错SetMaxValve"), then why (the link's reason) and the values
// that reached the controller before it, so the operator knows the
// controller may now hold a mix of old and new values.
class EVekSendError : public Exception
{
public:
    EVekSendError(const QString& text, const QString& reason, const QStringList& sent);
    // "下发出错" + the write's name.
    const QString& Text() const { return m_text; }
    // The keys sent before the failed write, in order.
    const QStringList& Sent() const { return m_sent; }

private:
    QString m_text;
    QStringList m_sent;
};

// Device status codes beside the controller's own 1 .. 7.
inline constexpr int kStatusBeyondTable = 253;      // the controller is heard, a channel's readings lie beyond its table
inline constexpr int kStatusCommandMismatch = 254;  // the controller has not confirmed the last command
inline constexpr int kStatusContactLost = 255;      // no real-time frame for DS15 ms, or frames across a gap

// The device's controller channel as the system sees it (IController): load
// steps, stop, reset, piston up and positioning, protection limits. Owns the
// link to the controller, polls it on every device tick (IOnTime), derives
// the device status code from the real-time frame, and sends a channel's
// parameter groups. One per device, made and freed by the device.
class TController : public TKeyDisplayValue, public virtual IController, public virtual IOnTime
{
public:
    // device: the owner (borrowed, outlives the controller). communication:
    // the transport loader (borrowed). appPath: the program folder, ending in
    // "/". clock: borrowed; nullptr takes the system clock.
    TController(IVekDeviceContext& device, ICommunication* communication, const QString& appPath,
                IVekClock* clock = nullptr);
    ~TController() override;

    // ---- IController
    // A new monitor window, made by the device's forms (TVekForms::Controller).
    IUI* GetControllerUI() override;
    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    // The device's connected flag.
    bool IsConnected() override;
    [[noreturn]] void Start() override;
    bool Up(int channel) override;
    bool Position(int channel) override;
    // On success the stop time is kept for WaitAfterStop. A stop without
    // echo stays due: it is written again, without waiting for its echo, each
    // time the poll hears the controller (DS13 ms apart at most once) until
    // the real-time frames reflect the pair it announced or a later command
    // of the machine (a step, reset, rise, positioning) is confirmed in its
    // place; meanwhile the status reads 254 (255 while the link is lost).
    bool Stop() override;
    // A stop the controller has not confirmed yet (Stop).
    bool StopPending() const { return m_stopPending; }
    bool Reset() override;
    [[noreturn]] void Keep() override;
    IStepRule* GetStepRule() override;
    // Sends one load step: speed |Speed| and target rounded (halves to
    // even), without a target channel the speed channel's MASTER00 x unit
    // factor; hold in s, 0 .. 65535 (65535: no limit). False, with
    // LastError(), when not connected, a channel is not the device's, a value
    // cannot be sent (a hold outside 0 .. 65535 is refused, never cut; a
    // target below 0 is refused, never wrapped) or the
    // controller does not echo. Nothing is sent on a refusal. A malformed
    // dataindex or MASTER00 raises EConvertError, a missing unit "UNIT ERROR".
    bool RunStep(const TStepValue& step) override;
    [[noreturn]] void SendStep() override;
    int Reserved3() override { return 0; }
    int GetStepKind() override { return m_step.Kind; }
    void Reserved4() override {}
    // ProtectPrepare, then ProtectValue0 (Value0 when Enabled0, else 0) and,
    // with Enabled1, ProtectValue1/2 with Value1/2, else ProtectValue1 with 0.
    // A value below 0 or beyond 32 bits is refused before the first command.
    bool SetProtect(int channel, const TProtectValue& protect) override;
    TDeviceState GetDeviceState() override;
    int GetValve() override;

    // ---- IOnTime: PollController
    void OnTime(QObject* sender) override { PollController(sender); }

    // Opens the link; the controller's connected flag := the result.
    bool Connect(const QString& link, int port, const QString& settings);
    bool ConnectedFlag() const { return m_connected; }
    TRealtimeRecord GetRealtimeRecord() const { return m_adapter->GetRealtimeRecord(); }

    // One poll per device tick while connected: keep-alive when due, the
    // newest real-time frame, then the status: 255 after DS15 ms without a
    // frame of any kind from the controller (real-time, echo or reply) and
    // in the poll that took real-time frames across a gap (TakeGap), else
    // 254 while a stop is still due (sent again here once the controller is
    // heard), whatever the frames say; else 253 while a channel's readings
    // lie beyond its table, else the frame's error code, or 254 when that is
    // 0 and the controller has not reflected the last acknowledged command
    // (DS13 ms after its echo); open monitor windows are refreshed.
    void PollController(QObject* sender);
    // Before a new run: waits until 3000 ms after the last acknowledged stop
    // in ten steps of a tenth of the remaining time, sending keep-alives,
    // with the wait window "系统复位中..."; a stop older than 3000 ms does not wait.
    bool WaitAfterStop();

    // The parameter group sends of one channel (channel byte = its dataindex,
    // op 3). Every value of the group is read and converted before the first
    // is sent ("找不到参数:<key>" or a conversion error, also for a value
    // below 0 in an unsigned field, nothing sent); a
    // write that fails raises EVekSendError("下发出错<write>") naming what was
    // sent before it. waitHandle: a wait window advanced after every write (0: none).
    void SendCTRL(TSampleParam& param, quint32 waitHandle = 0);
    void SendMASTER(TSampleParam& param, quint32 waitHandle = 0);
    void SendCALI(TSampleParam& param, quint32 waitHandle = 0);
    void SendPID(TSampleParam& param, quint32 waitHandle = 0);
    // CTRL, MASTER, CALI and PID in this order; all four groups are read and
    // converted before the first write.
    void SendAll(TSampleParam& param, quint32 waitHandle = 0);

    TVekMonitorList& GetMonitorList();
    TVekAdapter& Adapter() { return *m_adapter; }
    int Status() const { return m_status; }
    int LostSeconds() const { return m_lostSeconds; }
    // Why the last refused operation was refused.
    QString LastError() const { return m_lastError; }

    // Waits after a stop end this long after it, ms.
    static constexpr quint32 kStopSettleMs = 3000;
    static constexpr int kStopSettleSteps = 10;
    static constexpr quint32 kStopSettleReadMs = 20;  // longest sleep between two reads while settling

private:
    // One write of a group send: its name, the keys it carries, the call.
    struct TParamWrite
    {
        QString Name;
        QString Keys;
        std::function<bool(TVekAdapter&)> Send;
    };
    using TParamWrites = std::vector<TParamWrite>;

    TParamWrites PrepareCTRL(TSampleParam& param);
    TParamWrites PrepareMASTER(TSampleParam& param);
    TParamWrites PrepareCALI(TSampleParam& param);
    TParamWrites PreparePID(TSampleParam& param);
    void SendWrites(const TParamWrites& writes, quint32 waitHandle, QStringList& sent);

    bool Refuse(const QString& reason);
    bool Sent(bool ok);
    // The step's speed code, target code and channel byte; false with a reason.
    bool StepCodes(const TStepValue& step, int& channel, Vek::TVekStep& codes);
    void NotifyMonitors(TVekAdapter& adapter);
    void NoteGap();
    // A stop still due: confirmed by the frames of this poll, or written
    // again; the controller was heard in this poll.
    void RepeatStop();
    // A command that moves the machine was sent (ok) or not: a confirmed one
    // replaces a stop still due. Returns ok.
    bool Moved(bool ok);

    IVekDeviceContext& m_device;
    IVekClock* m_clock = nullptr;
    std::unique_ptr<TVekAdapter> m_adapter;
    bool m_connected = false;
    int m_status = 0;
    int m_lostSeconds = 0;
    quint32 m_stopTick = 0;
    bool m_gapHeld = false;  // this poll took frames across a gap: the link counts as lost
    bool m_stopPending = false;  // a stop the controller has not confirmed
    quint32 m_stopTried = 0;     // when it was last sent
    TStepValue m_step;
    std::unique_ptr<TStepRule> m_stepRule;
    std::unique_ptr<TVekMonitorList> m_monitors;
    QString m_lastError;
};
