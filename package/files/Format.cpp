/*
 * Locale-independent text for numbers and a printf-like message filler. Format scans the pattern
 * and parses each conversion into a TFormatPlaceholder with ReadNumber. Render produces the
 * argument's text, and Format pads it to the width. Render uses FormatFixed for f and n, and
 * GroupThousands for n. FormatFixed rounds on the decimal digits that std::to_chars produces, so
 * its results depend neither on the C locale nor on binary rounding.
 */
#include "package/files/Format.h"

#include "package/files/SysFunction.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include <QVarLengthArray>

namespace {
// One conversion of a message pattern: "%-8.3f" is left, width 8, precision 3, type f.
struct TFormatPlaceholder
{
    bool left = false;
    int width = -1;
    int precision = -1;
    QChar type;
};

// Thousands separators in the integer part of a fixed text: "1234567.50" -> "1,234,567.50".
QString GroupThousands(QString text)
{
    int end = int(text.indexOf(QLatin1Char('.')));
    if (end < 0)
        end = int(text.size());
    const int start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    // Inserting from the right keeps the earlier positions valid, and start keeps a comma from
    // following the minus sign. For "-1234567.50", commas go in at 5 and then at 2, giving
    // "-1,234,567.50".
    for (int i = end - 3; i > start; i -= 3)
        text.insert(i, QLatin1Char(','));
    return text;
}

// The argument formatted by one specifier; false when the argument does not fit it.
bool Render(const TFormatPlaceholder& placeholder, const QVariant& arg, QString& out)
{
    bool ok = true;
    switch (placeholder.type.toLower().unicode()) {
    case 's':
        out = OleToStr(arg);
        if (placeholder.precision >= 0)
            out.truncate(placeholder.precision);
        return true;
    case 'd': {
        const qlonglong v = arg.toLongLong(&ok);
        // A double is refused even when it converts, so %d never drops a fraction silently.
        if (!ok || arg.typeId() == QMetaType::Double)
            return false;
        out = QString::number(std::llabs(v));
        if (placeholder.precision > out.size())
            out.prepend(QString(placeholder.precision - out.size(), QLatin1Char('0')));
        if (v < 0)
            out.prepend(QLatin1Char('-'));
        return true;
    }
    case 'u': {
        const qulonglong v = arg.toULongLong(&ok);
        out = QString::number(v);
        return ok;
    }
    case 'x': {
        const qulonglong v = arg.toULongLong(&ok);
        out = QString::number(v, 16).toUpper();
        if (placeholder.precision > out.size())
            out.prepend(QString(placeholder.precision - out.size(), QLatin1Char('0')));
        return ok;
    }
    case 'f':
    case 'n': {
        const double v = arg.toDouble(&ok);
        if (!ok)
            return false;
        out = FormatFixed(v, placeholder.precision < 0 ? 2 : placeholder.precision);
        if (placeholder.type.toLower() == QLatin1Char('n'))
            out = GroupThousands(out);
        return true;
    }
    case 'e': {
        const double v = arg.toDouble(&ok);
        // Precision counts significant digits, one of them before the point, so Qt gets one less:
        // %.3e with 1234 gives "1.23E+03". Without a precision, 15 digits show.
        out = QString::number(v, 'E', placeholder.precision < 0 ? 14 : std::max(placeholder.precision - 1, 0));
        return ok;
    }
    case 'g': {
        const double v = arg.toDouble(&ok);
        out = QString::number(v, 'g', placeholder.precision < 0 ? 15 : std::max(placeholder.precision, 1));
        return ok;
    }
    default:
        return false;
    }
}

// Reads the digits at pos; -1 when there are none.
int ReadNumber(const QString& pattern, int& pos)
{
    int n = -1;
    while (pos < pattern.size() && pattern[pos].isDigit() && pattern[pos].unicode() < 128) {
        n = (n < 0 ? 0 : n * 10) + (pattern[pos].unicode() - '0');
        if (n > 1000)
            n = 1000;
        ++pos;
    }
    return n;
}
} // namespace

