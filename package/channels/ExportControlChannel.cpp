/*
 * Stores a control channel as its base element plus a "unittype" attribute. The base part runs
 * first, and its failure returns false at once; a failed load or a missing attribute leaves the
 * unit type unchanged.
 */
#include "package/channels/ExportControlChannel.h"

#include "package/files/XmlAttribute.h"

namespace {
constexpr const char* kAttrUnitType = "unittype";
}

TExportControlChannel::TExportControlChannel() = default;

TExportControlChannel::~TExportControlChannel() = default;

bool TExportControlChannel::LoadFrom(pugi::xml_node element)
{
    if (!TKeyDisplayValue::LoadFrom(element))
        return false;
    if (pugi::xml_attribute attr = element.attribute(kAttrUnitType))
        m_unitType = XmlText(attr.value());
    return true;
}

bool TExportControlChannel::SaveTo(pugi::xml_node element)
{
    if (!TKeyDisplayValue::SaveTo(element))
        return false;
    SetXmlAttribute(element, kAttrUnitType, m_unitType);
    return true;
}
