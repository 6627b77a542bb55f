/*
 * Formats doubles and singles as plain parameter texts and reads texts strictly or with a default.
 * Both formatters first produce a scientific text, FromScientific splits it into sign, significant
 * digits and exponent, and LayOut picks fixed or exponent notation from the exponent. The At
 * readings rethrow conversion errors with the value's location in front.
 */
#include "plugins/testmethod/common/definition/NumberText.h"

#include "package/files/SysFunction.h"
#include "package/registry/SysException.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace TestMethod {

namespace {

// Significant digits of a value and the power of ten of the first one:
// 31234.1 is ("312341", 4).
struct TDigits
{
    bool Negative = false;
    QString Digits;
    int Exponent = 0;
};

// Splits a scientific text "-3.12341e+04" into its digits and exponent,
// trailing zeros of the digits removed.
TDigits FromScientific(const char* text)
{
    TDigits d;
    const char* p = text;
    if (*p == '-') {
        d.Negative = true;
        ++p;
    }
    // Every character up to the exponent mark except the point is taken as a digit.
    for (; *p && *p != 'e' && *p != 'E'; ++p) {
        if (*p != '.')
            d.Digits += QLatin1Char(*p);
    }
    if (*p)
        d.Exponent = std::atoi(p + 1);
    // At least one digit is kept, so zero stays "0" rather than becoming empty.
    while (d.Digits.size() > 1 && d.Digits.endsWith(QLatin1Char('0')))
        d.Digits.chop(1);
    return d;
}

// Fixed notation from 0.00001 up to 15 digits before the point, else
// "d.dddE-6" with the exponent's own digits only.
QString LayOut(const TDigits& d)
{
    // Returned before the sign, so negative zero ("-0.0e+00") also gives "0".
    if (d.Digits == QLatin1String("0"))
        return QStringLiteral("0");
    QString text;
    const int n = int(d.Digits.size());
    // Examples: exponent -6 with digits "1" gives "1E-6"; exponent 15 gives "1E15".
    if (d.Exponent < -5 || d.Exponent >= 15) {
        text = d.Digits.left(1);
        if (n > 1)
            text += QLatin1Char('.') + d.Digits.mid(1);
        text += QLatin1Char('E') + QString::number(d.Exponent);
    } else if (d.Exponent < 0) {
        // Example: digits "125", exponent -3 gives "0.00125".
        text = QStringLiteral("0.") + QString(-d.Exponent - 1, QLatin1Char('0')) + d.Digits;
    } else if (d.Exponent + 1 >= n) {
        // Example: digits "5", exponent 2 gives "500", padded with zeros.
        text = d.Digits + QString(d.Exponent + 1 - n, QLatin1Char('0'));
    } else {
        // Example: digits "312341", exponent 4 gives "31234.1".
        text = d.Digits.left(d.Exponent + 1) + QLatin1Char('.') + d.Digits.mid(d.Exponent + 1);
    }
    return d.Negative ? QLatin1Char('-') + text : text;
}

QString Special(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    // Anything not NaN that reaches here is infinite, so the sign alone picks the text.
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

// A strict reading, or the default for a text it refuses.
template <class T, class Reader>
T OrDefault(Reader read, const QString& text, T def)
{
    try {
        return read(text);
    } catch (const EConvertError&) {
        // Only conversion errors fall back; any other exception passes through.
        return def;
    }
}

} // namespace

QString FloatToStr(double value)
{
    if (!std::isfinite(value))
        return Special(value);
    char text[64];
    // "%.14e" gives 15 significant digits, so 33.300000000000004 prints as 3.33000000000000e+01
    // and lays out as "33.3".
    std::snprintf(text, sizeof text, "%.14e", value);
    return LayOut(FromScientific(text));
}

QString FloatToStr(float value)
{
    if (!std::isfinite(value))
        return Special(value);
    char text[64];
    // Shortest scientific text that reads back to the single; one byte is left free for the
    // terminator.
    const auto result = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific);
    *result.ptr = '\0';
    return LayOut(FromScientific(text));
}

double TextToFloat(const QString& text, double def)
{
    return OrDefault<double>(StrToFloat, text, def);
}

int TextToInt(const QString& text, int def)
{
    return OrDefault<int>(StrToInt, text, def);
}

bool TextToBool(const QString& text, bool def)
{
    return OrDefault<bool>(StrToBool, text, def);
}

namespace {
template <class T>
T ReadAt(T (*read)(const QString&), const QString& where, const QString& text)
{
    try {
        return read(text);
    } catch (const EConvertError& e) {
        // The location and ": " go before the library's message, and the error type stays
        // EConvertError.
        throw EConvertError(where + QStringLiteral(": ") + e.Message());
    }
}
} // namespace

double StrToFloatAt(const QString& where, const QString& text)
{
    return ReadAt<double>(StrToFloat, where, text);
}

int StrToIntAt(const QString& where, const QString& text)
{
    return ReadAt<int>(StrToInt, where, text);
}

bool StrToBoolAt(const QString& where, const QString& text)
{
    return ReadAt<bool>(StrToBool, where, text);
}

} // namespace TestMethod
