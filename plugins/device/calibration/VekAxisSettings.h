#pragma once

#include "package/model/SettingsRows.h"

#include <QString>

#include <vector>

class TAxisList;

// The initial axis maxima of a calibration run's chart as the settings
// dialog edits them: four texts in the base unit, the attribute "value" of
// the UICHARTAXIS children "TIME", the load key, "VALVE" and the load key +
// "@SPEED" in the device definition.
struct TAxisSettingsData
{
    QString Time;
    QString Load;
    QString Valve;
    QString Speed;
};

// One row of the settings dialog: the kind's key, its caption with the unit
// it is shown in, the value in that unit, and the unit's factor (0: the
// unit is unknown and the value is shown as stored).
struct TAxisSettingsRow
{
    QString Key;
    QString Name;
    QString Value;
    double Factor = 0;
};

namespace VekAxisSettings {

// Category of every row.
inline const QString kCategory = QStringLiteral("1.坐标初始值");

// The four values from the packed definition file; raises when UICHARTAXIS
// lacks one of the four children.
TAxisSettingsData Read(const QString& fileName, const QString& loadKey);
// Writes the four values into the same attributes and saves the file packed.
void Write(const QString& fileName, const QString& loadKey, const TAxisSettingsData& data);

// One row per kind of the list, in list order, each in its kind's unit.
std::vector<TAxisSettingsRow> Rows(const TAxisList& axes, const TAxisSettingsData& data);
// The record read back from the rows, starting from data: the time and
// valve texts as they stand, the load and speed values converted back to
// the base unit with the unit each row was shown in (a text that is not a
// number counts as 100).
TAxisSettingsData ReadBack(const std::vector<TAxisSettingsRow>& rows, const QString& loadKey, TAxisSettingsData data);
// The kinds take the four values.
void Apply(TAxisList& axes, const TAxisSettingsData& data);

// The rows as the settings dialog shows them, under kCategory.
TSettingsGroup Group(const std::vector<TAxisSettingsRow>& rows);

} // namespace VekAxisSettings
