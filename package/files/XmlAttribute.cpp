#include "files/XmlAttribute.h"

#include "files/SysFunction.h"

#include <QStringList>
#include <QVariant>

#include <vector>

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

pugi::xml_node FindNodeByAttr(pugi::xml_node node, const QString& attrName, const QString& attrText)
{
    if (!node)
        return {};
    const QByteArray name = XmlBytes(attrName);
    for (pugi::xml_node child : node.children()) {
        pugi::xml_attribute attr = child.attribute(name.constData());
        if (attr && XmlText(attr.value()).compare(attrText, Qt::CaseInsensitive) == 0)
            return child;
    }
    return {};
}

pugi::xml_node FindNodeByPath(pugi::xml_node node, const QString& path, const QString& separator)
{
    if (!node || !node.first_child())
        return {};
    QStringList parts;
    StrToList(path, separator, parts);
    if (parts.isEmpty())
        return {};
    std::vector<pugi::xml_node> level{node};
    for (const QString& part : parts) {
        std::vector<pugi::xml_node> nextLevel;
        for (pugi::xml_node parent : level) {
            for (pugi::xml_node child : parent.children()) {
                if (child.type() == pugi::node_element
                    && XmlText(child.name()).compare(part, Qt::CaseInsensitive) == 0)
                    nextLevel.push_back(child);
            }
        }
        level = std::move(nextLevel);
        if (level.empty())
            return {};
    }
    return level.front();
}
