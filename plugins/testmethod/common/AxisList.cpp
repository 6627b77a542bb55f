/*
 * Loads and saves the axis kinds of a test method. TAxisType adds unittype and usedunit attributes
 * to what TParam stores, and TAxisTypeStrength computes a sample's load per unit area. TAxisList
 * always rebuilds itself as exactly three kinds (time, load, strength), each loaded from the child
 * element whose key matches. Kind and Strength look entries up by key through GetParam and a
 * dynamic_cast.
 */
#include "AxisList.h"

#include "files/SysFunction.h"

namespace TestMethod {

namespace {
constexpr const char* kAttrUnitType = "unittype";
constexpr const char* kAttrUsedUnit = "usedunit";

// A missing attribute leaves the field unchanged, so it keeps its previous or default value.
void LoadAttr(pugi::xml_node element, const char* name, QString& field)
{
    if (pugi::xml_attribute a = element.attribute(name))
        field = XmlText(a.value());
}

// Only an existing attribute is overwritten; it is never created, so an element without it stays
// without it.
void SaveAttr(pugi::xml_node element, const char* name, const QString& field)
{
    if (pugi::xml_attribute a = element.attribute(name))
        a.set_value(XmlBytes(field).constData());
}
} // namespace

bool TAxisType::LoadFrom(pugi::xml_node element)
{
    // If the base load fails, the extra attributes are not read.
    if (!TParam::LoadFrom(element))
        return false;
    LoadAttr(element, kAttrUnitType, UnitType);
    LoadAttr(element, kAttrUsedUnit, UsedUnit);
    return true;
}

bool TAxisType::SaveTo(pugi::xml_node element)
{
    if (!TParam::SaveTo(element))
        return false;
    SaveAttr(element, kAttrUnitType, UnitType);
    SaveAttr(element, kAttrUsedUnit, UsedUnit);
    return true;
}

double TAxisType::SampleValue(const TTestSample&) const
{
    return 0;
}

double TAxisTypeStrength::SampleValue(const TTestSample& sample) const
{
    // A zero area returns 0 instead of dividing. For example, Load 1000 with Area 50 gives 20.
    if (Area == 0)
        return 0;
    return float(sample.Load / Area);
}

bool TAxisList::LoadFrom(pugi::xml_node element)
{
    if (!TParamList::LoadFrom(element))
        return false;
    // Whatever the base load put into the list is dropped here. Afterwards the list holds exactly
    // the three kinds below, in time, load, strength order.
    Clear();
    std::unique_ptr<TAxisType> kinds[] = {std::make_unique<TAxisTypeTime>(), std::make_unique<TAxisTypeLoad>(),
                                          std::make_unique<TAxisTypeStrength>()};
    const char* keys[] = {kTime, kLoad, kStrength};
    for (int i = 0; i < 3; ++i) {
        const QString key = QString::fromLatin1(keys[i]);
        kinds[i]->SetKey(key);
        // When no child carries the key, the kind keeps its defaults with only its key set, and it
        // is still added.
        if (pugi::xml_node child = FindNodeByAttr(element, QStringLiteral("key"), key))
            kinds[i]->LoadFrom(child);
        Add(std::move(kinds[i]));
    }
    return true;
}

bool TAxisList::SaveTo(pugi::xml_node element)
{
    return TParamList::SaveTo(element);
}

TAxisType* TAxisList::Kind(const QString& key) const
{
    // Returns null for an unknown key or for a param that is not a TAxisType.
    return dynamic_cast<TAxisType*>(GetParam(key));
}

TAxisTypeStrength* TAxisList::Strength() const
{
    return dynamic_cast<TAxisTypeStrength*>(GetParam(QString::fromLatin1(kStrength)));
}

} // namespace TestMethod
