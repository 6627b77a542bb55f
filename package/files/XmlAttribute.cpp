/*
 * Connects pugixml nodes with Qt text: pugixml keeps names and values as UTF-8 char strings, and
 * XmlText and XmlBytes convert at each boundary. On that rest attribute writers that reuse an
 * existing attribute, case-insensitive lookups of a child by attribute value or of a descendant by
 * a path of element names, and two checks on the shape of a tree. FindNestedTooDeep and
 * FindElementBeyondLimit each return the first offending element in document order, or a null
 * node. NestedTooDeepText and TooManyElementsText turn that element into a message naming the
 * first levels that lead to it.
 */
#include "package/files/XmlAttribute.h"

#include "package/files/SysFunction.h"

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
    // An existing attribute is overwritten in place, so the name never appears twice on the
    // element; a new one goes after the others.
    pugi::xml_attribute attr = element.attribute(name);
    if (!attr)
        attr = element.append_attribute(name);
    attr.set_value(XmlBytes(text).constData());
}

bool XmlBoolean(const QString& text)
{
    // Reads as OleToBool reads text: "true" or "yes" in any case, or a non-zero number; anything
    // else, the empty text included, is false.
    return OleToBool(QVariant(text.trimmed()));
}

void SetXmlBoolean(pugi::xml_attribute attribute, bool value)
{
    bool numeric = false;
    // The value keeps the style it has: a numeric value such as "0" or "-1" becomes "1" or "0",
    // anything else, an empty value included, "True" or "False".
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
        // The attribute name must match exactly, while the value is compared without regard to
        // case; only direct children are searched and the first match wins.
        pugi::xml_attribute attr = child.attribute(name.constData());
        if (attr && XmlText(attr.value()).compare(attrText, Qt::CaseInsensitive) == 0)
            return child;
    }
    return {};
}

pugi::xml_node FindNodeByPath(pugi::xml_node node, const QString& path, const QString& separator)
{
    // A node without children cannot hold any part of the path; an empty path gives no parts and
    // so a null result.
    if (!node || !node.first_child())
        return {};
    QStringList parts;
    StrToList(path, separator, parts);
    if (parts.isEmpty())
        return {};
    // Every matching element of a level is kept, so "a/b" still resolves when the first "a" has no
    // "b" but a later one has; only elements count and names compare without regard to case.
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
    // Parents are visited in order and their children in order, so front() is the first match at
    // the last level in document order.
    return level.front();
}

int XmlNestingLevel(pugi::xml_node node, int limit)
{
    int level = 0;
    // The node and each ancestor below the document count one, so a root element has level 1;
    // counting stops at limit+1, which is enough to show the limit is passed.
    for (; node && node.type() != pugi::node_document && level <= limit; node = node.parent())
        ++level;
    return level;
}

pugi::xml_node FindNestedTooDeep(pugi::xml_node node, int limit)
{
    class Walker : public pugi::xml_tree_walker
    {
    public:
        Walker(int base, int limit) : m_base(base), m_limit(limit) {}
        bool for_each(pugi::xml_node& n) override
        {
            // depth() counts from the node walked, 0 for its children.
            if (n.type() == pugi::node_element && m_base + depth() + 1 > m_limit) {
                found = n;
                return false;
            }
            return true;
        }
        pugi::xml_node found;

    private:
        int m_base;
        int m_limit;
    };
    const int level = XmlNestingLevel(node, limit);
    // traverse visits only descendants, so the start element is checked against the limit here.
    if (node.type() == pugi::node_element && level > limit)
        return node;
    // With the start element at level 1 and limit 3, a child is level 2, a grandchild 3, and the
    // first great-grandchild (4) is returned, ending the walk.
    Walker walker(level, limit);
    node.traverse(walker);
    return walker.found;
}

QString NestedTooDeepText(pugi::xml_node tooDeep, int limit)
{
    // The names of the first levels show where the nesting begins.
    std::vector<pugi::xml_node> chain;
    for (pugi::xml_node node = tooDeep; node && node.type() != pugi::node_document; node = node.parent())
        chain.push_back(node);
    QStringList path;
    // chain runs from the element upward; reading it backwards starts at the root, and at most
    // four names are kept, so a path a/b/c/d/e shows as "a/b/c/d/...".
    for (auto it = chain.rbegin(); it != chain.rend() && path.size() < 4; ++it)
        path << XmlText(it->name());
    return QStringLiteral("elements nested deeper than %1 levels (%2/...); no definition needs that many")
        .arg(limit)
        .arg(path.join(QLatin1Char('/')));
}

pugi::xml_node FindElementBeyondLimit(pugi::xml_node node, int limit)
{
    class Walker : public pugi::xml_tree_walker
    {
    public:
        explicit Walker(int left) : m_left(left) {}
        bool for_each(pugi::xml_node& n) override
        {
            if (n.type() != pugi::node_element)
                return true;
            // m_left drops once per element visited; the element that takes it below zero is the
            // first past the limit.
            if (--m_left < 0) {
                found = n;
                return false;
            }
            return true;
        }
        pugi::xml_node found;

    private:
        int m_left;
    };
    int left = limit;
    // The start element counts too: with limit 2, the start and one descendant pass and the second
    // descendant element is returned.
    if (node.type() == pugi::node_element && --left < 0)
        return node;
    Walker walker(left);
    node.traverse(walker);
    return walker.found;
}

QString TooManyElementsText(pugi::xml_node beyond, int limit)
{
    // The list that runs past the limit, by the names of its first levels.
    std::vector<pugi::xml_node> chain;
    // The chain starts at the parent, so the message names the list that holds the extra element,
    // by its first three levels.
    for (pugi::xml_node node = beyond.parent(); node && node.type() != pugi::node_document; node = node.parent())
        chain.push_back(node);
    QStringList path;
    for (auto it = chain.rbegin(); it != chain.rend() && path.size() < 3; ++it)
        path << XmlText(it->name());
    return QStringLiteral("more than %1 elements (%2/...); no definition needs that many")
        .arg(limit)
        .arg(path.join(QLatin1Char('/')));
}
