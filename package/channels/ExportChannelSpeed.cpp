/*
 * Computes a speed channel from a 100-slot ring of (value, time) samples. LoadSrcChannel binds the
 * source and time channels and, for a device source, the device, whose record time stamp is
 * preferred over the time channel. Each tick, GetCurrValue advances the ring position, stores a
 * sample, averages the slopes of the pairs SpeedPairs names, then applies damping. SetSpeedCustom
 * and SetSpeedOpen validate and replace the settings, and Zero clears the ring so the speed builds
 * up again.
 */
#include "package/channels/ExportChannelSpeed.h"

#include "package/files/SysFunction.h"
#include "package/intf/DeviceIntf.h"

#include <cmath>

namespace {
constexpr const char* kAttrSrcChannel = "srcchannel";
constexpr const char* kAttrTimeChannel = "timechannel";

// Data index of IDevice::GetChannelValue that answers the time stamp of the
// controller's last real-time record, s.
constexpr int kRecordTimeCode = -1;
} // namespace

TExportChannelSpeed::TExportChannelSpeed(IChannelContext* context)
    : TExportChannel(context)
{
    SetECType(kECTypeSpeed);
    SetIsCanZero(true);
}

TExportChannelSpeed::~TExportChannelSpeed() = default;

// Example: newest 2, count 5, distance 2 starts at the oldest slot 3 and gives (3,0), (4,1),
// (0,2): count - distance pairs, wrapping at count.
std::vector<std::pair<int, int>> TExportChannelSpeed::SpeedPairs(int newest, int count, int distance)
{
    std::vector<std::pair<int, int>> pairs;
    // Out-of-range arguments give no pairs, so the caller's speed stays as it was. Distance 0
    // pairs each slot with itself; equal times never count.
    if (count < 1 || count > kRingSize || distance < 0 || distance >= count || newest < 0 || newest >= count)
        return pairs;
    int p = newest + 1 == count ? 0 : newest + 1;
    for (int n = 0; n < count - distance; ++n) {
        int q = p + distance;
        if (q >= count)
            q -= count;
        pairs.emplace_back(p, q);
        p = p + 1 == count ? 0 : p + 1;
    }
    return pairs;
}

void TExportChannelSpeed::SetSpeedCustom(const TSpeedCustom& settings)
{
    if (!settings.Enabled) {
        m_custom = TSpeedCustom();
        return;
    }
    if (settings.Count < 1 || settings.Count > kRingSize)
        throw EChannelError(Format(QStringLiteral("Speed ring entry count %d is outside 1 to %d"),
                                   {settings.Count, kRingSize}));
    if (settings.Span < 0 || settings.Span >= settings.Count)
        throw EChannelError(Format(QStringLiteral("Speed pair distance %d is outside 0 to %d"),
                                   {settings.Span, settings.Count - 1}));
    m_custom = settings;
}

void TExportChannelSpeed::SetSpeedOpen(const TSpeedOpen& settings)
{
    if (settings.Enabled) {
        m_open = settings;
        return;
    }
    // Switching damping off clears the samples but keeps the ring position.
    m_open = TSpeedOpen();
    ClearRing();
}

void TExportChannelSpeed::LoadSrcChannel(const QString& srcKey, const QString& timeKey)
{
    // Each pointer is reset first, so a key that finds nothing leaves that channel unbound rather
    // than still pointing at the old one.
    m_srcChannel = nullptr;
    if (!srcKey.isEmpty())
        m_srcKey = srcKey;
    if (!m_srcKey.isEmpty())
        m_srcChannel = Context().FindChannel(m_srcKey);

    m_timeChannel = nullptr;
    if (!timeKey.isEmpty())
        m_timeKey = timeKey;
    if (!m_timeKey.isEmpty())
        m_timeChannel = Context().FindChannel(m_timeKey);

    m_srcDevice = nullptr;
    // The device is taken only when the kind says device and the channel also answers
    // IExportChannelDev.
    if (m_srcChannel && m_srcChannel->ECType() == kECTypeDevice) {
        if (IExportChannelDev* dev = Supports<IExportChannelDev>(m_srcChannel))
            m_srcDevice = dev->GetDevice();
    }
}

void TExportChannelSpeed::Zero()
{
    TExportChannel::Zero();
    if (!IsCanZero())
        return;
    // With the position at 0, the next sample goes to slot 1 when count is above 1.
    m_ringPos = 0;
    m_currValue = 0;
    ClearRing();
}

void TExportChannelSpeed::ClearRing()
{
    m_ring.fill(Entry());
}

double TExportChannelSpeed::SampleTime()
{
    double time = 0;
    // The device's record time stamp wins when it answers. Otherwise the time channel is read,
    // which GetCurrValue has already checked is bound.
    if (m_srcDevice && m_srcDevice->GetChannelValue(kRecordTimeCode, time))
        return time;
    return m_timeChannel->CurrValue();
}

void TExportChannelSpeed::GetCurrValue()
{
    // IsNeedRefresh runs first, so an unbound channel still uses up the tick and keeps its old
    // value.
    if (!IsNeedRefresh() || !m_srcChannel || !m_timeChannel)
        return;
    const int count = m_custom.Count;
    // ">=" and not "==": a smaller entry count set while the position lay
    // beyond it must bring the position back into the ring.
    m_ringPos = m_ringPos + 1 >= count ? 0 : m_ringPos + 1;
    // Example: count 10, position 9 wraps to slot 0.
    Entry& newest = m_ring[size_t(m_ringPos)];
    newest.Value = m_srcChannel->CurrValue();
    newest.Time = SampleTime();

    double sum = 0;
    int counted = 0;
    for (const auto& [p, q] : SpeedPairs(m_ringPos, count, m_custom.Span)) {
        const Entry& older = m_ring[size_t(p)];
        const Entry& later = m_ring[size_t(q)];
        // Time 0 marks a slot empty since zeroing; requiring a rising time also avoids dividing by
        // zero.
        if (older.Time != 0 && later.Time != 0 && later.Time > older.Time) {
            // Example: value 10 at 1.0 s and 16 at 4.0 s gives a slope of 2 per s.
            sum += (later.Value - older.Value) / (later.Time - older.Time);
            ++counted;
        }
    }
    if (counted == 0)
        return; // the speed stays as it was (and is not damped again)
    m_currValue = sum / counted;

    if (m_open.Enabled) {
        const double d = m_currValue - m_open.Base;
        // Example: Base 0, Band 0.5, Factor 0.1 turn 0.3 into 0.03; 0.6 lies outside the band and
        // is kept.
        if (std::fabs(d) < m_open.Band)
            m_currValue = d * m_open.Factor + m_open.Base;
    }
}

bool TExportChannelSpeed::LoadFrom(pugi::xml_node element)
{
    if (!TExportChannel::LoadFrom(element))
        return false;
    if (pugi::xml_attribute attr = element.attribute(kAttrSrcChannel))
        m_srcKey = XmlText(attr.value());
    if (pugi::xml_attribute attr = element.attribute(kAttrTimeChannel))
        m_timeKey = XmlText(attr.value());
    return true;
}

bool TExportChannelSpeed::SaveTo(pugi::xml_node element)
{
    if (!TExportChannel::SaveTo(element))
        return false;
    SetXmlAttribute(element, kAttrSrcChannel, m_srcKey);
    SetXmlAttribute(element, kAttrTimeChannel, m_timeKey);
    return true;
}
