/*
 * Implements the plain utility routines: "@"-joined parameter strings, strict text-to-number
 * conversions that raise EConvertError, hexadecimal codes, padding and trimming, code counters,
 * and lenient readers of QVariant values and data-set fields. The strict readers first check the
 * text with their own scanners (IsDecimalNumber, or sign and digits for integers). They then pass
 * its ASCII form to std::from_chars, which does not depend on the locale. The Ole readers and the
 * Get field readers never raise; GetStr, GetFloat, GetBoolean and GetDateTime ask
 * TDataSet::FindField and fall back to the caller's default only when it reports no field.
 */
#include "package/files/SysFunction.h"

#include "package/db/DataSet.h"
#include "package/intf/BaseIntf.h"
#include "package/registry/SysException.h"

#include <QUuid>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {
// The separator of parameter strings; ParamsCount, AddParam and GetParam all use it, so changing
// it changes how every existing parameter string is read.
const QChar kParamSep = QLatin1Char('@');

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Passes over ASCII digits from pos; the number passed over.
int SkipDigits(const QString& text, int& pos)
{
    const int start = pos;
    while (pos < text.size() && IsAsciiDigit(text[pos]))
        ++pos;
    // pos is left on the first non-digit so callers can go on scanning from there: for "12a" from
    // 0 the result is 2 and pos is 2.
    return pos - start;
}

bool IsHexDigit(QChar c)
{
    return IsAsciiDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
           || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

// An ASCII letter or digit: the characters a code counts with.
bool IsCodeChar(QChar c)
{
    return IsAsciiDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
           || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// A date and time as a field holds it; invalid for anything else.
QDateTime ReadDateTime(const QVariant& value)
{
    // Only date-time, date and string variants are read; an integer, a double or any other type
    // gives an invalid QDateTime.
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        // A date alone is taken as local midnight of that day.
        return value.toDate().startOfDay();
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        // The patterns are tried in turn and the first valid parse wins; QDateTime::fromString
        // needs the whole text to fit a pattern, so a text with milliseconds matches only the .zzz
        // forms.
        for (const char* pattern : {"yyyy-MM-dd'T'HH:mm:ss.zzz", "yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz",
                                    "yyyy-MM-dd HH:mm:ss"}) {
            const QDateTime at = QDateTime::fromString(text, QLatin1String(pattern));
            if (at.isValid())
                return at;
        }
        // A bare date is the last try; anything else, the empty text included, gives an invalid
        // date-time.
        const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        return day.isValid() ? day.startOfDay() : QDateTime();
    }
    default:
        return {};
    }
}

bool SkipSign(const QString& text, int& pos)
{
    // Consumes at most one sign; callers here need only pos moved past it.
    if (pos < text.size() && (text[pos] == QLatin1Char('-') || text[pos] == QLatin1Char('+'))) {
        ++pos;
        return true;
    }
    return false;
}

// A decimal number: sign, digits with an optional point, optional exponent.
bool IsDecimalNumber(const QString& text)
{
    int pos = 0;
    SkipSign(text, pos);
    // digits counts the digits on both sides of the point, so "5.", ".5" and "5" pass while "." or
    // "-" alone fails the check below.
    int digits = SkipDigits(text, pos);
    if (pos < text.size() && text[pos] == QLatin1Char('.')) {
        ++pos;
        digits += SkipDigits(text, pos);
    }
    if (digits == 0)
        return false;
    // An exponent needs at least one digit after its optional sign: "2e3" and "2E-3" pass, "2e"
    // and "2e+" fail.
    if (pos < text.size() && (text[pos] == QLatin1Char('e') || text[pos] == QLatin1Char('E'))) {
        ++pos;
        SkipSign(text, pos);
        if (SkipDigits(text, pos) == 0)
            return false;
    }
    // Any character left over makes the text no number, so "1.5x" and "1 5" fail.
    return pos == text.size();
}

// The ASCII text for std::from_chars, which takes no "+".
std::string ForFromChars(const QString& number)
{
    // std::from_chars accepts a leading "-" but not "+", so "+2.5" is passed as "2.5"; the callers
    // have already checked the text is ASCII, so toStdString loses nothing.
    const QString digits = number.startsWith(QLatin1Char('+')) ? number.mid(1) : number;
    return digits.toStdString();
}

// Reads a decimal number; false when the text is none or out of range.
bool ReadFloat(const QString& text, double& value)
{
    const QString t = text.trimmed();
    if (!IsDecimalNumber(t))
        return false;
    const std::string ascii = ForFromChars(t);
    // The whole text must be consumed; an out-of-range value such as "1e400" sets ec to
    // result_out_of_range, so both that and a non-finite result report no number.
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return ec == std::errc() && end == ascii.data() + ascii.size() && std::isfinite(value);
}

