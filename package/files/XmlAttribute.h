#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

// Reading and writing XML attributes, and finding nodes by attribute or path.
// Documents hold UTF-8 text inside; GBK exists only in the packed file
// (files/PackedXml.h).

// The text of an attribute value or node name.
QUENDA_EXPORT QString XmlText(const char* utf8);
// The bytes to hand to pugixml for a text.
QUENDA_EXPORT QByteArray XmlBytes(const QString& text);

// Sets the attribute, appending it after the element's last attribute when
// the element has none of that name; an existing one keeps its place.
QUENDA_EXPORT void SetXmlAttribute(pugi::xml_node element, const char* name, const QString& text);

// Boolean attribute text: "true"/"yes" in any case or a non-zero number hold.
QUENDA_EXPORT bool XmlBoolean(const QString& text);
// Writes a Boolean in the style the attribute already has ("1"/"0" when it
// holds a number, else "True"/"False").
QUENDA_EXPORT void SetXmlBoolean(pugi::xml_attribute attribute, bool value);

// The first direct child with the attribute of that text (text without regard to case).
QUENDA_EXPORT pugi::xml_node FindNodeByAttr(pugi::xml_node node, const QString& attrName, const QString& attrText);
// The first node along a path of element names ("UITESTPARAM/GROUP"), without regard to case.
QUENDA_EXPORT pugi::xml_node FindNodeByPath(pugi::xml_node node, const QString& path, const QString& separator = QStringLiteral("/"));

// The deepest nesting of elements a document of the system may have. No
// definition needs more than a few levels; parameter trees read and write
// themselves recursively, so deeper documents are refused on reading and on
// writing before a deep recursion could overflow the stack.
constexpr int kXmlNestingLimit = 64;
// The level of the node in its document (the document element is 1), counted
// no further than limit + 1: cheap for any node however deep.
QUENDA_EXPORT int XmlNestingLevel(pugi::xml_node node, int limit = kXmlNestingLimit);
// The first element under the node (in document order) that lies deeper
// than the limit in its document, or none. Walks without recursion.
QUENDA_EXPORT pugi::xml_node FindNestedTooDeep(pugi::xml_node node, int limit = kXmlNestingLimit);
// The message for a document nested too deep: "elements nested deeper than 64 levels (<A>/<B>/...)".
QUENDA_EXPORT QString NestedTooDeepText(pugi::xml_node tooDeep, int limit = kXmlNestingLimit);

// The most elements a document of the system may hold. The largest
// definition shipped holds about 200; even one whose lists an operator has
// grown by hundreds of entries stays far below. Reading builds a parameter
// object per element, so a larger document (a million sibling items take
// half a minute and most of a GiB) is refused when it is read or written.
constexpr int kXmlElementLimit = 20000;
// The first element under the node (in document order, the node counted)
// past the limit-th, or none. Walks without recursion and stops there.
QUENDA_EXPORT pugi::xml_node FindElementBeyondLimit(pugi::xml_node node, int limit = kXmlElementLimit);
// The message for a document with too many elements: "more than 20000 elements (<A>/<B>/...); ...",
// naming the first levels of the list that runs past the limit.
QUENDA_EXPORT QString TooManyElementsText(pugi::xml_node beyond, int limit = kXmlElementLimit);
