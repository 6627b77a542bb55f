/*
 * Produces stress as the bound force channel's reading divided by Area, binding lazily by the
 * value's name and passing zeroing and device queries through to that source.
 */
#include "plugins/testmethod/common/channels/StrengthChannel.h"

namespace TestMethod {

TExportChannelStrength::TExportChannelStrength(IChannelContext* context)
    : TExportChannel(context)
{
    SetECType(kECTypeDevice);
}

TExportChannelStrength::~TExportChannelStrength()
{
    m_source = nullptr;
}

void TExportChannelStrength::Bind(IExportChannel* source)
{
    m_source = source ? source : Context().FindChannel(GetValue());
    // Zeroability is copied once at binding, so a later change in the source is not seen.
    if (m_source)
        SetIsCanZero(m_source->IsCanZero());
}

void TExportChannelStrength::Unbind()
{
    m_source = nullptr;
}

void TExportChannelStrength::GetCurrValue()
{
    if (!IsNeedRefresh())
        return;
    // Checked before binding, so an unset area never divides and never looks the source up.
    if (Area == 0) {
        m_currValue = 0;
        return;
    }
    if (!m_source)
        Bind(nullptr);
    if (m_source)
        m_currValue = m_source->CurrValue() / Area;
}

void TExportChannelStrength::Zero()
{
    TExportChannel::Zero();
    // The value, maximum and source are zeroed together, and only when the source allows it.
    if (m_source && m_source->IsCanZero()) {
        m_currValue = 0;
        m_maxValue = 0;
        m_source->Zero();
    }
}

IExportChannelDev* TExportChannelStrength::SourceDevice() const
{
    // The kind check comes first; only then is the source cast to a device channel, which can
    // still yield nullptr.
    if (!m_source || m_source->ECType() != kECTypeDevice)
        return nullptr;
    return dynamic_cast<IExportChannelDev*>(m_source);
}

IDevice* TExportChannelStrength::GetDevice()
{
    IExportChannelDev* dev = SourceDevice();
    return dev ? dev->GetDevice() : nullptr;
}

int TExportChannelStrength::GetChannelIndex() const
{
    IExportChannelDev* dev = SourceDevice();
    return dev ? dev->GetChannelIndex() : -1;
}

} // namespace TestMethod
