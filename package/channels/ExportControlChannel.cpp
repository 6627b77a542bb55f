#include "channels/ExportControlChannel.h"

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
    pugi::xml_attribute attr = element.attribute(kAttrUnitType);
    if (!attr)
        attr = element.append_attribute(kAttrUnitType);
    attr.set_value(XmlBytes(m_unitType).constData());
    return true;
}
