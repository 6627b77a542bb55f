/*
 * Stores a TEXUIItem as one element: the base class writes its key, display and value attributes
 * first, then six attributes of its own. A failing base call stops the load or save with false.
 */
#include "shell/display/EXUIItem.h"

#include "package/files/XmlAttribute.h"

namespace {

bool ReadAttr(pugi::xml_node element, const char* name, QString& field)
{
    const pugi::xml_attribute a = element.attribute(name);
    if (!a)
        return false;
    field = XmlText(a.value());
    return true;
}

} // namespace

TEXUIItem::TEXUIItem() = default;

bool TEXUIItem::LoadFrom(pugi::xml_node element)
{
    if (!TKeyDisplayValue::LoadFrom(element))
        return false;
    QString text;
    // An "index" that does not parse as a whole number, such as "abc", sets -1; a missing one
    // keeps the current position.
    if (ReadAttr(element, "index", text)) {
        bool ok = false;
        const int position = text.trimmed().toInt(&ok);
        m_position = ok ? position : -1;
    }
    // A missing attribute keeps the field's default, for instance "%.2f" for the format.
    ReadAttr(element, "refeckey", m_channelKey);
    ReadAttr(element, "usedunit", UsedUnit.id);
    ReadAttr(element, "format", m_format);
    ReadAttr(element, "maxformat", m_maxFormat);
    ReadAttr(element, "timeunit", TimeUnit.id);
    return true;
}

bool TEXUIItem::SaveTo(pugi::xml_node element)
{
    if (!TKeyDisplayValue::SaveTo(element))
        return false;
    // A position never set is written as "-1".
    SetXmlAttribute(element, "index", QString::number(m_position));
    SetXmlAttribute(element, "refeckey", m_channelKey);
    SetXmlAttribute(element, "usedunit", UsedUnit.id);
    SetXmlAttribute(element, "format", m_format);
    SetXmlAttribute(element, "maxformat", m_maxFormat);
    SetXmlAttribute(element, "timeunit", TimeUnit.id);
    return true;
}
