#include "model/VekExportChannels.h"

#include "files/SysFunction.h"
#include "model/Controller.h"
#include "model/SampleParam.h"
#include "model/VekDevice.h"

#include <limits>

namespace {

constexpr const char* kAttrIsCanZero = "iscanzero";

// The device's channel parameters named by a channel's value. The data
// index is read here once, so a malformed one stops the loading instead of
// every tick.
TSampleParam& BindParam(TVekDevice& device, const QString& value)
{
    TSampleParam* param = device.Samples().Channel(value);
    if (!param)
        throw Exception(Format(QStringLiteral("VekDevice SampleList can not find %s"), {value}));
    param->GetDataIndex();
    return *param;
}

}  // namespace

qint32 CaliZeroCode(const TSampleParam& param)
{
    const TParamAttrItem* cali = param.GetChildByKey(QStringLiteral("CALI"));
    bool ok = false;
    const qint32 code = cali ? cali->GetValue().trimmed().toInt(&ok) : 0;
    return ok ? code : 0;
}

// ---- TExportChannelLoad ----------------------------------------------------------------------

TExportChannelLoad::TExportChannelLoad(TVekDevice& device)
    : m_device(device)
{
    SetECType(kECTypeDevice);
}

IDevice* TExportChannelLoad::GetDevice()
{
    return &m_device;
}

int TExportChannelLoad::GetChannelIndex() const
{
    return m_param ? m_param->GetDataIndex() : -1;
}

bool TExportChannelLoad::LoadFrom(pugi::xml_node element)
{
    if (!TExportChannel::LoadFrom(element))
        return false;
    m_param = &BindParam(m_device, GetValue());
    SetUnitType(m_param->GetUnitType());
    m_zeroCode = CaliZeroCode(*m_param);
    return true;
}

bool TExportChannelLoad::SaveTo(pugi::xml_node element)
{
    if (!TExportChannel::SaveTo(element))
        return false;
    if (!element.attribute(kAttrIsCanZero))
        element.append_attribute(kAttrIsCanZero).set_value(IsCanZero() ? "1" : "0");
    return true;
}

void TExportChannelLoad::GetCurrValue()
{
    if (!IsNeedRefresh() || !m_param)
        return;
    double raw = 0;
    qint64 code = 0;
    if (!m_device.GetChannelValue(m_param->GetDataIndex(), raw) || !Vek::RoundToCode(raw, code))
        return;
    m_currValue = m_param->CodeToValue(qint32(code)) - m_param->CodeToValue(0);
}

void TExportChannelLoad::Zero()
{
    // A channel that may not be zeroed leaves the controller alone too.
    if (!IsCanZero())
        return;
    TExportChannel::Zero();
    bool zeroed = false;
    try {
        zeroed = ZeroController();
    } catch (const std::exception& e) {
        m_device.ShowError(QStringLiteral("清零失败!") + QStringLiteral("\n") + ExceptionMessage(e));
        return;
    }
    if (!zeroed)
        m_device.ShowError(QStringLiteral("清零失败!"));
}

// The controller reports each channel's codes after subtracting the zero code
// it holds, and ZeroChannel replaces that zero code (raw counts of the cell).
// The present reading is therefore relative to the zero in force: the new
// zero is the old one plus the reading. Zeroing again at the same load adds
// 0, and sending the stored code again on a reconnect shifts nothing.
bool TExportChannelLoad::ZeroController()
{
    if (!m_param)
        return false;
    const int index = m_param->GetDataIndex();
    // The reading must come from a frame sent after every acknowledged
    // command, so that a zero sent just before is already in it.
    m_device.AwaitConfirmedRecord();
    double raw = 0;
    qint64 reading = 0;
    if (!m_device.GetChannelValue(index, raw) || !Vek::RoundToCode(raw, reading))
        return false;
    const qint64 code = qint64(m_zeroCode) + reading;
    if (code < std::numeric_limits<qint32>::min() || code > std::numeric_limits<qint32>::max())
        return false;
    if (!m_device.Controller() || !m_device.Controller()->Adapter().ZeroChannel(index, code))
        return false;
    // Acknowledged: from here on the controller holds the new zero.
    m_device.ZeroCodeSent(index, qint32(code));
    m_currValue = 0;
    TParamAttrItem* cali = m_param->GetChildByKey(QStringLiteral("CALI"));
    if (!cali)
        throw Exception(QStringLiteral("找不到参数:CALI"));
    cali->SetValue(QString::number(code));
    m_param->SaveZeroCode();
    m_device.AwaitConfirmedRecord();
    return true;
}

// ---- TExportChannelValve ---------------------------------------------------------------------

TExportChannelValve::TExportChannelValve(TVekDevice& device)
    : m_device(device)
{
    SetECType(kECTypeDevice);
}

IDevice* TExportChannelValve::GetDevice()
{
    return &m_device;
}

void TExportChannelValve::GetCurrValue()
{
    if (IsNeedRefresh())
        m_currValue = m_device.Record().Valve;
}

// ---- TVekExportControlChannel ----------------------------------------------------------------

TVekExportControlChannel::TVekExportControlChannel(TVekDevice& device)
    : m_device(device)
{
}

IKeyDisplayValue* TVekExportControlChannel::GetBaseDevice()
{
    return static_cast<IDevice*>(&m_device);
}

bool TVekExportControlChannel::LoadFrom(pugi::xml_node element)
{
    if (!TExportControlChannel::LoadFrom(element))
        return false;
    m_param = &BindParam(m_device, GetValue());
    SetUnitType(m_param->GetUnitType());
    return true;
}
