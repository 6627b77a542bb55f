/*
 * Implements the channel base: the per-tick refresh gate, zeroing, maximum tracking and the XML
 * attributes that every channel kind shares. CurrValue calls the virtual GetCurrValue, which a
 * descendant overrides to recompute once IsNeedRefresh lets it through, then raises the maximum
 * from the result.
 */
#include "package/channels/ExportChannel.h"

#include "package/registry/SysException.h"
#include "package/files/SysFunction.h"

namespace {
constexpr const char* kAttrECType = "ectype";
constexpr const char* kAttrUnitType = "unittype";
constexpr const char* kAttrIsCanZero = "iscanzero";
} // namespace

TExportChannel::TExportChannel(IChannelContext* context)
    : m_context(context)
{
}

TExportChannel::~TExportChannel() = default;

void TExportChannel::Zero()
{
    // A channel that may not be zeroed keeps both its value and its maximum.
    if (!m_isCanZero)
        return;
    m_currValue = 0;
    m_maxValue = 0;
}

void TExportChannel::ZeroMax()
{
    m_maxValue = 0;
}

double TExportChannel::CurrValue()
{
    GetCurrValue();
    // The maximum only sees values that pass through here, so a value computed but never read does
    // not raise it.
    if (m_currValue > m_maxValue)
        m_maxValue = m_currValue;
    return m_currValue;
}

void TExportChannel::GetCurrValue()
{
    IsNeedRefresh();
}

bool TExportChannel::IsNeedRefresh()
{
    // m_lastSampleIndex starts at 0, so while the context answers index 0 every call answers false
    // and a descendant's value stays 0 until the index moves.
    const int index = Context().SampleIndex();
    if (index == m_lastSampleIndex)
        return false;
    m_lastSampleIndex = index;
    return true;
}

bool TExportChannel::LoadFrom(pugi::xml_node element)
{
    // A null node is refused and the channel keeps its values.
    if (!element)
        return false;
    // The kind is converted first, so a malformed one leaves the channel untouched.
    int ecType = m_ecType;
    if (pugi::xml_attribute attr = element.attribute(kAttrECType))
        ecType = StrToInt(XmlText(attr.value()));
    TKeyDisplayValue::LoadFrom(element);
    m_ecType = ecType;
    if (pugi::xml_attribute attr = element.attribute(kAttrUnitType))
        m_unitType = XmlText(attr.value());
    if (pugi::xml_attribute attr = element.attribute(kAttrIsCanZero))
        m_isCanZero = XmlBoolean(XmlText(attr.value()));
    return true;
}

bool TExportChannel::SaveTo(pugi::xml_node element)
{
    // A failed base save stops here, before any of this class's attributes are written.
    if (!TKeyDisplayValue::SaveTo(element))
        return false;
    if (pugi::xml_attribute attr = element.attribute(kAttrECType))
        attr.set_value(m_ecType);
    if (pugi::xml_attribute attr = element.attribute(kAttrUnitType))
        attr.set_value(XmlBytes(m_unitType).constData());
    if (pugi::xml_attribute attr = element.attribute(kAttrIsCanZero))
        SetXmlBoolean(attr, m_isCanZero);
    return true;
}
