/*
 * Reads and writes the chart axis settings of a definition file. The three axis items TIME, LOAD
 * and STRENGTH under UICHARTAXIS carry value and usedunit attributes, and the X and Y kinds sit
 * under UICHART/ITEM. Reading passes make = false, so missing nodes simply read as empty texts.
 * Writing passes make = true, creating keyed elements as needed, and saves the whole loaded
 * document back, so the rest of the file is kept. Two helpers convert newton and kilonewton texts,
 * treating unparsable input as zero.
 */
#include "AxisSettings.h"

#include "files/Format.h"
#include "files/PackedXml.h"
#include "files/SysFunction.h"
#include "files/XmlAttribute.h"
#include "registry/SysException.h"

namespace TestMethod {

namespace {

// The order matches the values and units arrays in both ReadAxisSettings and WriteAxisSettings.
const char* const kAxisKeys[] = {"TIME", "LOAD", "STRENGTH"};

// The child element with that key; made (an ITEM carrying the key) when missing.
pugi::xml_node Child(pugi::xml_node parent, const char* key, bool make)
{
    pugi::xml_node child = FindNodeByAttr(parent, QStringLiteral("key"), QString::fromLatin1(key));
    // An element is created only when asked and only under an existing parent; a null parent
    // always yields a null node.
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
        // A newly made part also carries a key attribute equal to its element name.
        part.append_attribute("key").set_value(name);
    }
    return part;
}

pugi::xml_node ChartItem(pugi::xml_node root, bool make)
{
    // With make false, a missing UICHART gives a null part, and Child of a null node gives null
    // too.
    return Child(Part(root, "UICHART", make), "ITEM", make);
}

QString Attr(pugi::xml_node node, const char* name)
{
    // pugixml returns an empty value, not an error, for a null node or a missing attribute, so
    // reads tolerate absent parts.
    return XmlText(node.attribute(name).value());
}

void SetAttr(pugi::xml_node node, const char* name, const QString& text)
{
    SetXmlAttribute(node, name, text);
}

double NumberOrZero(const QString& text)
{
    try {
        // The text is trimmed first, so " 12.5 " parses. Text that does not parse gives 0 instead
        // of an exception.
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
    // Missing X or Y items read as empty kinds.
    data.YKind = Attr(Child(item, "Y", false), "value");
    data.XKind = Attr(Child(item, "X", false), "value");
    return data;
}

void WriteAxisSettings(const QString& fileName, const TAxisSettingsData& data)
{
    pugi::xml_document doc;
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
    // For example, "1500" becomes 1.5 before formatting to 3 decimals, and "abc" becomes 0.
    return FormatStr(NumberOrZero(newton) * 0.001, 3);
}

QString KiloNewtonToNewtonText(const QString& kiloNewton)
{
    // For example, "2.5" becomes 2500 before formatting to 3 decimals.
    return FormatStr(NumberOrZero(kiloNewton) * 1000, 3);
}

} // namespace TestMethod
