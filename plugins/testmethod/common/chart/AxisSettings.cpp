/*
 * Reads and writes a chart's initial axis settings in a test definition file and builds the dialog
 * rows for them. ReadAxisSettings looks elements up without creating any, while WriteAxisSettings
 * creates the missing ones before setting attributes and saves. AxisSettingsGroups shows the load
 * value in kN, and AxisSettingsFrom converts it back to N, so both must use the same row keys.
 */
#include "plugins/testmethod/common/chart/AxisSettings.h"

#include "plugins/testmethod/common/chart/AxisList.h"

#include "package/db/UnitsOfType.h"

#include "package/files/Format.h"
#include "package/files/PackedXml.h"
#include "package/files/SysFunction.h"
#include "package/files/XmlAttribute.h"
#include "package/registry/SysException.h"

namespace TestMethod {

namespace {

// Order matches the value and unit arrays in ReadAxisSettings and WriteAxisSettings.
const char* const kAxisKeys[] = {"TIME", "LOAD", "STRENGTH"};

// The child element with that key; made (an ITEM carrying the key) when missing.
pugi::xml_node Child(pugi::xml_node parent, const char* key, bool make)
{
    pugi::xml_node child = FindNodeByAttr(parent, QStringLiteral("key"), QString::fromLatin1(key));
    // Nothing is created when the parent itself is null, so a missing part stays missing.
    if (!child && make && parent) {
        child = parent.append_child("ITEM");
        child.append_attribute("key").set_value(key);
    }
    return child;
}

// UICHARTAXIS or UICHART/ITEM under the root; made when missing.
pugi::xml_node Part(pugi::xml_node root, const char* name, bool make)
{
    pugi::xml_node part = FindNodeByPath(root, QString::fromLatin1(name));
    if (!part && make && root) {
        part = root.append_child(name);
        // The created element's key is its own name.
        part.append_attribute("key").set_value(name);
    }
    return part;
}

pugi::xml_node ChartItem(pugi::xml_node root, bool make)
{
    // The item under UICHART is the child whose key is "ITEM", made with its parent when asked.
    return Child(Part(root, "UICHART", make), "ITEM", make);
}

QString Attr(pugi::xml_node node, const char* name)
{
    return XmlText(node.attribute(name).value());
}

void SetAttr(pugi::xml_node node, const char* name, const QString& text)
{
    SetXmlAttribute(node, name, text);
}

double NumberOrZero(const QString& text)
{
    try {
        // Trimmed first, so " 12 " reads as 12; any text StrToFloat refuses becomes 0.
        return StrToFloat(text.trimmed());
    } catch (const EConvertError&) {
        return 0;
    }
}

} // namespace

TAxisSettingsData ReadAxisSettings(const QString& fileName)
{
    pugi::xml_document doc;
    LoadXMLFile(doc, fileName);
    const pugi::xml_node root = doc.document_element();
    // With make false nothing is added; missing nodes are null, and their attributes read as empty
    // text.
    const pugi::xml_node axes = Part(root, "UICHARTAXIS", false);
    TAxisSettingsData data;
    QString* const values[] = {&data.TimeValue, &data.LoadValue, &data.StrengthValue};
    QString* const units[] = {&data.TimeUnit, &data.LoadUnit, &data.StrengthUnit};
    for (int i = 0; i < 3; ++i) {
        const pugi::xml_node axis = Child(axes, kAxisKeys[i], false);
        *values[i] = Attr(axis, "value");
        *units[i] = Attr(axis, "usedunit");
    }
    const pugi::xml_node item = ChartItem(root, false);
    data.YKind = Attr(Child(item, "Y", false), "value");
    data.XKind = Attr(Child(item, "X", false), "value");
    return data;
}

void WriteAxisSettings(const QString& fileName, const TAxisSettingsData& data)
{
    pugi::xml_document doc;
    // The whole file is loaded first, so every other element is written back unchanged.
    LoadXMLFile(doc, fileName);
    const pugi::xml_node root = doc.document_element();
    const pugi::xml_node axes = Part(root, "UICHARTAXIS", true);
    const QString values[] = {data.TimeValue, data.LoadValue, data.StrengthValue};
    const QString units[] = {data.TimeUnit, data.LoadUnit, data.StrengthUnit};
    for (int i = 0; i < 3; ++i) {
        const pugi::xml_node axis = Child(axes, kAxisKeys[i], true);
        SetAttr(axis, "value", values[i]);
        SetAttr(axis, "usedunit", units[i]);
    }
    const pugi::xml_node item = ChartItem(root, true);
    SetAttr(Child(item, "Y", true), "value", data.YKind);
    SetAttr(Child(item, "X", true), "value", data.XKind);
    SaveXMLFile(doc, fileName);
}

QString NewtonToKiloNewtonText(const QString& newton)
{
    // Example: "12500" gives 12.5 kN; "abc" gives "0".
    return FormatStr(NumberOrZero(newton) * 0.001, 3);
}

QString KiloNewtonToNewtonText(const QString& kiloNewton)
{
    // Example: "12.5" gives "12500".
    return FormatStr(NumberOrZero(kiloNewton) * 1000, 3);
}

namespace {

QList<QPair<QString, QString>> UnitChoices(const TAxisList& kinds, const char* key)
{
    QList<QPair<QString, QString>> units;
    // A kind the list lacks yields no choices, not an error.
    if (const TAxisType* kind = kinds.Kind(QString::fromLatin1(key)))
        for (const TUnitListItem& unit : UnitsOfType(kind->UnitType))
            units.append({unit.sign, unit.id});
    return units;
}

} // namespace

std::vector<TSettingsGroup> AxisSettingsGroups(const TAxisList& kinds, const TAxisSettingsData& data)
{
    QList<QPair<QString, QString>> kindChoices;
    for (const char* key : {TAxisList::kTime, TAxisList::kLoad, TAxisList::kStrength})
        if (const TAxisType* kind = kinds.Kind(QString::fromLatin1(key)))
            kindChoices.append({kind->GetDisplay(), QString::fromLatin1(key)});
    return {
        {QStringLiteral("1.坐标初始值"),
         {{QStringLiteral("TIME"), QStringLiteral("时间轴初始值(s)"), data.TimeValue, {}},
          {QStringLiteral("LOAD"), QStringLiteral("载荷轴初始值(kN)"), NewtonToKiloNewtonText(data.LoadValue), {}},
          {QStringLiteral("STRENGTH"), QStringLiteral("强度轴初始值(MPa)"), data.StrengthValue, {}}}},
        {QStringLiteral("2.坐标初始单位"),
         {{QStringLiteral("TIME_UT"), QStringLiteral("时间轴初始单位"), data.TimeUnit, UnitChoices(kinds, TAxisList::kTime)},
          {QStringLiteral("LOAD_UT"), QStringLiteral("载荷轴初始单位"), data.LoadUnit, UnitChoices(kinds, TAxisList::kLoad)},
          {QStringLiteral("STRENGTH_UT"), QStringLiteral("强度轴初始单位"), data.StrengthUnit,
           UnitChoices(kinds, TAxisList::kStrength)}}},
        {QStringLiteral("3.坐标轴初始类型"),
         {{QStringLiteral("Y"), QStringLiteral("Y轴初始类型"), data.YKind, kindChoices},
          {QStringLiteral("X"), QStringLiteral("X轴初始类型"), data.XKind, kindChoices}}},
    };
}

TAxisSettingsData AxisSettingsFrom(const std::function<QString(const QString& key)>& value)
{
    TAxisSettingsData data;
    data.TimeValue = value(QStringLiteral("TIME"));
    // The dialog holds the load in kN, so it is turned back into N before it is stored.
    data.LoadValue = KiloNewtonToNewtonText(value(QStringLiteral("LOAD")));
    data.StrengthValue = value(QStringLiteral("STRENGTH"));
    data.TimeUnit = value(QStringLiteral("TIME_UT"));
    data.LoadUnit = value(QStringLiteral("LOAD_UT"));
    data.StrengthUnit = value(QStringLiteral("STRENGTH_UT"));
    data.YKind = value(QStringLiteral("Y"));
    data.XKind = value(QStringLiteral("X"));
    return data;
}

} // namespace TestMethod
