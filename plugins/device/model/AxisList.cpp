#include "model/AxisList.h"

#include "files/SysFunction.h"

namespace {
constexpr const char* kUnitType = "unittype";
constexpr const char* kUsedUnit = "usedunit";
}

bool TAxisType::LoadFrom(pugi::xml_node element)
{
    if (!TParam::LoadFrom(element))
        return false;
    if (pugi::xml_attribute a = element.attribute(kUnitType))
        UnitType = XmlText(a.value());
    if (pugi::xml_attribute a = element.attribute(kUsedUnit))
        UsedUnit = XmlText(a.value());
    return true;
}

bool TAxisType::SaveTo(pugi::xml_node element)
{
    if (!TParam::SaveTo(element))
        return false;
    if (pugi::xml_attribute a = element.attribute(kUnitType))
        a.set_value(XmlBytes(UnitType).constData());
    if (pugi::xml_attribute a = element.attribute(kUsedUnit))
        a.set_value(XmlBytes(UsedUnit).constData());
    return true;
}

double TAxisType::SampleValue(const TTestData&) const
{
    return 0;
}

bool TAxisList::LoadFrom(pugi::xml_node element)
{
    if (!TParam::LoadFrom(element))
        return false;
    Clear();
    std::unique_ptr<TAxisType> kinds[] = {
        std::make_unique<TAxisTypeTime>(QStringLiteral("TIME")),
        std::make_unique<TAxisTypeLoad>(m_loadKey),
        std::make_unique<TAxisTypeValve>(QStringLiteral("VALVE")),
        std::make_unique<TAxisTypeLoadSpeed>(m_loadKey + QStringLiteral("@SPEED")),
    };
    for (auto& kind : kinds) {
        if (pugi::xml_node node = FindNodeByAttr(element, QStringLiteral("key"), kind->StoredKey()))
            kind->LoadFrom(node);
        Add(std::move(kind));
    }
    return true;
}

bool TAxisList::SaveTo(pugi::xml_node element)
{
    return TParam::SaveTo(element);
}
