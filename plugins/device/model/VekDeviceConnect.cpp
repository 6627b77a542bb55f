// The device at work: connecting, reconciling, the readiness checks before a
// run, the tick and the status line.
#include "plugins/device/model/VekDevice.h"

#include "package/files/SysFunction.h"
#include "plugins/device/model/Controller.h"
#include "plugins/device/model/ParamCheck.h"
#include "plugins/device/model/VekConvert.h"
#include "package/registry/Sys.h"

namespace {

// A run may not start after this many seconds without a real-time frame.
constexpr int kMaxLostSeconds = 5;

}  // namespace

// ---- the link ------------------------------------------------------------------------------------

bool TVekDevice::Connect(const QString& link, int port, const QString& settings)
{
    try {
        const QString storedLink = m_settings.GetLink();
        const QString storedSettings = m_settings.GetSettings();
        bool storedPortOk = false;
        const int storedPort = m_settings.GetAttrValue(QStringLiteral("port")).trimmed().toInt(&storedPortOk);
        const QString useLink = link.isEmpty() ? storedLink : link;
        const int usePort = port != 0 ? port : m_settings.GetPort();
        const QString useSettings = settings.isEmpty() ? storedSettings : settings;
        const bool opened = m_controller->Connect(useLink, usePort, useSettings);
        // The record of the link before is gone with it: nothing is shown
        // or checked from it until the controller sends a frame again.
        m_record = m_controller->GetRealtimeRecord();
        m_recordSeq = m_controller->Adapter().RecordSequence();
        m_tickExtremes = TFrameExtremes();
        if (!opened) {
            m_connected = false;
            return false;
        }
        m_settings.SetLink(useLink);
        m_settings.SetPort(usePort);
        m_settings.SetSettings(useSettings);
        if (useLink != storedLink || useSettings != storedSettings || !storedPortOk || usePort != storedPort)
            m_settings.SaveConnection(m_fileName);
        m_connected = m_controller->Adapter().ClearCommands();
    } catch (const std::exception& e) {
        qWarning("Connect %s: %s", qUtf8Printable(GetKey()), qUtf8Printable(ExceptionMessage(e)));
        m_connected = false;
    }
    return m_connected;
}

bool TVekDevice::Reconnect()
{
    if (!Connect(QString(), 0, QString())) {
        ShowError(QStringLiteral("设备联机失败!"));
        m_connected = false;
        return false;
    }
    if (!CheckParam()) {
        ShowError(QStringLiteral("软件与设备参数核对失败!"));
        return false;
    }
    return true;
}

QString TVekDevice::GetVersion()
{
    return m_controller->Adapter().GetVersion();
}

// The reconciliation: compare, let the operator decide when something
// differs or cannot be read, then initialise the controller in any case.
// When the initialisation fails, the result stays non-zero even if nothing
// differed, so the next readiness check reconnects and tries again.
bool TVekDevice::CheckParam()
{
    TVekParamCheck check(*this);
    bool ok = true;
    try {
        check.Prepare();
        const bool read = check.ReadAndCompare();
        if ((!read || check.DiffCount() != 0) && m_env.Forms.CheckParam)
            m_env.Forms.CheckParam(check);
    } catch (const std::exception& e) {
        qWarning("CheckParam %s: %s", qUtf8Printable(GetKey()), qUtf8Printable(ExceptionMessage(e)));
        ok = false;
    }
    try {
        check.InitController();
    } catch (const std::exception& e) {
        qWarning("InitController %s: %s", qUtf8Printable(GetKey()), qUtf8Printable(ExceptionMessage(e)));
        ok = false;
    }
    m_checkResult = check.DiffCount();
    if (!ok && m_checkResult == 0)
        m_checkResult = -1;
    return ok && m_checkResult == 0;
}

// ---- checks before a run -----------------------------------------------------------------------

bool TVekDevice::ReadyChannels()
{
    for (int i = 0; i < m_samples.Count(); ++i) {
        const QString message = m_samples.Channel(i)->CheckCali();
        if (!message.isEmpty()) {
            ShowError(message);
            return false;
        }
    }
    return true;
}

bool TVekDevice::CheckReady()
{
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
    const int status = m_controller->Status();
    if (status == kStatusCommandMismatch || status == kStatusContactLost) {
        // A reconnection here counts as one too: the frames lost before it
        // (ten seconds and more for status 255) say nothing about the new link.
        if (!reconnected && !Reconnect())
            return false;
        reconnected = true;
    } else if (!m_controller->Adapter().ClearErrorBits()) {
        ShowError(QStringLiteral("清除错误失败!"));
        return false;
    }
    if (!reconnected && m_controller->LostSeconds() > kMaxLostSeconds) {
        ShowError(QStringLiteral("联机丢包超过5秒,请先核对设备是否正确联机!"));
        return false;
    }
    m_controller->WaitAfterStop();
    return true;
}

bool TVekDevice::ClearError(bool sendClear, bool reconnect)
{
    const int status = m_controller->Status();
    if (status == 0)
        return true;
    if (status == kStatusCommandMismatch || status == kStatusContactLost)
        return reconnect && Reconnect();
    return sendClear && m_controller->Adapter().ClearErrorBits();
}

