#include "plugins/device/model/ParamValueCheck.h"

#include "package/files/SysFunction.h"
#include "plugins/device/link/VekProtocol.h"

#include <cmath>
#include <limits>

namespace {

// How a key of a group reaches the controller: the size of its wire field
// in bytes and whether it goes in base units (value x unit factor).
struct TWireField
{
    int Size = 0;  // 0: not sent
    bool Scaled = false;
};

// The fields of the group writes of the controller object (CTRL, MASTER, PID).
TWireField FieldOf(const QString& groupKey, const QString& key)
{
    const QString group = groupKey.toUpper();
    const QString k = key.toUpper();
    if (group == QLatin1String("CTRL")) {
        if (k == QLatin1String("CTRL06"))
            return {1, false};  // the protection coefficient: one byte
        for (int i = 0; i <= 5; ++i)
            if (k == QStringLiteral("CTRL%1").arg(i, 2, 10, QLatin1Char('0')))
                return {4, false};
    } else if (group == QLatin1String("MASTER")) {
        if (k == QLatin1String("MASTER00") || k == QLatin1String("MASTER01"))
            return {4, true};
    } else if (group == QLatin1String("PID")) {
        if (k == QLatin1String("PID00") || k == QLatin1String("PID01"))
            return {4, true};
        for (int i = 0; i < Vek::kPidNumbers; ++i)
            if (k == QStringLiteral("PID%1").arg(Vek::PidKeyNumber(i), 2, 10, QLatin1Char('0')))
                return {2, false};
    }
    return {};
}

// The group writes refuse negative values; the largest value of each size.
qint64 FieldMax(int size)
{
    return size == 1 ? 0xFF : size == 2 ? 0xFFFF : qint64(std::numeric_limits<quint32>::max());
}

QString RangeText(const QString& name, qint64 low, qint64 high)
{
    return QStringLiteral("%1超出控制器可接受的范围(%2..%3)!").arg(name).arg(low).arg(high);
}

}  // namespace

bool IsWireKey(const QString& groupKey, const QString& key)
{
    return FieldOf(groupKey, key).Size != 0;
}

bool ReadNumber(const QString& text, double& value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    try {
        value = StrToFloat(t);
    } catch (const std::exception&) {
        return false;
    }
    return std::isfinite(value);
}

QString CheckGroupValue(const QString& groupKey, const QString& key, const QString& text, const QString& name,
                        double unitFactor)
{
    double value = 0;
    if (!ReadNumber(text, value))
        return name + QStringLiteral("输入有误!");
    const TWireField field = FieldOf(groupKey, key);
    if (field.Size == 0)
        return {};
    qint64 code = 0;
    const double wire = field.Scaled ? value * unitFactor : value;
    const qint64 high = FieldMax(field.Size);
    if (!Vek::RoundToCode(wire, code) || code < 0 || code > high) {
        // The limits in the unit the operator types in.
        const double factor = field.Scaled && unitFactor > 0 ? unitFactor : 1;
        return RangeText(name, 0, qint64(double(high) / factor));
    }
    return {};
}

TCaliCheck CheckCaliRows(const std::vector<TCaliGridRow>& rows, double unitFactor)
{
    TCaliCheck result;
    if (int(rows.size()) > Vek::kCaliPoints) {
        result.Message = QStringLiteral("校准点不能多于%1点").arg(Vek::kCaliPoints);
        result.Row = Vek::kCaliPoints;
        return result;
    }
    TCaliPoints points;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TCaliGridRow& row = rows[i];
        double value = 0;
        double code = 0;
        qint64 wire = 0;
        const bool numbers = ReadNumber(row.Value, value) && ReadNumber(row.Code, code);
        if (!numbers || !IsInteger(row.Code.trimmed()) || code < std::numeric_limits<qint32>::min()
            || code > std::numeric_limits<qint32>::max()) {
            result.Message = row.Name + QStringLiteral("输入有误!");
            result.Row = int(i);
            return result;
        }
        if (!Vek::RoundToCode(value * unitFactor, wire) || !Vek::FitsField(wire, 4)) {
            result.Message = row.Name + QStringLiteral("超出控制器可接受的范围!");
            result.Row = int(i);
            return result;
        }
        points.Values[i] = float(value);
        points.Codes[i] = qint32(code);
        ++points.Count;
    }
    result.Message = CheckCaliPoints(points);
    if (result.Message.isEmpty())
        result.Points = points;
    return result;
}
