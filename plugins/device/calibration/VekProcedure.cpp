/*
 * Holds a calibration's check points and the channel's TEST values, validates them into a
 * TTestJudge before a run, and records each point's measured value, code and percent error. Rows
 * start from the CALI values; TEST values are read and written in place in the channel's TEST
 * group. GetCheckPoints scales by the unit factor of the last CheckTestParams, so that check must
 * run first for the entries now shown.
 */
#include "plugins/device/calibration/VekProcedure.h"

#include "plugins/device/calibration/VekCaliTable.h"
#include "package/files/SysFunction.h"
#include "plugins/device/model/SampleParam.h"
#include "package/registry/Sys.h"

namespace {

const QString kTest = QStringLiteral("TEST");

void ShowError(const QString& text)
{
    sys().Dialogs()->ShowError(text);
}

// A text read as a number; ok false for anything StrToFloat refuses.
double ReadFloat(const QString& text, bool& ok)
{
    // ok is set before the call so it stays true when nothing throws.
    try {
        ok = true;
        return StrToFloat(text);
    } catch (const std::exception&) {
        ok = false;
        return 0;
    }
}

} // namespace

TVekProcedure::TVekProcedure(TSampleParam& channel)
    : m_channel(channel)
{
    LoadPoints();
}

bool TVekProcedure::LoadPoints()
{
    m_rows.clear();
    TParamAttrItem* cali = m_channel.GetChildByKey(QStringLiteral("CALI"));
    if (!cali)
        return false;
    for (int i = 0; i < cali->Count(); ++i)
        m_rows.push_back({cali->GetChild(i)->GetValue(), {}, {}, {}});
    return true;
}

QString TVekProcedure::TestValue(const QString& key) const
{
    TParamAttrItem* group = m_channel.GetChildByKey(kTest);
    return group ? group->GetChildValue(key) : QString();
}

void TVekProcedure::SetTestValue(const QString& key, const QString& value)
{
    // A missing group or key leaves the channel unchanged, with no report.
    if (TParamAttrItem* group = m_channel.GetChildByKey(kTest))
        if (TParamAttrItem* item = group->GetChildByKey(key))
            item->SetValue(value);
}

bool TVekProcedure::CheckTestParams()
{
    const TUnitListItem& unit = m_channel.GetUnit();
    TTestJudge judge;
    judge.UnitSign = unit.sign;
    judge.UnitFactor = float(unit.k);
    judge.Mode = StrToInt(TestValue(QStringLiteral("TEST00")));
    judge.EntryValue = float(StrToFloat(TestValue(QStringLiteral("TEST01"))) * judge.UnitFactor);
    bool ok = false;
    // An unreadable TEST20 means no minimum time.
    judge.MinTime = float(ReadFloat(TestValue(QStringLiteral("TEST20")), ok));
    if (!ok)
        judge.MinTime = 0;
    const QString window = TestValue(QStringLiteral("TEST21")).trimmed();
    // Integer text is clamped: "100" gives 64 and "-3" gives 0; any other text gives 0.
    judge.Window = IsInteger(window) ? qBound(0, window.toInt(), TTestJudge::kBufferSize) : 0;
    // Stored before the speed checks, which read m_judge's unit sign and factor; the fresh judge
    // also resets Entered, Count and Buffer for the run.
    m_judge = judge;

    // Mode 0 checks only the points; modes 1 and 2 need both speeds, and mode 1 also needs the
    // advance.
    if (m_judge.Mode == 1 || m_judge.Mode == 2) {
        if (!CheckSpeed(QStringLiteral("TEST02"), m_judge.FastSpeed)
            || !CheckSpeed(QStringLiteral("TEST03"), m_judge.SlowSpeed))
            return false;
    }
    if (m_judge.Mode == 1 && !CheckSpeed(QStringLiteral("TEST04"), m_judge.Advance))
        return false;
    return CheckPoints();
}

