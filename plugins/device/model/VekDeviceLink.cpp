#include "plugins/device/model/VekDeviceLink.h"

#include "package/files/SysFunction.h"
#include "plugins/device/calibration/VekTest.h"
#include "plugins/device/link/VekClock.h"
#include "plugins/device/model/Controller.h"
#include "plugins/device/model/ParamCheck.h"
#include "plugins/device/model/SampleList.h"
#include "plugins/device/model/SampleParam.h"
#include "plugins/device/model/VekClass.h"
#include "plugins/device/model/VekDevice.h"

#include <array>
#include <cmath>
#include <utility>

namespace {

// A run may not start after this many seconds without a real-time frame.
constexpr int kMaxLostSeconds = 5;

}  // namespace

TVekDeviceLink::TVekDeviceLink(TVekDevice& device, std::function<void(TVekParamCheck&)> checkWindow)
    : m_device(device)
    , m_checkWindow(std::move(checkWindow))
{
}

// ---- opening and reconciling ---------------------------------------------------------------------

bool TVekDeviceLink::Connect(const QString& link, int port, const QString& settings)
{
    TDeviceSettings& stored = m_device.GetSettings();
    TController& controller = m_device.ControllerObject();
    try {
        const QString storedLink = stored.GetLink();
        const QString storedSettings = stored.GetSettings();
        bool storedPortOk = false;
        const int storedPort = stored.GetAttrValue(QStringLiteral("port")).trimmed().toInt(&storedPortOk);
        const QString useLink = link.isEmpty() ? storedLink : link;
        const int usePort = port != 0 ? port : stored.GetPort();
        const QString useSettings = settings.isEmpty() ? storedSettings : settings;
        const bool opened = controller.Connect(useLink, usePort, useSettings);
        // The record of the link before is gone with it: nothing is shown
        // or checked from it until the controller sends a frame again.
        m_record = controller.GetRealtimeRecord();
        m_recordSeq = controller.Adapter().RecordSequence();
        m_gapCount = controller.Adapter().GapCount();
        m_tickExtremes = TFrameExtremes();
        if (!opened) {
            m_connected = false;
            return false;
        }
        stored.SetLink(useLink);
        stored.SetPort(usePort);
        stored.SetSettings(useSettings);
        if (useLink != storedLink || useSettings != storedSettings || !storedPortOk || usePort != storedPort)
            stored.SaveConnection(m_device.DefinitionFile());
        m_connected = controller.Adapter().ClearCommands();
    } catch (const std::exception& e) {
        qWarning("Connect %s: %s", qUtf8Printable(m_device.GetKey()), qUtf8Printable(ExceptionMessage(e)));
        m_connected = false;
    }
    return m_connected;
}

bool TVekDeviceLink::Reconnect()
{
    if (!Connect(QString(), 0, QString())) {
        m_device.ShowError(QStringLiteral("设备联机失败!"));
        m_connected = false;
        return false;
    }
    if (!CheckParam()) {
        m_device.ShowError(QStringLiteral("软件与设备参数核对失败!"));
        return false;
    }
    return true;
}

// When the initialisation fails, the result stays non-zero even if nothing
// differed, so the next readiness check reconnects and tries again.
bool TVekDeviceLink::CheckParam()
{
    TVekParamCheck check(m_device);
    const QString key = m_device.GetKey();
    bool ok = true;
    try {
        check.Prepare();
        const bool read = check.ReadAndCompare();
        if ((!read || check.DiffCount() != 0) && m_checkWindow)
            m_checkWindow(check);
    } catch (const std::exception& e) {
        qWarning("CheckParam %s: %s", qUtf8Printable(key), qUtf8Printable(ExceptionMessage(e)));
        ok = false;
    }
    try {
        check.InitController();
    } catch (const std::exception& e) {
        qWarning("InitController %s: %s", qUtf8Printable(key), qUtf8Printable(ExceptionMessage(e)));
        ok = false;
    }
    m_checkResult = check.DiffCount();
    if (!ok && m_checkResult == 0)
        m_checkResult = -1;
    return ok && m_checkResult == 0;
}

// ---- checks before a run -----------------------------------------------------------------------

bool TVekDeviceLink::ReadyChannels()
{
    TSampleList& channels = m_device.Samples();
    for (int i = 0; i < channels.Count(); ++i) {
        const QString message = channels.Channel(i)->CheckCali();
        if (!message.isEmpty()) {
            m_device.ShowError(message);
            return false;
        }
    }
    return true;
}

bool TVekDeviceLink::CheckReady()
{
    TController& controller = m_device.ControllerObject();
    bool reconnected = false;
    if (!m_connected) {
        if (!Reconnect())
            return false;
        reconnected = true;
    }
    if (m_checkResult != 0) {
        if (!Reconnect())
            return false;
        reconnected = true;
    }
    if (!ReadyChannels())
        return false;
    const int status = controller.Status();
    if (status == kStatusCommandMismatch || status == kStatusContactLost) {
        // A reconnection here counts as one too: the frames lost before it
        // (ten seconds and more for status 255) say nothing about the new link.
        if (!reconnected && !Reconnect())
            return false;
        reconnected = true;
    } else if (!controller.Adapter().ClearErrorBits()) {
        m_device.ShowError(QStringLiteral("清除错误失败!"));
        return false;
    }
    if (!reconnected && controller.LostSeconds() > kMaxLostSeconds) {
        m_device.ShowError(QStringLiteral("联机丢包超过5秒,请先核对设备是否正确联机!"));
        return false;
    }
    controller.WaitAfterStop();
    return true;
}

