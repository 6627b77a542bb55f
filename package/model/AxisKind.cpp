/*
 * Reads and writes an axis kind as the base parameter attributes plus "unittype" and "usedunit".
 * It also refills a kind list from the kinds an owner makes, taking each kind's stored values from
 * the matching XML child.
 */
#include "package/model/AxisKind.h"

#include "package/files/SysFunction.h"

namespace {

constexpr const char* kUnitType = "unittype";
constexpr const char* kUsedUnit = "usedunit";

void LoadAttr(pugi::xml_node element, const char* name, QString& field)
{
    if (pugi::xml_attribute a = element.attribute(name))
        field = XmlText(a.value());
}

void SaveAttr(pugi::xml_node element, const char* name, const QString& field)
{
    // The attribute is never added here: an element without "unittype" or "usedunit" stays without
    // it, even when the field holds text.
    if (pugi::xml_attribute a = element.attribute(name))
        a.set_value(XmlBytes(field).constData());
}

} // namespace

bool TAxisKind::LoadFrom(pugi::xml_node element)
{
    if (!TParam::LoadFrom(element))
        return false;
    LoadAttr(element, kUnitType, UnitType);
    LoadAttr(element, kUsedUnit, UsedUnit);
    return true;
}

bool TAxisKind::SaveTo(pugi::xml_node element)
{
    if (!TParam::SaveTo(element))
        return false;
    SaveAttr(element, kUnitType, UnitType);
    SaveAttr(element, kUsedUnit, UsedUnit);
    return true;
}

TAxisKind* TAxisKindList::Kind(const QString& key) const
{
    return dynamic_cast<TAxisKind*>(GetParam(key));
}

bool TAxisKindList::SaveTo(pugi::xml_node element)
{
    return TParamList::SaveTo(element);
}

void TAxisKindList::LoadKinds(pugi::xml_node element, std::vector<std::unique_ptr<TAxisKind>> kinds)
{
    Clear();
    for (auto& kind : kinds) {
        // The match uses the stored key, without any parent prefix; a kind with no matching child
        // keeps the values its owner gave it.
        if (pugi::xml_node child = FindNodeByAttr(element, QStringLiteral("key"), kind->StoredKey()))
            kind->LoadFrom(child);
        // Added whether or not a child matched, so the list ends up holding every given kind in
        // the given order.
        Add(std::move(kind));
    }
}
