#pragma once

#include "plugins/device/model/VekClass.h"

#include <QString>
#include <QStringList>

#include <vector>

class TSampleParam;

// One row of a calibration table as the correction shows it: the point's
// number, its force in the channel's unit and its raw code, all as text.
struct TCaliRow
{
    QString Number;
    QString Value;
    QString Code;
};

// The table a channel uses, being corrected from the codes a calibration
// captured: taken from the channel's CALI group, corrected point by point or
// replaced, edited, checked and written back. Widget-free; the correction
// dialog shows it.
class TVekCaliTable
{
public:
    std::vector<TCaliRow> Rows;

    // The rows of the channel's CALI group in order; false (and no rows)
    // without the group.
    bool LoadSystemTable(const TSampleParam& channel);
    // Each left row with a numeric value gives its code (when not empty) to
    // the first row whose value is the same number (as 32-bit floats).
    void CorrectMatching(const std::vector<TCaliRow>& left);
    // The rows become a copy of the left rows.
    void ReplaceAll(const std::vector<TCaliRow>& left);
    // A row numbered after the last with empty cells.
    void AddRow();
    // Removes the last row while more than one is left.
    void DeleteRow();
    // Removes every row whose value is empty.
    void DeleteEmptyRows();
    // Completes missing codes on the line through the last two rows with
    // codes (through (0, 0) and the first row when only it has one).
    void ExtendCodes();

    // The rows as the controller takes them (forces x unit factor, N).
    // False with the message and the offending row (-1: the table as a
    // whole) when a value or code is not a number or a code not a whole
    // 32-bit number ("<n>输入有误!"), there are more than 15 rows, or
    // CheckCaliPoints refuses the table.
    bool Check(float unitFactor, TCaliPoints& points, QString& message, int& row) const;

    // Replaces the children of the channel's CALI group by the rows: keys
    // CALI00, CALI01, ... with the value and the attribute "code". Check first.
    void SaveSystemTable(TSampleParam& channel) const;
    // Check (its message raised), SaveSystemTable, then the channel's table
    // rebuilt, written into the device's file (only the channel's element)
    // and sent to the controller.
    void ApplyToChannel(TSampleParam& channel) const;
};

// The calibration exchange file: a header line "<channel key>=<display>",
// then one line "<force in N>=<code>" per row, lines ending in CR LF.
namespace VekCaliFile {

// The lines of a table; a value that is not a number raises.
QStringList Lines(const QString& channelKey, const QString& channelDisplay, const std::vector<TCaliRow>& rows,
                  float unitFactor);
// Writes the lines in UTF-8 (the system's code page here), replacing the
// file; raises when it cannot be written (a failed write leaves no new file).
void Write(const QString& fileName, const QStringList& lines);

struct TImport
{
    QString Name;     // name of the header line (a channel key)
    QString Display;  // value of the header line
    std::vector<TCaliRow> Rows;
};
// Reads and checks a whole file before anything is used: each point line
// must be "<number>=<whole number>", at most 15 points, and the table must
// pass CheckCaliPoints (an empty table is accepted). Raises with the line
// number ("第<n>行有误: ...") or the table's message; forces come back in the
// channel's unit, formatted with 3 decimals.
TImport Read(const QString& fileName, float unitFactor);

} // namespace VekCaliFile