bool TVekProcedure::CheckSpeed(const QString& key, float& target)
{
    const QString text = TestValue(key).trimmed();
    if (!IsFloat(text)) {
        TParamAttrItem* group = m_channel.GetChildByKey(kTest);
        TParamAttrItem* item = group ? group->GetChildByKey(key) : nullptr;
        // The error names the item's display with [UNIT] replaced, or the bare key when the item
        // is absent.
        QString name = item ? item->GetDisplay() : key;
        name.replace(QStringLiteral("[UNIT]"), m_judge.UnitSign);
        ShowError(name + QStringLiteral(" 输入有错!"));
        return false;
    }
    // Converted to the base unit: 5 with factor 1000 gives 5000.
    target = float(StrToFloat(text) * m_judge.UnitFactor);
    return true;
}

bool TVekProcedure::CheckPoints()
{
    if (m_rows.size() < 2) {
        ShowError(QStringLiteral("校准点数不能少于2点!"));
        return false;
    }
    // A record and the controller's table both hold 15 points at most.
    if (m_rows.size() > size_t(kMaxPoints)) {
        ShowError(QStringLiteral("校准点数不能多于15点!"));
        return false;
    }
    double previous = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        bool ok = false;
        const double value = ReadFloat(m_rows[i].Check, ok);
        if (!ok) {
            ShowError(QStringLiteral("校准点输入有误!"));
            return false;
        }
        // Equal neighbours pass; only a descent is refused.
        if (i > 0 && value < previous) {
            ShowError(QStringLiteral("校准点必须从小到大!"));
            return false;
        }
        previous = value;
    }
    return true;
}

std::vector<float> TVekProcedure::GetCheckPoints() const
{
    std::vector<float> points;
    for (const TPointRow& row : m_rows) {
        bool ok = false;
        // A value that cannot be read gives 0.
        points.push_back(float(ReadFloat(row.Check, ok) * m_judge.UnitFactor));
    }
    return points;
}

void TVekProcedure::ClearMeasurements()
{
    for (TPointRow& row : m_rows)
        row.Measured = row.Code = row.Error = QString();
}

void TVekProcedure::SetMeasuredPoint(int row, const QString& value, const QString& code)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    TPointRow& point = m_rows[size_t(row)];
    point.Measured = value;
    point.Code = code;
    bool ok = false;
    // The error is relative to the check value: check 100 and measured 101.5 give "1.50". A zero
    // or unreadable check gives "-", and an unreadable measured value counts as 0.
    const float check = float(ReadFloat(point.Check, ok));
    const float measured = float(ReadFloat(value, ok));
    point.Error = check == 0 ? QStringLiteral("-")
                             : QString::number(double((measured - check) / check * 100), 'f', 2);
}

std::array<TCheckData, TVekProcedure::kMaxPoints> TVekProcedure::GetPointRows() const
{
    // Value-initialised, so rows after the last point have empty texts and SaveParam stops at the
    // first empty number.
    std::array<TCheckData, kMaxPoints> rows{};
    for (size_t i = 0; i < m_rows.size() && i < rows.size(); ++i) {
        const TPointRow& row = m_rows[i];
        rows[i] = {QString::number(i + 1), row.Check, row.Measured, row.Code, row.Error};
    }
    return rows;
}

bool TVekProcedure::AddRow()
{
    if (m_rows.size() >= size_t(kMaxPoints))
        return false;
    m_rows.push_back({});
    return true;
}

void TVekProcedure::DeleteRow()
{
    if (m_rows.size() > 1)
        m_rows.pop_back();
}

void TVekProcedure::ClearEmptyRows()
{
    for (size_t i = m_rows.size(); i-- > 0;)
        if (m_rows[i].Check.isEmpty())
            m_rows.erase(m_rows.begin() + std::ptrdiff_t(i));
}

void TVekProcedure::ExtendCodes()
{
    // The same straight-line completion as the correction's table.
    TVekCaliTable table;
    // ExtendCodes neither adds nor removes rows, so the indices line up when the codes are copied
    // back.
    for (const TPointRow& row : m_rows)
        table.Rows.push_back({{}, row.Check, row.Code});
    table.ExtendCodes();
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].Code = table.Rows[i].Code;
}

const QStringList& LoadModeTexts()
{
    // Built once; its index is the TEST00 mode.
    static const QStringList texts{QStringLiteral("力值显示"), QStringLiteral("自动加载"), QStringLiteral("手动加载")};
    return texts;
}
