#pragma once

#include "plugins/device/model/AxisList.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class TSampleParam;

// The run parameters of a calibration and its entry detector, filled by the
// procedure's check at every start. Forces and speeds in the channel's base
// unit (N, N/s): the entered value x UnitFactor.
struct TTestJudge
{
    static constexpr int kBufferSize = 64;

    int Mode = 0;            // TEST00: 0 force display only, 1 automatic, 2 manual loading
    float EntryValue = 0;    // TEST01 x k: the force at which the curve starts
    float FastSpeed = 0;     // TEST02 x k (modes 1 and 2)
    float SlowSpeed = 0;     // TEST03 x k (modes 1 and 2)
    float Advance = 0;       // TEST04 x k: slow down this far before a point (mode 1)
    QString UnitSign;        // sign of the channel's unit
    float UnitFactor = 1;    // base value = shown value x UnitFactor
    float MinTime = 0;       // TEST20, s: earlier samples are not stored
    bool Entered = false;    // the force reached EntryValue once in this run
    int Window = 0;          // TEST21: rising samples the entry needs, 0 .. kBufferSize
    int Count = 0;           // samples offered to the entry window
    std::array<TTestData, kBufferSize> Buffer{};
};

// The texts of the load modes TEST00 0, 1 and 2 ("力值显示", "自动加载",
// "手动加载"), as the procedure panel offers them and the report prints them.
const QStringList& LoadModeTexts();

// One row of a stored record's point list: five texts, all empty after the
// last point.
struct TCheckData
{
    QString Number;    // "1" .. "15"
    QString Check;     // check value as entered, channel unit
    QString Measured;  // measured value, 2 decimals
    QString Code;      // measured code, whole number
    QString Error;     // error percent, 2 decimals, or "-"
};

// What the procedure panel holds and checks for a calibration, without the
// widgets: the group number (the record code), the channel's TEST group
// (edited in place), the check points with their measured values, codes and
// errors, and the judge filled by CheckTestParams. The run owns one; the
// panel shows and edits it.
class TVekProcedure
{
public:
    // A record holds at most this many points, as the controller's table does.
    static constexpr int kMaxPoints = 15;

    struct TPointRow
    {
        QString Check;
        QString Measured;
        QString Code;
        QString Error;
    };

    // channel: the calibrated channel (borrowed, outlives the procedure).
    // The point rows come from its CALI group.
    explicit TVekProcedure(TSampleParam& channel);

    // Reads the rows anew from CALI; false (and no rows) without a CALI group.
    bool LoadPoints();

    // Validates the TEST values and the points and fills the judge; shows
    // the first problem through the dialog service and gives false. A
    // non-integer TEST00 or a non-number TEST01 raises EConvertError.
    bool CheckTestParams();
    const TTestJudge& Judge() const { return m_judge; }

    // Each row's check value x unit factor (as the last check found it), N.
    std::vector<float> GetCheckPoints() const;
    void ClearMeasurements();
    // Writes measured value and code of the row and computes its error.
    void SetMeasuredPoint(int row, const QString& value, const QString& code);
    std::array<TCheckData, kMaxPoints> GetPointRows() const;

    // Editing of the point list: a row after the last (none beyond
    // kMaxPoints, false then), the last row removed while more than one is
    // left, every row without a check value removed.
    bool AddRow();
    void DeleteRow();
    void ClearEmptyRows();
    // Completes missing codes on the line through the last two rows with
    // codes (through (0, 0) and the first row when only it has one).
    void ExtendCodes();

    std::vector<TPointRow>& Rows() { return m_rows; }
    const std::vector<TPointRow>& Rows() const { return m_rows; }
    QString GroupNumber;

    TSampleParam& Channel() const { return m_channel; }
    // The value text of TEST00 .. TEST21 ("" when absent).
    QString TestValue(const QString& key) const;
    void SetTestValue(const QString& key, const QString& value);

private:
    bool CheckSpeed(const QString& key, float& target);
    bool CheckPoints();

    TSampleParam& m_channel;
    TTestJudge m_judge;
    std::vector<TPointRow> m_rows;
};