[[noreturn]] void RaiseConvertError(const char* pattern, const QString& text)
{
    // The message quotes the text as the caller gave it, blanks included.
    throw EConvertError(Format(QString::fromLatin1(pattern), {text}));
}
} // namespace

bool IsDefault(const QString& name)
{
    static const char* const names[] = {"key", "chs", "eng", "value"};
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) {
        return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0;
    });
}

int ParamsCount(const QString& text)
{
    return int(text.count(kParamSep));
}

QString AddParam(const QString& text, const QString& part)
{
    return text + kParamSep + part;
}

QString GetParam(const QString& text, int index)
{
    const QStringList parts = text.split(kParamSep);
    if (index < 0)
        return parts.first();
    // Empty parts are kept, so for "a@@c" part 0 is empty and part 1 is "c"; GetParam("a@b@c", 1)
    // gives "c", and with no "@" every index >= 0 gives empty.
    return index + 1 < parts.size() ? parts[index + 1] : QString();
}

bool IsInteger(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A "-" is allowed only at position 0, so "-12" passes and "1-2" fails; blanks and "+" are
        // never accepted.
        if (!IsAsciiDigit(c) && !(i == 0 && c == QLatin1Char('-')))
            return false;
    }
    return true;
}

bool IsFloat(const QString& text)
{
    if (text.isEmpty())
        return false;
    int points = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Points are counted wherever they stand, so ".", "-." and "5." pass; only a second point
        // or another non-digit fails.
        if (c == QLatin1Char('.')) {
            if (++points > 1)
                return false;
        } else if (!IsAsciiDigit(c) && !(i == 0 && c == QLatin1Char('-'))) {
            return false;
        }
    }
    return true;
}

double StrToFloat(const QString& text)
{
    double value = 0;
    // This grammar is wider than IsFloat's: blanks around the text, "+" and exponents are accepted
    // here.
    if (!ReadFloat(text, value))
        RaiseConvertError("'%s' is not a valid floating point value", text);
    return value;
}

int StrToInt(const QString& text)
{
    const QString t = text.trimmed();
    int pos = 0;
    SkipSign(t, pos);
    int value = 0;
    // Only an optional sign and ASCII digits get as far as from_chars, so "12.0" and "1e3" raise
    // rather than being rounded.
    if (SkipDigits(t, pos) > 0 && pos == t.size()) {
        const std::string ascii = ForFromChars(t);
        const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
        // A value beyond the int range, such as "2147483648", is reported through ec and so raises
        // too.
        if (ec == std::errc() && end == ascii.data() + ascii.size())
            return value;
    }
    RaiseConvertError("'%s' is not a valid integer value", text);
}

bool StrToBool(const QString& text)
{
    const QString t = text.trimmed();
    // The words are tried before numbers: "TRUE" is true, "1.0" and "-3" are true as numbers, "0"
    // and "0e5" false.
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    double value = 0;
    if (!ReadFloat(t, value))
        RaiseConvertError("'%s' is not a valid boolean value", text);
    return value != 0;
}

void StrToList(const QString& text, const QString& separator, QStringList& list)
{
    list.clear();
    // Splitting an empty text would give one empty piece, so it returns with no piece; "a,,b" at
    // "," gives three pieces with an empty middle.
    if (text.isEmpty())
        return;
    list = text.split(separator, Qt::KeepEmptyParts);
}

QString ListToStr(const QStringList& list, const QString& separator)
{
    return list.join(separator);
}

QString StrToCode(const QByteArray& bytes)
{
    // toHex gives lower case; toUpper makes byte 10 come out as "0A".
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray CodeToStr(const QString& code)
{
    // The text is checked first because QByteArray::fromHex passes over characters that are not
    // hexadecimal digits instead of failing.
    if (code.size() % 2 != 0 || !std::all_of(code.begin(), code.end(), IsHexDigit))
        RaiseConvertError("'%s' is not a valid hexadecimal code", code);
    return QByteArray::fromHex(code.toLatin1());
}

QString TrimChr(const QString& text, QChar c)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Both ends are stripped separately; when the whole text is the character, first meets last
    // and the result is empty. TrimChr("--a-b--", '-') gives "a-b".
    while (first < last && text[first] == c)
        ++first;
    while (last > first && text[last - 1] == c)
        --last;
    return text.mid(first, last - first);
}

