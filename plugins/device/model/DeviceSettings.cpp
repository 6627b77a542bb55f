/*
 * Reads and writes a device's connection settings and link timing in its DEVICESETTINGS parameter
 * tree. The timing values come from child items, while link, port and settings come from
 * attributes. Each number is converted inside Vek::ConvertKey under a label built from the tag and
 * the key. The setters change only the tree in memory. SaveConnection writes the three attributes
 * into the definition file on their own.
 */
#include "plugins/device/model/DeviceSettings.h"

#include "package/files/SysFunction.h"
#include "plugins/device/model/VekConvert.h"

namespace {
constexpr const char* kTag = "DEVICESETTINGS";
}

TVekTiming TDeviceSettings::GetTiming() const
{
    // The label joins the tag and the key, as "DEVICESETTINGS/DS13", and the value is read from
    // the child item of that key, not from an attribute.
    auto ds = [this](const char* key) {
        const QString name = QString::fromLatin1(key);
        return Vek::ConvertKey(QStringLiteral("%1/%2").arg(QLatin1String(kTag), name),
                               [&] { return Vek::StrToUInt(GetChildValue(name)); });
    };
    TVekTiming t;
    t.DS00 = ds("DS00");
    t.DS10 = ds("DS10");
    t.DS11 = ds("DS11");
    t.DS12 = ds("DS12");
    t.DS13 = ds("DS13");
    t.DS14 = ds("DS14");
    t.DS15 = ds("DS15");
    return t;
}

QString TDeviceSettings::GetLink() const
{
    return GetAttrValue(QStringLiteral("link"));
}

int TDeviceSettings::GetPort() const
{
    // The port is an attribute, unlike the DS values, so its label is "DEVICESETTINGS port".
    return Vek::ConvertKey(QStringLiteral("%1 port").arg(QLatin1String(kTag)),
                           [this] { return Vek::StrToInt(GetAttrValue(QStringLiteral("port"))); });
}

QString TDeviceSettings::GetSettings() const
{
    return GetAttrValue(QStringLiteral("settings"));
}

void TDeviceSettings::SetLink(const QString& link)
{
    SetAttr(QStringLiteral("link"), link);
}

void TDeviceSettings::SetPort(int port)
{
    SetAttr(QStringLiteral("port"), QString::number(port));
}

void TDeviceSettings::SetSettings(const QString& settings)
{
    SetAttr(QStringLiteral("settings"), settings);
}

// An attribute missing from the tree is appended first, so a setter also works on a definition
// that never had it.
void TDeviceSettings::SetAttr(const QString& name, const QString& value)
{
    TParam* attr = AttrList().GetParam(name);
    if (!attr)
        attr = AttrAppend(name);
    attr->SetValue(value);
}

void TDeviceSettings::SaveConnection(const QString& fileName) const
{
    pugi::xml_document document;
    // The file is loaded afresh, so only the three attributes of this element change and the rest
    // is written back as read.
    LoadXMLFile(document, fileName);
    pugi::xml_node root = document.document_element();
    pugi::xml_node element = root.child(kTag);
    if (!element)
        element = root.append_child(kTag);
    for (const char* name : {"link", "port", "settings"})
        SetXmlAttribute(element, name, GetAttrValue(QString::fromLatin1(name)));
    SaveXMLFile(document, fileName);
}
