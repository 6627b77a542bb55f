#pragma once

#include <QString>

#include <vector>

// What the device definition editor shows and edits of a definition file:
// the values of DEVICESETTINGS and the channels of SAMPLELIST. It works on
// the file, not on a loaded device: every read and write opens the file anew.
struct TVekSettingRow
{
    QString Key;
    QString Name;  // the item's display text
    QString Value;
};

struct TVekChannelRow
{
    QString Key;
    QString DataIndex; // "dataindex"
    QString Name;      // the item's display text ("chs")
    QString UnitType;  // "unittype"
    QString Unit;      // "usedunit"
};

struct TVekDefinitionRows
{
    QString SettingsCaption; // the display texts of DEVICESETTINGS and SAMPLELIST
    QString ChannelsCaption;
    std::vector<TVekSettingRow> Settings;
    std::vector<TVekChannelRow> Channels;
};

// Reads the rows of the file. A file that cannot be read (missing, damaged,
// without DEVICESETTINGS or SAMPLELIST) raises "读取设备定义文件出错!" with
// the file and the reason.
TVekDefinitionRows ReadVekDefinitionRows(const QString& fileName);

// Writes the rows into the file (rows found by key; a settings value
// trimmed) and nothing else of it. False, writing nothing, when the file is
// not there; a file that cannot be read, or a channel lacking one of the
// attributes written, raises and leaves the file as it was.
bool WriteVekDefinitionRows(const QString& fileName, const TVekDefinitionRows& rows);

// Why a settings value cannot be saved (not a whole number, a timing value
// out of its range); empty when it can.
QString VekSettingValueError(const QString& key, const QString& value);
