#include "plugins/device/model/VekClass.h"

#include <QFileInfo>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Where this function lives: the plug-in's module, or the program that links the model.
QString ModuleFileName()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ModuleFileName), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
}

// -1, 0 or +1: the direction from a to b.
template <class T>
int Direction(T a, T b)
{
    return a < b ? 1 : (b < a ? -1 : 0);
}

// One segment of the working table: f at x on the line through (ca, fa) and (cb, fb).
float OnSegment(float x, float ca, float fa, float cb, float fb)
{
    if (cb == ca)  // two points with one code: the segment has no slope to follow
        return fb;
    return (x - ca) * (fb - fa) / (cb - ca) + fa;
}

}  // namespace

QString GetDeviceTypeKey()
{
    static const QString key = ModuleFileName();
    return key;
}

QString CheckCaliPoints(const TCaliPoints& points)
{
    if (points.Count < 2)
        return QStringLiteral("校准点不能小于2点");
    const int valueDirection = Direction(points.Values[0], points.Values[1]);
    const int codeDirection = Direction(points.Codes[0], points.Codes[1]);
    bool ok = valueDirection != 0 && codeDirection != 0;
    for (int i = 2; ok && i < points.Count; ++i)
        ok = Direction(points.Values[i - 1], points.Values[i]) == valueDirection
            && Direction(points.Codes[i - 1], points.Codes[i]) == codeDirection;
    return ok ? QString() : QStringLiteral("校准点必须连续递增或递减!");
}

double CodeToValue(const TCaliPoints& points, qint32 code)
{
    const int n = qMin<int>(points.Count, Vek::kCaliPoints);
    if (n == 0)
        return 0;
    // The table's codes are mirrored to the positive side when the first is negative.
    const float tableSign = points.Codes[0] < 0 ? -1.0f : 1.0f;
    float sign = tableSign;
    float x = float(code);
    if (code < 0) {
        x = -x;
        sign = -sign;
    }
    auto codeAt = [&](int i) { return tableSign * float(points.Codes[i]); };
    float f = 0;
    if (n == 1) {
        if (points.Codes[0] != 0 && points.Values[0] > 0)
            f = x * points.Values[0] / codeAt(0);
        return double(sign * f);
    }
    for (int i = 0; i < n; ++i) {
        if (codeAt(i) > x) {
            const float ca = i == 0 ? 0.0f : codeAt(i - 1);
            const float fa = i == 0 ? 0.0f : points.Values[i - 1];
            f = OnSegment(x, ca, fa, codeAt(i), points.Values[i]);
            break;
        }
    }
    if (codeAt(n - 1) <= x)
        f = OnSegment(x, codeAt(n - 2), points.Values[n - 2], codeAt(n - 1), points.Values[n - 1]);
    return double(sign * f);
}

qint64 ChannelCodeLimit(const TCaliPoints& points, double maxForce, double room)
{
    const int n = qMin<int>(points.Count, Vek::kCaliPoints);
    double topCode = 0;
    double topForce = 0;
    for (int i = 0; i < n; ++i) {
        topCode = std::max(topCode, std::fabs(double(points.Codes[size_t(i)])));
        topForce = std::max(topForce, std::fabs(double(points.Values[size_t(i)])));
    }
    if (topCode <= 0 || topForce <= 0)
        return 0;
    const double span = std::isfinite(maxForce) ? std::max(topForce, std::fabs(maxForce)) : topForce;
    const double limit = std::ceil(room * topCode * span / topForce);
    return limit < double(std::numeric_limits<qint32>::max()) ? qint64(limit) : 0;
}