QString FillStr(const QString& text, int length, QChar c)
{
    // FillStr("7", 3, '0') gives "700"; a zero or negative length returns the text as it is.
    return text.size() >= length ? text : text + QString(length - text.size(), c);
}

QString NewGuid()
{
    // WithoutBraces keeps the hyphens: 32 hexadecimal digits and 4 hyphens.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString NextStr(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("0");
    QString code = text;
    QChar low; // the low character of the last carry
    for (int i = int(code.size()) - 1; i >= 0; --i) {
        const ushort c = code[i].unicode();
        const bool digit = c >= '0' && c <= '9';
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        if (!digit && !upper && !lower) {
            // Not a code character: it ends the carry as the start of the text does.
            if (low.isNull())
                return code + QLatin1Char('1');
            return code + low;
        }
        // Only 9, Z and z carry; any other code character goes up one within its own kind, so "A8"
        // gives "A9" and "Ay" gives "Az".
        if (c != '9' && c != 'Z' && c != 'z') {
            code[i] = QChar(c + 1);
            return code;
        }
        // A carry sets this place to the lowest of its own kind and remembers it, to be appended
        // when the carry runs past the start or reaches a non-code character: "Z9" sets 9 to 0 and
        // Z to A, then appends A, giving "A0A".
        low = QLatin1Char(digit ? '0' : upper ? 'A' : 'a');
        code[i] = low;
    }
    return code + low;
}

QString NextString(const QString& text)
{
    // A text with no code character, the empty text included, cannot count, so "--" gives "--1".
    if (std::none_of(text.begin(), text.end(), IsCodeChar))
        return text + QLatin1Char('1');
    QString code = text;
    for (qsizetype i = code.size() - 1; i >= 0; --i) {
        const ushort c = code[i].unicode();
        if (!IsCodeChar(code[i]))
            continue; // passed over, by the carry too
        if (c != '9' && c != 'Z' && c != 'z') {
            code[i] = QChar(c + 1);
            return code;
        }
        // The place wraps to the lowest of its kind and the carry moves left: "Az" gives "Ba",
        // "zz" gives "aa".
        code[i] = QLatin1Char(c == '9' ? '0' : c == 'Z' ? 'A' : 'a');
    }
    return code; // the carry out of the first character wraps round
}

void SortFloat(std::vector<double>& values)
{
    // Equal doubles differ only as 0.0 and -0.0, which keep their order.
    std::stable_sort(values.begin(), values.end());
}

QString OleToStr(const QVariant& value)
{
    // An invalid or null variant gives an empty text.
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 15);
    return value.canConvert<QString>() ? value.toString() : QString();
}

int OleToInt(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    bool ok = false;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        const int i = text.toInt(&ok);
        if (ok)
            return i;
        const double d = text.toDouble(&ok);
        // The bound keeps the rounded value within int; beyond it, as for a text that is no
        // number, the result is 0. nearbyint rounds halves to even in the default mode, so "2.5"
        // gives 2.
        return ok && std::fabs(d) < 2147483647.0 ? int(std::nearbyint(d)) : 0;
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        return std::isfinite(d) && std::fabs(d) < 2147483647.0 ? int(std::nearbyint(d)) : 0;
    }
    // Bool, integer and other types go through QVariant::toInt; a failed conversion gives 0.
    const int i = value.toInt(&ok);
    return ok ? i : 0;
}

double OleToFloat(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    bool ok = false;
    const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                          : value.toDouble(&ok);
    return ok ? d : 0;
}

bool OleToBool(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double d = text.toDouble(&ok);
        return ok && d != 0;
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Integers and other types count as true when their double value is not 0.
    return OleToFloat(value) != 0;
}

QString GetStr(const TDataSet& dataSet, const QString& field, const QString& def)
{
    QVariant v;
    // FindField's result chooses between the conversion and the default, so a field that exists
    // but is null gives an empty text, not def.
    return dataSet.FindField(field, v) ? OleToStr(v) : def;
}

double GetFloat(const TDataSet& dataSet, const QString& field, double def)
{
    QVariant v;
    return dataSet.FindField(field, v) ? OleToFloat(v) : def;
}

bool GetBoolean(const TDataSet& dataSet, const QString& field, bool def)
{
    QVariant v;
    return dataSet.FindField(field, v) ? OleToBool(v) : def;
}

QDateTime GetDateTime(const TDataSet& dataSet, const QString& field, const QDateTime& def)
{
    QVariant v;
    // A field that is present but null or no date gives an invalid date-time, not def.
    return dataSet.FindField(field, v) ? ReadDateTime(v) : def;
}
