/*
 * Reads and writes the editor's flat rows directly against a device definition file. Reading loads
 * DEVICESETTINGS and SAMPLELIST into temporary trees and copies keys, display texts, values and
 * channel attributes into rows. Any failure becomes one message that names the file. Writing
 * reloads the file, applies the rows by key, saves both trees back into their nodes, and writes
 * the document once at the end. VekSettingValueError checks a single settings value and touches no
 * file.
 */
#include "plugins/device/model/VekDefinitionRows.h"

#include "package/files/PackedXml.h"
#include "package/files/SysFunction.h"
#include "package/files/XmlAttribute.h"
#include "package/model/ParamAttrItem.h"
#include "package/registry/SysException.h"
#include "plugins/device/link/VekAdapter.h"
#include "plugins/device/model/VekConvert.h"

#include <QDir>
#include <QFile>

namespace {

const char* const kSettingsPath = "DEVICESETTINGS";
const char* const kChannelsPath = "SAMPLELIST";

// The timing values of the settings, each checked against its range.
const struct
{
    const char* Key;
    // A pointer to member, so one loop can set whichever timing field matches a key.
    quint32 TVekTiming::*Value;
} kTimingKeys[] = {
    {"DS00", &TVekTiming::DS00}, {"DS10", &TVekTiming::DS10}, {"DS11", &TVekTiming::DS11},
    {"DS12", &TVekTiming::DS12}, {"DS13", &TVekTiming::DS13}, {"DS14", &TVekTiming::DS14},
    {"DS15", &TVekTiming::DS15},
};

// The element at the path below the root of the document; raises when it is not there.
pugi::xml_node Element(pugi::xml_document& document, const char* path)
{
    // The path is searched below the root element, not from the document node.
    pugi::xml_node node = FindNodeByPath(document.document_element(), QString::fromLatin1(path));
    if (!node)
        throw Exception(QStringLiteral("xml not find node name %1").arg(QLatin1String(path)));
    return node;
}

void SetAttr(TParamAttrItem& item, const QString& name, const QString& value)
{
    const int index = item.IndexOfAttr(name);
    // An attribute is only set when it already exists. A channel that lacks one raises, and no
    // attribute is ever added.
    if (index < 0)
        throw Exception(QStringLiteral("%1 缺少属性 %2").arg(item.StoredKey(), name));
    item.GetAttr(index)->SetValue(value);
}

} // namespace

TVekDefinitionRows ReadVekDefinitionRows(const QString& fileName)
{
    pugi::xml_document document;
    TParamAttrList settings;
    TParamAttrList channels;
    try {
        LoadXMLFile(document, fileName);
        settings.LoadFrom(Element(document, kSettingsPath));
        channels.LoadFrom(Element(document, kChannelsPath));
    } catch (const std::exception& e) {
        // The path is shown with native separators, and the reason from the original exception
        // follows it.
        throw Exception(QString::fromUtf8("读取设备定义文件出错!\n%1\n%2")
                            .arg(QDir::toNativeSeparators(fileName), ExceptionMessage(e)));
    }
    TVekDefinitionRows rows;
    rows.SettingsCaption = settings.GetDisplay();
    rows.ChannelsCaption = channels.GetDisplay();
    // Rows follow the order of the children in the file.
    for (int i = 0; i < settings.Count(); ++i) {
        const TParamAttrItem* item = settings.GetChild(i);
        rows.Settings.push_back({item->StoredKey(), item->GetDisplay(), item->GetValue()});
    }
    for (int i = 0; i < channels.Count(); ++i) {
        const TParamAttrItem* item = channels.GetChild(i);
        rows.Channels.push_back({item->StoredKey(), item->GetAttrValue(QStringLiteral("dataindex")), item->GetDisplay(),
                                 item->GetAttrValue(QStringLiteral("unittype")),
                                 item->GetAttrValue(QStringLiteral("usedunit"))});
    }
    return rows;
}

bool WriteVekDefinitionRows(const QString& fileName, const TVekDefinitionRows& rows)
{
    if (!QFile::exists(fileName))
        return false;
    pugi::xml_document document;
    LoadXMLFile(document, fileName);
    pugi::xml_node settingsNode = Element(document, kSettingsPath);
    TParamAttrList settings;
    settings.LoadFrom(settingsNode);
    // Rows whose key is not in the file are ignored.
    for (const TVekSettingRow& row : rows.Settings)
        if (TParamAttrItem* item = settings.GetChildByKey(row.Key))
            item->SetValue(row.Value.trimmed());
    // The settings go into the in-memory document first. A channel that raises later stops the
    // call before SaveXMLFile, so the file on disk stays unchanged.
    settings.SaveTo(settingsNode);

    pugi::xml_node channelsNode = Element(document, kChannelsPath);
    TParamAttrList channels;
    channels.LoadFrom(channelsNode);
    for (const TVekChannelRow& row : rows.Channels) {
        TParamAttrItem* item = channels.GetChildByKey(row.Key);
        if (!item)
            continue;
        // The row's Name becomes the channel's display text.
        item->SetDisplay(row.Name);
        SetAttr(*item, QStringLiteral("dataindex"), row.DataIndex);
        SetAttr(*item, QStringLiteral("unittype"), row.UnitType);
        SetAttr(*item, QStringLiteral("usedunit"), row.Unit);
    }
    channels.SaveTo(channelsNode);
    // Returns false when the document could not be written.
    return SaveXMLFile(document, fileName);
}

QString VekSettingValueError(const QString& key, const QString& value)
{
    const QString text = value.trimmed();
    try {
        // IsInteger rejects the text's shape first, giving the short message "不是整数".
        if (!IsInteger(text))
            return QStringLiteral("不是整数");
        // The result is discarded; the call is there for the exception it raises on a value it
        // cannot convert.
        StrToInt(text);
        for (const auto& timing : kTimingKeys) {
            // Keys are compared ignoring letter case. A key that is not a timing key gets only the
            // integer checks above.
            if (key.compare(QLatin1String(timing.Key), Qt::CaseInsensitive) != 0)
                continue;
            // A fresh TVekTiming with only the matching field set from the text. The message of
            // any exception from Check becomes the returned text.
            TVekTiming check;
            // StrToUInt rejects negative text, so "-5" fails for a timing key even though it
            // passed StrToInt.
            check.*timing.Value = Vek::StrToUInt(text);
            check.Check();
        }
        return {};
    } catch (const std::exception& e) {
        return ExceptionMessage(e);
    }
}