bool TVekDeviceLink::ClearError(bool sendClear, bool reconnect)
{
    TController& controller = m_device.ControllerObject();
    const int status = controller.Status();
    if (status == 0)
        return true;
    if (status == kStatusCommandMismatch || status == kStatusContactLost)
        return reconnect && Reconnect();
    return sendClear && controller.Adapter().ClearErrorBits();
}

// ---- the record ----------------------------------------------------------------------------------

void TVekDeviceLink::ApplyTiming()
{
    TController* controller = m_device.Controller();
    if (!controller)
        return;
    const TVekTiming timing = m_device.GetSettings().GetTiming();
    controller->Adapter().SetTiming(timing);
    m_timeFactor = timing.DS00;
}

void TVekDeviceLink::ApplyCodeLimits(TVekAdapter& link)
{
    // One piston loads every load cell of the machine: a channel not in use
    // still reads the force of the channel that loads, far past its own full
    // scale on a machine with a small and a large channel. So each channel's
    // limit is its table carried on to the largest force of the machine (the
    // top of any table, any channel's maximum force), with the margin of
    // ChannelCodeLimit: a real reading never reaches it, a forged one does.
    //
    // A channel being calibrated is the one whose table is in question (a
    // new sensor): its readings count up to eight times further, so a table
    // off by a factor of up to eight still lets its calibration reach the
    // machine's largest force. Forged readings lie further still (beyond any
    // load cell), and beyond the other channel's limit.
    constexpr double kCalibrationRoom = 16;
    const TVekTest* calibration = m_device.CalibrationRun();
    const TSampleParam* calibrated = calibration ? calibration->Channel() : nullptr;
    std::array<const TSampleParam*, 2> byIndex{};
    double machineForce = 0;
    TSampleList& channels = m_device.Samples();
    for (int i = 0; i < channels.Count(); ++i) {
        TSampleParam* channel = channels.Channel(i);
        try {
            const int index = channel->GetDataIndex();
            if (index < 0 || index >= int(byIndex.size()))
                continue;
            byIndex[size_t(index)] = channel;
            const TCaliPoints& points = channel->CaliPoints();
            for (int p = 0; p < qMin<int>(points.Count, Vek::kCaliPoints); ++p)
                machineForce = std::max(machineForce, std::fabs(double(points.Values[size_t(p)])));
            const TParamAttrItem* master = channel->GetChildByKey(QStringLiteral("MASTER"));
            const TParamAttrItem* top = master ? master->GetChildByKey(QStringLiteral("MASTER00")) : nullptr;
            if (top) {
                const double force = StrToFloat(top->GetValue()) * double(channel->UnitFactor());
                if (std::isfinite(force))
                    machineForce = std::max(machineForce, std::fabs(force));
            }
        } catch (const std::exception&) {
            // A channel whose values cannot be read sets no limit.
        }
    }
    for (size_t i = 0; i < byIndex.size(); ++i)
        link.SetCodeLimit(int(i), byIndex[i] ? ChannelCodeLimit(byIndex[i]->CaliPoints(), machineForce,
                                                                byIndex[i] == calibrated ? kCalibrationRoom : 2)
                                             : 0);
}

void TVekDeviceLink::Poll(QObject* sender)
{
    TController& controller = m_device.ControllerObject();
    ApplyCodeLimits(controller.Adapter());
    controller.PollController(sender);
    m_record = controller.GetRealtimeRecord();
    m_recordSeq = controller.Adapter().RecordSequence();
    m_gapCount = controller.Adapter().GapCount();
}

void TVekDeviceLink::Tick(QObject* sender)
{
    Poll(sender);
    m_tickExtremes = m_device.ControllerObject().Adapter().TakeExtremes();
}

bool TVekDeviceLink::AwaitFreshRecord(bool confirmed)
{
    TController& controller = m_device.ControllerObject();
    if (!controller.ConnectedFlag())
        return false;
    TVekAdapter& link = controller.Adapter();
    IVekClock& clock = m_device.Clock();
    const quint64 before = m_recordSeq;
    const quint32 start = clock.Now();
    for (;;) {
        Poll(nullptr);
        const bool fresh = m_recordSeq != 0 && m_recordSeq != before;
        if (fresh && (!confirmed || (m_record.SeqEcho == link.SendSeq() && m_record.CheckEcho == link.SendCheck())))
            return true;
        if (clock.Now() - start >= link.Timing().DS13)
            return false;
        clock.Sleep(10);
    }
}

bool TVekDeviceLink::GetChannelValue(int code, double& value) const
{
    switch (code) {
    case -10: value = m_record.Status; return true;
    case -2: value = m_record.Valve; return true;
    case -1: value = Seconds(m_record.Time); return true;
    case 0: value = m_record.Code0; return true;
    case 1: value = m_record.Code1; return true;
    default: return false;
    }
}

int TVekDeviceLink::LostContactMs() const
{
    return int(m_device.ControllerObject().Adapter().Timing().DS15);
}
