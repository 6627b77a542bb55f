// The device at work: the entry-force check before a run, the tick and the
// status line; the link itself is the device's TVekDeviceLink.
#include "plugins/device/model/VekDevice.h"

#include "package/files/SysFunction.h"
#include "plugins/device/model/Controller.h"
#include "plugins/device/model/VekConvert.h"
#include "package/registry/Sys.h"

// ---- the link ------------------------------------------------------------------------------------

QString TVekDevice::GetVersion()
{
    return m_controller->Adapter().GetVersion();
}

// ---- checks before a run -----------------------------------------------------------------------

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
        if (!m_link.AwaitFreshRecord(false)) {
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
    if (code != kStatusBeyondTable && code != kStatusCommandMismatch)
        return VekStatusText(code);
    // The channels whose readings lie beyond their tables now, by name.
    const int beyond = m_controller->Adapter().BeyondChannels();
    QStringList names;
    for (int i = 0; i < m_samples.Count(); ++i) {
        TSampleParam* channel = m_samples.Channel(i);
        try {
            const int index = channel->GetDataIndex();
            if (index >= 0 && index < 2 && (beyond & (1 << index)) != 0)
                names << channel->GetDisplay();
        } catch (const std::exception&) {
            // A channel without a readable data index has no readings to name.
        }
    }
    QString beyondText = VekStatusText(kStatusBeyondTable);
    if (!names.isEmpty())
        beyondText = names.join(QStringLiteral("、")) + QStringLiteral(": ") + beyondText;
    QString text;
    if (code == kStatusBeyondTable) {
        text = beyondText;
    } else {
        // A stop still due reads 254 over readings beyond a table: the
        // channel is named beside it, for once the stop is confirmed.
        text = VekStatusText(code);
        if (!names.isEmpty())
            text += QStringLiteral("; ") + beyondText;
    }
    // A protection the controller reports meanwhile acts on its own
    // measurement, whatever the table: said beside it. After 254 it is one
    // more finding in the list (a lost-link message puts the whole 254 text
    // in brackets, and brackets within brackets would tie it to the channel).
    const int machine = m_controller->GetRealtimeRecord().ErrorCode;
    if (machine >= 1 && machine <= 7) {
        text += code == kStatusBeyondTable ? QStringLiteral(" (") + VekStatusText(machine) + QLatin1Char(')')
                                           : QStringLiteral("; ") + VekStatusText(machine);
    }
    return text;
}

int TVekDevice::GetLostTime()
{
    return m_controller->LostSeconds();
}

void TVekDevice::ShowStatus(int channel)
{
    IMainForm* main = sys().MainForm();
    const int status = m_controller->Status();
    const int lost = m_controller->LostSeconds();
    if (!m_link.IsConnected())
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

void TVekDevice::OnTime(QObject* sender)
{
    m_link.Tick(sender);
    // By position: a panel may go while the others are ticked.
    for (size_t i = 0; i < m_bars.size(); ++i)
        m_bars[i]->DeviceTick();
}

void TVekDevice::ZeroCodeSent(int dataIndex, qint32 code)
{
    for (TExportChannelLoad* channel : {&m_ec00, &m_ec01})
        if (channel->Param() && channel->GetChannelIndex() == dataIndex)
            channel->SetZeroCode(code);
}
