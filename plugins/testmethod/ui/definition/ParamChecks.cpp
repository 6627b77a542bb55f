/*
 * Validates the values typed into the parameter list editors before they are saved. Each check
 * walks the rows in order and returns the first error text, which names the field, or an empty
 * string when all rows pass. The row checks are built on CheckNumber and CheckInteger.
 * TestParamPage sorts test-parameter keys onto pages by plain text order, and CheckTestParamRows
 * skips any key that lands on no page. WithUnitSign puts the force unit's sign into display text.
 */
#include "plugins/testmethod/ui/definition/ParamChecks.h"

#include "plugins/testmethod/common/MethodTest.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/channels/ExportChannelSpeed.h"
#include "package/files/KeyCompare.h"

#include <QStringList>

namespace TestMethod {

namespace {

// Linear search with SameKey. The result points into rows and stays valid only while rows is
// unchanged.
const TParamRow* Find(const std::vector<TParamRow>& rows, const char* key)
{
    for (const TParamRow& row : rows)
        if (SameKey(row.Key, key))
            return &row;
    return nullptr;
}

} // namespace

QString CheckNumber(const TParamRow& row)
{
    bool ok = false;
    // Only the parse result matters; the value is dropped, and surrounding spaces are ignored.
    row.Value.trimmed().toDouble(&ok);
    return ok ? QString() : row.Name + Utf8(" 输入有误: 必须是数字!");
}

QString CheckInteger(const TParamRow& row, int low, int high)
{
    bool ok = false;
    const int value = row.Value.trimmed().toInt(&ok);
    // Both bounds are inclusive: with low 1 and high 8, "1" and "8" pass, while "0", "9" and "2.5"
    // fail.
    if (ok && value >= low && value <= high)
        return QString();
    return row.Name + Utf8(" 输入有误: 必须是 %1 到 %2 之间的整数!").arg(low).arg(high);
}

QString CheckSpeedRows(const std::vector<TParamRow>& rows)
{
    for (const TParamRow& row : rows) {
        QString error;
        // These three keys are switches, so they are never checked as numbers.
        if (SameKey(row.Key, "P00") || SameKey(row.Key, "P03") || SameKey(row.Key, "P06"))
            continue;
        if (SameKey(row.Key, "P01"))
            error = CheckInteger(row, 1, TExportChannelSpeed::kRingSize);
        else if (SameKey(row.Key, "P02")) {
            const TParamRow* count = Find(rows, "P01");
            // P02's bound follows P01 as typed: P01 "5" allows P02 from 0 to 4. Without a P01 row,
            // the ring size sets the bound. If P01 is "0" or does not parse to an integer, toInt
            // gives 0 and max keeps the range at 0 to 0 rather than letting it invert.
            const int entries = count ? count->Value.trimmed().toInt() : TExportChannelSpeed::kRingSize;
            error = CheckInteger(row, 0, std::max(0, entries - 1));
        } else
            error = CheckNumber(row);
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

QString CheckProtectRows(const std::vector<TParamRow>& rows)
{
    for (const TParamRow& row : rows) {
        const QString error = CheckNumber(row);
        if (!error.isEmpty())
            return error;
        // Reached only after CheckNumber passed, so the value here always parses.
        if (row.Value.trimmed().toDouble() < 0)
            return row.Name + Utf8(" 输入有误: 不能小于 0!");
    }
    return QString();
}

QString CheckGroupIndex(const TParamRow& row)
{
    // A blank index is allowed; anything else must be an integer from 0 to 9999.
    if (row.Value.trimmed().isEmpty())
        return QString();
    return CheckInteger(row, 0, 9999);
}

bool IsSwitchParam(const QString& key)
{
    static const QStringList switches = {"TP01", "TP02", "TP10", "TP12", "TP24", "TP31", "TP34"};
    return switches.contains(key, Qt::CaseInsensitive);
}

QString CheckTestParamRows(const std::vector<TParamRow>& rows)
{
    static const QStringList buttons = {"TP03", "TP04", "TP05"};
    for (const TParamRow& row : rows) {
        // Switches, the group buttons, and keys at or beyond TP40 (page -1) are not checked.
        if (IsSwitchParam(row.Key) || buttons.contains(row.Key, Qt::CaseInsensitive) || TestParamPage(row.Key) < 0)
            continue;
        const QString error = CheckNumber(row);
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

// Pages are decided by text order, not numeric order: "TP05" gives 0 and "TP15" gives 1. "TP100"
// compares below "TP20", so it also gives 1.
int TestParamPage(const QString& key)
{
    // Plain case-sensitive text comparison: "TP4" lies between "TP30" and "TP40".
    if (key < QLatin1String("TP10"))
        return 0;
    if (key < QLatin1String("TP20"))
        return 1;
    if (key < QLatin1String("TP30"))
        return 2;
    if (key < QLatin1String("TP40"))
        return 3;
    return -1;
}

} // namespace TestMethod

namespace TestMethod {

QString WithUnitSign(TMethodTest& test, const QString& text)
{
    // Text without the placeholder is returned without asking the test for its unit.
    if (!text.contains(QLatin1String("[UNIT]")))
        return text;
    try {
        // The text is copied because replace changes its object. If the unit lookup throws a
        // std::exception, the text is returned unchanged.
        return QString(text).replace(QLatin1String("[UNIT]"), test.UnitItem().sign);
    } catch (const std::exception&) {
        return text;
    }
}

} // namespace TestMethod
