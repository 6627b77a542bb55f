/*
 * Finds elements of a device definition document by a slash-separated path of keys and sets its
 * timing values for quick tests. Each step of a path takes an element whose key attribute matches,
 * else a child element of that name.
 */
#include "tests/support/DefinitionFiles.h"

#include "package/files/SysFunction.h"
#include "package/model/KeyDisplayValue.h"

#include <gtest/gtest.h>

pugi::xml_node NodeByKeys(pugi::xml_document& document, const QString& path)
{
    pugi::xml_node node = document.document_element();
    for (const QString& key : path.split(u'/')) {
        pugi::xml_node next = FindNodeByAttr(node, QStringLiteral("key"), key);
        if (!next)
            next = node.child(key.toUtf8().constData());
        // A missing step fails the test but the walk goes on, so later steps and the caller get an
        // empty node whose attributes read as empty text.
        EXPECT_TRUE(next) << "no " << key.toStdString() << " in " << path.toStdString();
        node = next;
    }
    return node;
}

QString FileValue(const QString& file, const QString& path, const char* attribute)
{
    pugi::xml_document document;
    LoadXMLFile(document, file);
    return QString::fromUtf8(NodeByKeys(document, path).attribute(attribute).value());
}

void FastTiming(pugi::xml_document& document, int lostMs)
{
    NodeByKeys(document, QStringLiteral("DEVICESETTINGS/DS10")).attribute("value").set_value("100");
    NodeByKeys(document, QStringLiteral("DEVICESETTINGS/DS11")).attribute("value").set_value("200");
    NodeByKeys(document, QStringLiteral("DEVICESETTINGS/DS15")).attribute("value").set_value(lostMs);
}
