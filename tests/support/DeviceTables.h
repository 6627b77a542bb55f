#pragma once

// The device definition VEK01 of an end-to-end case's scratch folder
// changed the way a technician would: a new load cell that a channel's
// calibration table was not made for, another keep-alive interval.

#include "package/files/PackedXml.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace e2etest {

// The calibration table (CALI) of the channel (SP00, SP01) in a definition.
// VEK01 keeps its tables in kN.
inline pugi::xml_node CaliTableOf(pugi::xml_document& device, const char* channel)
{
    pugi::xml_node param = device.document_element().find_node([channel](pugi::xml_node n) {
        return std::strcmp(n.name(), "SAMPLEPARAM") == 0 && std::strcmp(n.attribute("key").value(), channel) == 0;
    });
    EXPECT_STREQ(param.attribute("usedunit").value(), "KN");
    return param.find_child_by_attribute("ITEM", "key", "CALI");
}

// vek-sim's options holding the channel's table of this source tree's
// definition with every code times factor (a controller given that table
// earlier), so the reconciliation at start finds the two agreeing.
inline QStringList SimTableOption(const char* channel, double factor)
{
    pugi::xml_document device;
    EXPECT_TRUE(device.load_file(OSTRANA_DEFAULT_DEVICE));
    const pugi::xml_node table = CaliTableOf(device, channel);
    QStringList points;
    for (pugi::xml_node point : table.children("ITEM"))
        points << QStringLiteral("%1:%2")
                      .arg(std::llround(point.attribute("code").as_double() * factor))
                      .arg(std::llround(point.attribute("value").as_double() * 1000));
    return {QStringLiteral("--set"), QStringLiteral("%1:CALI=%2")
                                         .arg(table.parent().attribute("dataindex").as_int())
                                         .arg(points.join(QLatin1Char(',')))};
}

// Every code of the channel's table in the definition file times factor.
inline void ScaleCaliTable(const QString& file, const char* channel, double factor)
{
    pugi::xml_document device;
    ASSERT_TRUE(LoadXMLFile(device, file));
    const pugi::xml_node table = CaliTableOf(device, channel);
    ASSERT_TRUE(table);
    for (pugi::xml_node point : table.children("ITEM"))
        point.attribute("code").set_value(std::llround(point.attribute("code").as_double() * factor));
    ASSERT_TRUE(SaveXMLFile(device, file));
}

// The keep-alive interval (DS14) of the definition file, ms.
inline void SetKeepAlive(const QString& file, int ms)
{
    pugi::xml_document device;
    ASSERT_TRUE(LoadXMLFile(device, file));
    pugi::xml_node settings = device.document_element().child("DEVICESETTINGS");
    ASSERT_TRUE(settings.find_child_by_attribute("key", "DS14").attribute("value").set_value(ms));
    ASSERT_TRUE(SaveXMLFile(device, file));
}

} // namespace e2etest