bool TVekDevice::CheckChannel(int channel)
{
    if (channel != 0 && channel != 1) {
        ShowError(QStringLiteral("找不到SP!"));
        return false;
    }
    TSampleParam* param = m_samples.Channel(channel == 0 ? QStringLiteral("SP00") : QStringLiteral("SP01"));
    if (!param) {
        ShowError(QStringLiteral("找不到SP!"));
        return false;
    }
    try {
        const TParamAttrItem* master = param->GetChildByKey(QStringLiteral("MASTER"));
        const TParamAttrItem* entry = master ? master->GetChildByKey(QStringLiteral("MASTER01")) : nullptr;
        if (!entry)
            throw Exception(QStringLiteral("找不到参数:MASTER01"));
        const double entryForce = Vek::StrToFloat(entry->GetValue()) * double(param->UnitFactor());
        // The force now, from a frame sent after the check began: a record
        // kept from before a reconnection says nothing about the load.
        if (!AwaitFreshRecord(false)) {
            ShowError(QStringLiteral("没有收到控制器的实时数据!"));
            return false;
        }
        if (!(LoadChannel(channel).RecordValue() < entryForce)) {
            ShowError(QStringLiteral("初始值过大,请清零!"));
            return false;
        }
    } catch (const std::exception& e) {
        ShowError(ExceptionMessage(e));
        return false;
    }
    return true;
}

// ---- status ---------------------------------------------------------------------------------------

int TVekDevice::GetErrorCode()
{
    return m_controller->Status();
}

QString TVekDevice::GetErrorText(int code)
{
    return VekStatusText(code);
}

int TVekDevice::GetLostTime()
{
    return m_controller->LostSeconds();
}

bool TVekDevice::GetChannelValue(int code, double& value)
{
    switch (code) {
    case -10: value = m_record.Status; return true;
    case -2: value = m_record.Valve; return true;
    case -1: value = double(m_record.Time) * double(m_timeFactor) * 0.001; return true;
    case 0: value = m_record.Code0; return true;
    case 1: value = m_record.Code1; return true;
    default: return false;
    }
}

void TVekDevice::ShowStatus(int channel)
{
    IMainForm* main = sys().MainForm();
    const int status = m_controller->Status();
    const int lost = m_controller->LostSeconds();
    if (!m_connected)
        main->ShowStatus(1, QString::fromUtf8("脱机"), true);
    else if (status > 0)
        main->ShowStatus(1, QStringLiteral("保护") + QString::number(status), true);
    else if (lost > 0)
        main->ShowStatus(1, QStringLiteral("脱机") + QString::number(lost) + QStringLiteral("s"), true);
    else
        main->ShowStatus(1, QString::fromUtf8("联机"), false);
    static const char* const kStates[] = {"自动", "自动加载", "自动定荷", "自动卸载"};
    main->ShowStatus(2, QString::fromUtf8(kStates[m_controller->GetDeviceState()]), false);
    double value = 0;
    qint64 whole = 0;
    if (channel >= 0 && GetChannelValue(channel, value) && Vek::RoundToCode(value, whole))
        main->ShowStatus(3, QString::number(whole), false);
    main->ShowStatus(4, QString::number(m_controller->GetValve()), false);
}

// ---- the tick -------------------------------------------------------------------------------------

void TVekDevice::Poll(QObject* sender)
{
    m_controller->PollController(sender);
    m_record = m_controller->GetRealtimeRecord();
    m_recordSeq = m_controller->Adapter().RecordSequence();
}

void TVekDevice::OnTime(QObject* sender)
{
    Poll(sender);
    m_tickExtremes = m_controller->Adapter().TakeExtremes();
    // By position: a panel may go while the others are ticked.
    for (size_t i = 0; i < m_bars.size(); ++i)
        m_bars[i]->DeviceTick();
}

int TVekDevice::LostContactMs() const
{
    return int(m_controller->Adapter().Timing().DS15);
}

bool TVekDevice::AwaitFreshRecord(bool confirmed)
{
    if (!m_controller->ConnectedFlag())
        return false;
    TVekAdapter& link = m_controller->Adapter();
    const quint64 before = m_recordSeq;
    const quint32 start = m_clock->Now();
    for (;;) {
        Poll(nullptr);
        const bool fresh = m_recordSeq != 0 && m_recordSeq != before;
        if (fresh && (!confirmed || (m_record.SeqEcho == link.SendSeq() && m_record.CheckEcho == link.SendCheck())))
            return true;
        if (m_clock->Now() - start >= link.Timing().DS13)
            return false;
        m_clock->Sleep(10);
    }
}

void TVekDevice::ZeroCodeSent(int dataIndex, qint32 code)
{
    for (TExportChannelLoad* channel : {&m_ec00, &m_ec01})
        if (channel->Param() && channel->GetChannelIndex() == dataIndex)
            channel->SetZeroCode(code);
}
