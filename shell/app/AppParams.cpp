/*
 * Turns the App.xml text settings into the values the main window applies, falling back to
 * defaults for malformed parts.
 */
#include "shell/app/AppParams.h"

#include "package/files/SysFunction.h"

#include <cmath>
#include <limits>

namespace AppParams {

int TimerInterval(const QString& time)
{
    const double seconds = StrToFloat(time);
    // Truncates toward zero, then clamps to the int range: "2.5" gives 2500, "0.0015" gives 1,
    // "3000000" gives 2147483647.
    const double ms = std::trunc(seconds * 1000.0);
    if (ms >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (ms <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(ms);
}

TWindowSize WindowSize(const QString& window)
{
    // Parts beyond the second are ignored: "800*600" gives 800 by 600, not maximised, while "800"
    // or an empty text keeps the maximised default.
    const QStringList parts = window.split(QLatin1Char('*'));
    TWindowSize size;
    if (parts.size() < 2)
        return size;
    size.maximised = false;
    bool ok = false;
    size.width = parts[0].trimmed().toInt(&ok);
    if (!ok)
        size.width = 1024;
    size.height = parts[1].trimmed().toInt(&ok);
    if (!ok)
        size.height = 768;
    return size;
}

std::array<QString, 3> CategoryCaptions(const QStringList& lines)
{
    std::array<QString, 3> captions;
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("TC0%1").arg(i);
        for (const QString& line : lines) {
            const int equals = line.indexOf(QLatin1Char('='));
            // The key before '=' is compared untrimmed and ignoring case, and the first matching
            // line wins.
            if (equals >= 0 && line.left(equals).compare(name, Qt::CaseInsensitive) == 0) {
                captions[size_t(i)] = line.mid(equals + 1);
                break;
            }
        }
    }
    return captions;
}

} // namespace AppParams
