/*
 * Reads the rows of the background dialog from the DISPLAYBACKGROUND element of App.xml, one row
 * per element child.
 */
#include "shell/display/DisplayBackgroundRows.h"

#include "package/files/PackedXml.h"
#include "package/files/XmlAttribute.h"
#include "package/registry/Sys.h"
#include "package/registry/SysException.h"

std::vector<TDisplayBackgroundRow> ReadDisplayBackgroundRows(const QString& appXml)
{
    const QString file = appXml.isEmpty() ? sys().SysRoot()->AppPath() + QStringLiteral("App.xml") : appXml;
    pugi::xml_document doc;
    pugi::xml_node element;
    // When LoadXMLFile returns false the element stays empty, and the same not-found exception is
    // raised.
    if (LoadXMLFile(doc, file))
        element = FindNodeByPath(doc.document_element(), QStringLiteral("DISPLAYBACKGROUND"));
    if (!element)
        throw Exception(QStringLiteral("not found XML node name DISPLAYBACKGROUND"));
    std::vector<TDisplayBackgroundRow> rows;
    for (pugi::xml_node row : element.children()) {
        // Comments and text nodes between the rows are skipped.
        if (row.type() == pugi::node_element)
            rows.push_back({XmlText(row.attribute("cate").value()), XmlText(row.attribute("key").value()),
                            XmlText(row.attribute("chs").value())});
    }
    return rows;
}
