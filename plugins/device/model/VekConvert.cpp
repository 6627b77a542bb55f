/*
 * Strict helpers that turn text into numbers. WholeNumber checks the shape of the text (optional
 * sign, digits only, at most 18 digits) before converting it. StrToUInt adds the unsigned 32-bit
 * range on top. RoundCode wraps RoundToCode and raises with the caller's label. Every failure is
 * an EConvertError.
 */
#include "plugins/device/model/VekConvert.h"

#include "package/files/SysFunction.h"
#include "plugins/device/link/VekProtocol.h"
#include "package/registry/SysException.h"

#include <cmath>
#include <limits>

namespace Vek {

namespace {

[[noreturn]] void NotInteger(const QString& text)
{
    throw EConvertError(Format(QStringLiteral("'%s' is not a valid integer value"), {text}));
}

// Digits with an optional sign, nothing else (QString::toLongLong would take "0x10" or blanks inside).
qint64 WholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    int start = (t.startsWith(u'-') || t.startsWith(u'+')) ? 1 : 0;
    // Capping at 18 digits keeps the value inside qint64, so toLongLong cannot overflow. An empty
    // text or a lone sign fails here.
    if (t.size() <= start || t.size() - start > 18)
        NotInteger(text);
    for (int i = start; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9')
            NotInteger(text);
    return t.toLongLong();
}

}  // namespace

quint32 StrToUInt(const QString& text)
{
    const qint64 value = WholeNumber(text);
    // "4294967295" passes and "4294967296" raises. "-0" gives 0 and passes.
    if (value < 0 || value > qint64(std::numeric_limits<quint32>::max()))
        NotInteger(text);
    return quint32(value);
}

qint64 RoundCode(double value, const QString& what)
{
    qint64 code = 0;
    // RoundToCode signals failure by returning false; that becomes an exception that names what.
    if (!RoundToCode(value, code))
        throw EConvertError(QStringLiteral("%1: %2 不是有效的数值").arg(what).arg(value));
    return code;
}

}  // namespace Vek
