#pragma once

#include "package/model/SettingsRows.h"

#include <QString>

#include <functional>

namespace TestMethod {

// The chart's initial axis settings as the settings dialog edits them. The
// values are the initial axis maxima in the base units (s, N, MPa), as text;
// the units are UnitList ids; the kinds are axis-kind keys.
struct TAxisSettingsData
{
    QString TimeValue;
    QString LoadValue;
    QString StrengthValue;
    QString TimeUnit;
    QString LoadUnit;
    QString StrengthUnit;
    QString YKind;
    QString XKind;

    bool operator==(const TAxisSettingsData&) const = default;
};

// From the test definition file: "value" and "usedunit" of the UICHARTAXIS
// children TIME, LOAD and STRENGTH, "value" of the UICHART/ITEM children Y and
// X. What the file lacks reads as empty text; a missing file raises.
TAxisSettingsData ReadAxisSettings(const QString& fileName);

// Writes the record into the same attributes and saves the file packed. A
// definition that lacks one of those elements gets it (with its key), so the
// settings always have somewhere to go.
void WriteAxisSettings(const QString& fileName, const TAxisSettingsData& data);

// The dialog shows the load axis in kN: newton × 0.001 with 3 decimals,
// trailing zeros removed; read back × 1000 the same way. A text that is not
// a number counts as 0.
QString NewtonToKiloNewtonText(const QString& newton);
QString KiloNewtonToNewtonText(const QString& kiloNewton);

class TAxisList;

// The rows of "坐标轴设置" by key: "1.坐标初始值" TIME, LOAD (in kN),
// STRENGTH; "2.坐标初始单位" TIME_UT, LOAD_UT, STRENGTH_UT (the units of each
// kind's unit type, by sign); "3.坐标轴初始类型" Y and X (the kinds, by
// display text). The kinds are read for their units and captions.
std::vector<TSettingsGroup> AxisSettingsGroups(const TAxisList& kinds, const TAxisSettingsData& data);
// The record from the values the dialog gives by row key (the load from kN back to N).
TAxisSettingsData AxisSettingsFrom(const std::function<QString(const QString& key)>& value);

} // namespace TestMethod
