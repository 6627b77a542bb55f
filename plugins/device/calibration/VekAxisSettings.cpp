/*
 * Reads and writes the chart's four initial axis values in the definition file, and turns them
 * into dialog rows shown in each axis's unit and back. Keys lists the node keys in the order TIME,
 * load key, VALVE, load key + "@SPEED", and Field maps the same indices to Time, Load, Valve,
 * Speed, so the two lists must stay in step. Rows divides each base-unit value by the unit's k for
 * display and ReadBack multiplies it back. Apply hands the values to the axes, and Group makes the
 * dialog's rows.
 */
#include "plugins/device/calibration/VekAxisSettings.h"

#include "package/db/UnitsOfType.h"
#include "package/files/Format.h"
#include "package/files/PackedXml.h"
#include "package/files/SysFunction.h"
#include "package/files/XmlAttribute.h"
#include "plugins/device/model/AxisList.h"
#include "package/registry/SysException.h"

namespace VekAxisSettings {

namespace {

QStringList Keys(const QString& loadKey)
{
    return {QStringLiteral("TIME"), loadKey, QStringLiteral("VALVE"), loadKey + QStringLiteral("@SPEED")};
}

pugi::xml_node AxisNode(pugi::xml_document& document, const QString& key)
{
    // Either a missing UICHARTAXIS or a missing child with that key attribute raises.
    const pugi::xml_node axes = FindNodeByPath(document.document_element(), QStringLiteral("UICHARTAXIS"));
    const pugi::xml_node node = axes ? FindNodeByAttr(axes, QStringLiteral("key"), key) : pugi::xml_node();
    if (!node)
        throw Exception(QStringLiteral("UICHARTAXIS/%1 not found").arg(key));
    return node;
}

QString* Field(TAxisSettingsData& data, int index)
{
    // The index must be 0 to 3, the positions that Keys gives.
    QString* fields[] = {&data.Time, &data.Load, &data.Valve, &data.Speed};
    return fields[index];
}

// Any text StrToFloat rejects, an empty one included, gives 100. For example " 50 " gives 50 and
// "abc" gives 100.
double NumberOr100(const QString& text)
{
    try {
        return StrToFloat(text.trimmed());
    } catch (const std::exception&) {
        return 100;
    }
}

} // namespace

TAxisSettingsData Read(const QString& fileName, const QString& loadKey)
{
    pugi::xml_document document;
    if (!LoadXMLFile(document, fileName))
        throw Exception(QStringLiteral("file not exists %1").arg(fileName));
    TAxisSettingsData data;
    const QStringList keys = Keys(loadKey);
    for (int i = 0; i < keys.size(); ++i)
        *Field(data, i) = QString::fromUtf8(AxisNode(document, keys[i]).attribute("value").value());
    return data;
}

void Write(const QString& fileName, const QString& loadKey, const TAxisSettingsData& data)
{
    pugi::xml_document document;
    if (!LoadXMLFile(document, fileName))
        throw Exception(QStringLiteral("file not exists %1").arg(fileName));
    // A copy, because Field takes a non-const record.
    TAxisSettingsData values = data;
    const QStringList keys = Keys(loadKey);
    for (int i = 0; i < keys.size(); ++i)
        SetXmlAttribute(AxisNode(document, keys[i]), "value", *Field(values, i));
    SaveXMLFile(document, fileName);
}

std::vector<TAxisSettingsRow> Rows(const TAxisList& axes, const TAxisSettingsData& data)
{
    TAxisSettingsData values = data;
    const QStringList keys = Keys(axes.LoadKey());
    std::vector<TAxisSettingsRow> rows;
    for (int i = 0; i < axes.Count(); ++i) {
        const TAxisType& axis = *axes.Axis(i);
        // An axis that is not among the four keys starts at "100".
        const int field = keys.indexOf(axis.StoredKey());
        const QString initial = field >= 0 ? *Field(values, field) : QStringLiteral("100");
        TAxisSettingsRow row{axis.StoredKey(), {}, initial, 0};
        TUnitListItem unit;
        // A known unit with k > 0 shows the value in that unit with three decimals. For example a
        // stored 200 with k = 1000 is shown as 0.2, and a non-number counts as 100 before the
        // division.
        if (FindUnit(axis.UsedUnit, axis.UnitType, unit) && unit.k > 0) {
            row.Name = axis.GetDisplay() + QStringLiteral("(") + unit.sign + QStringLiteral(")");
            row.Value = FormatStr(NumberOr100(initial) / unit.k, 3);
            row.Factor = unit.k;
        } else {
            // With no usable unit, Factor stays 0, the value is shown as stored, and the caption
            // names the type and unit it looked for.
            row.Name = axis.GetDisplay() + QStringLiteral("(unknown unit:") + axis.UnitType + QLatin1Char('.')
                       + axis.UsedUnit + QStringLiteral(")");
        }
        rows.push_back(row);
    }
    return rows;
}

TAxisSettingsData ReadBack(const std::vector<TAxisSettingsRow>& rows, const QString& loadKey, TAxisSettingsData data)
{
    const auto find = [&rows](const QString& key) -> const TAxisSettingsRow* {
        // Keys match without regard to case, and the first matching row wins.
        for (const TAxisSettingsRow& row : rows)
            if (row.Key.compare(key, Qt::CaseInsensitive) == 0)
                return &row;
        return nullptr;
    };
    // Back to the base unit with the factor of the unit the row showed.
    const auto converted = [&find](const QString& key) {
        const TAxisSettingsRow* row = find(key);
        // A row with an unknown unit keeps its text unchanged. A missing row gives 100 × 1,
        // formatted. For example a shown 0.2 with Factor 1000 gives 200.
        if (row && row->Factor <= 0)
            return row->Value;
        return FormatStr(NumberOr100(row ? row->Value : QString()) * (row ? row->Factor : 1.0), 3);
    };
    const TAxisSettingsRow* time = find(QStringLiteral("TIME"));
    const TAxisSettingsRow* valve = find(QStringLiteral("VALVE"));
    // A missing time or valve row leaves an empty text.
    data.Time = time ? time->Value : QString();
    data.Load = converted(loadKey);
    data.Valve = valve ? valve->Value : QString();
    data.Speed = converted(loadKey + QStringLiteral("@SPEED"));
    return data;
}

void Apply(TAxisList& axes, const TAxisSettingsData& data)
{
    TAxisSettingsData values = data;
    const QStringList keys = Keys(axes.LoadKey());
    for (int i = 0; i < keys.size(); ++i)
        if (TAxisType* axis = axes.Axis(keys[i]))
            axis->SetValue(*Field(values, i));
}

TSettingsGroup Group(const std::vector<TAxisSettingsRow>& rows)
{
    TSettingsGroup group{kCategory, {}};
    for (const TAxisSettingsRow& row : rows)
        group.Rows.push_back({row.Key, row.Name, row.Value, {}});
    return group;
}

} // namespace VekAxisSettings