QString FormatFixed(double value, int decimals)
{
    decimals = std::max(decimals, 0);
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    // The value to 15 significant digits, as a display shows it: d.dddddddddddddde±x.
    // Displays format their values on every tick: the digits are worked on in
    // place, without a heap string on the way.
    constexpr int kDigits = 15;
    char sci[32];
    const auto res = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific, kDigits - 1);
    char digits[kDigits];
    digits[0] = sci[0];
    // digits gets the leading digit and the 14 after the point; sci[1], the point itself, is
    // skipped.
    std::copy(sci + 2, sci + 1 + kDigits, digits + 1);
    int exponent = 0;
    // The exponent starts after the "e", and a "+" is passed over because from_chars takes only a
    // minus: "2.67500000000000e+00" gives 0, "...e-05" gives -5.
    std::from_chars(sci + kDigits + 2 + (sci[kDigits + 2] == '+' ? 1 : 0), res.ptr, exponent);

    // Keep the digits down to the last decimal; round the rest half away from
    // zero. A carry out of the first digit makes the text a digit longer.
    const int keep = exponent + 1 + decimals;
    QVarLengthArray<char, 64> kept;
    // For 2.675 with 2 decimals, the exponent is 0 and keep is 3. "267" is kept, digits[3] is '5',
    // so the result is "268", printed as "2.68".
    if (keep >= kDigits) {
        kept.append(digits, kDigits);
        kept.resize(keep, '0');
    } else if (keep >= 0) {
        kept.append(digits, keep);
        if (digits[keep] >= '5') {
            int i = keep - 1;
            while (i >= 0 && kept[i] == '9')
                kept[i--] = '0';
            // For 0.006 with 2 decimals, keep is 0: nothing is kept, the first digit 6 rounds up
            // and the carry inserts "1", which is later padded to "0.01".
            if (i < 0)
                kept.insert(kept.begin(), '1');
            else
                ++kept[i];
        }
    }
    // When keep is below 0 (0.0004 with 2 decimals), kept is empty; this padding gives "000",
    // printed as "0.00". It also puts at least one digit before the point.
    if (kept.size() <= decimals)
        kept.insert(kept.begin(), decimals + 1 - kept.size(), '0');

    const bool zero = std::all_of(kept.begin(), kept.end(), [](char c) { return c == '0'; });
    // A value that rounds to zero loses its sign: -0.001 with 2 decimals gives "0.00", not
    // "-0.00".
    const bool minus = value < 0 && !zero;
    const qsizetype whole = kept.size() - decimals;
    QString text(kept.size() + (minus ? 1 : 0) + (decimals > 0 ? 1 : 0), Qt::Uninitialized);
    QChar* out = text.data();
    if (minus)
        *out++ = QLatin1Char('-');
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (i == whole)
            *out++ = QLatin1Char('.');
        *out++ = QLatin1Char(kept[i]);
    }
    return text;
}

QString FormatStr(double value, int decimals)
{
    QString text = FormatFixed(value, decimals);
    if (decimals <= 0)
        return text;
    int walked = 0;
    // walked stops after decimals + 1 characters (the decimals and the point), so zeros in the
    // integer part stay: "100.00" becomes "100", not "1".
    while (walked <= decimals && !text.isEmpty()
           && (text.back() == QLatin1Char('0') || text.back() == QLatin1Char('.'))) {
        text.chop(1);
        ++walked;
    }
    return text;
}

QString FormatStr(quint32 value, int width, QChar fill)
{
    QString text = QString::number(value);
    const int fills = std::clamp(width - int(text.size()), 0, 20);
    return QString(fills, fill) + text;
}

QString Format(const QString& pattern, const QVariantList& args)
{
    QString result;
    int next = 0; // the next argument
    int pos = 0;
    while (pos < pattern.size()) {
        const int pct = int(pattern.indexOf(QLatin1Char('%'), pos));
        if (pct < 0) {
            result += pattern.mid(pos);
            break;
        }
        result += pattern.mid(pos, pct - pos);
        // "%%" writes one "%" and uses no argument.
        if (pct + 1 < pattern.size() && pattern[pct + 1] == QLatin1Char('%')) {
            result += QLatin1Char('%');
            pos = pct + 2;
            continue;
        }
        TFormatPlaceholder placeholder;
        int p = pct + 1;
        if (p < pattern.size() && pattern[p] == QLatin1Char('-')) {
            placeholder.left = true;
            ++p;
        }
        placeholder.width = ReadNumber(pattern, p);
        if (p < pattern.size() && pattern[p] == QLatin1Char('.')) {
            ++p;
            placeholder.precision = std::max(ReadNumber(pattern, p), 0);
        }
        QString rendered;
        if (p < pattern.size()) {
            placeholder.type = pattern[p];
            // A specifier that Render refuses, or that has no argument left, uses no argument, so
            // the next specifier still gets this one.
            if (next < args.size() && Render(placeholder, args[next], rendered)) {
                ++next;
                if (placeholder.width > rendered.size()) {
                    const QString pad(placeholder.width - rendered.size(), QLatin1Char(' '));
                    rendered = placeholder.left ? rendered + pad : pad + rendered;
                }
                result += rendered;
                pos = p + 1;
                continue;
            }
        }
        // Not a specifier we fill: keep the text as it stands.
        const int end = std::min(int(pattern.size()), p + 1);
        result += pattern.mid(pct, end - pct);
        pos = end;
    }
    return result;
}
