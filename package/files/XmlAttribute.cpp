#include "files/XmlAttribute.h"

#include "files/SysFunction.h"

#include <QVariant>

QString XmlText(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QByteArray XmlBytes(const QString& text)
{
    return text.toUtf8();
}

void SetXmlAttribute(pugi::xml_node element, const char* name, const QString& text)
{
    pugi::xml_attribute attr = element.attribute(name);
    if (!attr)
        attr = element.append_attribute(name);
    attr.set_value(XmlBytes(text).constData());
}

bool XmlBoolean(const QString& text)
{
    return OleToBool(QVariant(text.trimmed()));
}

void SetXmlBoolean(pugi::xml_attribute attribute, bool value)
{
    bool numeric = false;
    XmlText(attribute.value()).trimmed().toDouble(&numeric);
    if (numeric)
        attribute.set_value(value ? "1" : "0");
    else
        attribute.set_value(value ? "True" : "False");
}
