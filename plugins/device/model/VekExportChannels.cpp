#include "plugins/device/model/VekExportChannels.h"

#include "package/files/SysFunction.h"
#include "plugins/device/model/Controller.h"
#include "plugins/device/model/SampleParam.h"
#include "plugins/device/model/VekDevice.h"

#include <limits>
#include <utility>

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

double TExportChannelLoad::ForceOf(qint64 code) const
{
    return m_param->CodeToValue(qint32(code)) - m_param->CodeToValue(0);
}

double TExportChannelLoad::RecordValue() const
{
    double raw = 0;
    qint64 code = 0;
    if (!m_param || m_device.Link().RecordSequence() == 0 || !m_device.GetChannelValue(m_param->GetDataIndex(), raw)
        || !Vek::RoundToCode(raw, code))
        return 0;
    return ForceOf(code);
}

void TExportChannelLoad::GetCurrValue()
{
    if (!IsNeedRefresh() || !m_param)
        return;
    const TRealtimeRecord record = m_device.Link().Record();
    m_frame.Sequence = m_device.Link().RecordSequence();
    m_frame.Time = m_device.Link().Seconds(record.Time);
    m_gaps = m_device.Link().GapCount();
    m_currValue = RecordValue();
    m_frame.Value = m_currValue;
    m_peak = m_frame;
    const int index = m_param->GetDataIndex();
    if (m_frame.Sequence == 0 || index < 0 || index > 1)
        return;
    // The frames read with the newest one: the highest force among them
    // (a table may fall with the code, so both ends are looked at).
    const TCodeExtremes& extremes = m_device.Link().TickExtremes().Codes[size_t(index)];
    if (!extremes.Any)
        return;
    for (const auto& [code, time] : {std::pair(extremes.High, extremes.HighTime), std::pair(extremes.Low, extremes.LowTime)}) {
        const double force = ForceOf(code);
        if (force > m_peak.Value)
            m_peak = {m_frame.Sequence, m_device.Link().Seconds(time), force};
    }
}

TChannelFrame TExportChannelLoad::CurrentFrame()
{
    CurrValue();
    return m_frame;
}

quint64 TExportChannelLoad::FrameGaps()
{
    CurrValue();
    return m_gaps;
}

TChannelFrame TExportChannelLoad::PeakFrame()
{
    CurrValue();
    return m_peak;
}

int TExportChannelLoad::LostContactMs()
{
    return m_device.Link().LostContactMs();
}

void TExportChannelLoad::Zero()
{
    // A channel that may not be zeroed leaves the controller alone too.
    if (!IsCanZero())
        return;
    TExportChannel::Zero();
    QString why;
    bool zeroed = false;
    try {
        zeroed = ZeroController(why);
    } catch (const std::exception& e) {
        why = ExceptionMessage(e);
    }
    if (!zeroed)
        m_device.ShowError(why.isEmpty() ? QStringLiteral("清零失败!") : QStringLiteral("清零失败!\n") + why);
}

// The controller reports each channel's codes after subtracting the zero code
// it holds, and ZeroChannel replaces that zero code (raw counts of the cell).
// The present reading is therefore relative to the zero in force: the new
// zero is the old one plus the reading. Zeroing again at the same load adds
// 0, and sending the stored code again on a reconnect shifts nothing.
bool TExportChannelLoad::ZeroController(QString& why)
{
    if (!m_param)
        return false;
    const int index = m_param->GetDataIndex();
    // The reading must come from a frame the controller sent after the
    // request and after every acknowledged command, so that a zero sent
    // just before is already in it. A record kept from before (a controller
    // restarted or gone silent) would move the zero by a force that is not there.
    if (!m_device.Link().AwaitFreshRecord(true)) {
        why = QStringLiteral("没有收到控制器的实时数据");
        return false;
    }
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
    m_device.Link().AwaitFreshRecord(true);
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
        m_currValue = m_device.Link().Record().Valve;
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
