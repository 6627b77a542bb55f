#include "package/files/SysFunction.h"

#include "package/db/DataSet.h"
#include "package/intf/BaseIntf.h"
#include "package/registry/SysException.h"

#include <QDir>
#include <QUuid>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {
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
    return pos - start;
}

bool SkipSign(const QString& text, int& pos)
{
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
    int digits = SkipDigits(text, pos);
    if (pos < text.size() && text[pos] == QLatin1Char('.')) {
        ++pos;
        digits += SkipDigits(text, pos);
    }
    if (digits == 0)
        return false;
    if (pos < text.size() && (text[pos] == QLatin1Char('e') || text[pos] == QLatin1Char('E'))) {
        ++pos;
        SkipSign(text, pos);
        if (SkipDigits(text, pos) == 0)
            return false;
    }
    return pos == text.size();
}

// The ASCII text for std::from_chars, which takes no "+".
std::string ForFromChars(const QString& number)
{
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
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return ec == std::errc() && end == ascii.data() + ascii.size() && std::isfinite(value);
}

[[noreturn]] void RaiseConvertError(const char* pattern, const QString& text)
{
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
    return index + 1 < parts.size() ? parts[index + 1] : QString();
}

bool IsInteger(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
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
    if (SkipDigits(t, pos) > 0 && pos == t.size()) {
        const std::string ascii = ForFromChars(t);
        const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
        if (ec == std::errc() && end == ascii.data() + ascii.size())
            return value;
    }
    RaiseConvertError("'%s' is not a valid integer value", text);
}

bool StrToBool(const QString& text)
{
    const QString t = text.trimmed();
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
    if (text.isEmpty())
        return;
    list = text.split(separator, Qt::KeepEmptyParts);
}

QString NewGuid()
{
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
        if (c != '9' && c != 'Z' && c != 'z') {
            code[i] = QChar(c + 1);
            return code;
        }
        low = QLatin1Char(digit ? '0' : upper ? 'A' : 'a');
        code[i] = low;
    }
    return code + low;
}

void SortFloat(std::vector<double>& values)
{
    std::stable_sort(values.begin(), values.end());
}

QString OleToStr(const QVariant& value)
{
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
        return ok && std::fabs(d) < 2147483647.0 ? int(std::nearbyint(d)) : 0;
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        return std::isfinite(d) && std::fabs(d) < 2147483647.0 ? int(std::nearbyint(d)) : 0;
    }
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
    return OleToFloat(value) != 0;
}

QString GetStr(const TDataSet& dataSet, const QString& field, const QString& def)
{
    QVariant v;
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

void FindFiles(const QString& folder, const QString& extension, QStringList& list)
{
    list.clear();
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& name : names) {
        if (extension.isEmpty()) {
            list.append(name);
            continue;
        }
        const int dot = int(name.lastIndexOf(QLatin1Char('.')));
        if (dot >= 0 && name.mid(dot).compare(extension, Qt::CaseInsensitive) == 0)
            list.append(name);
    }
    // A stable order: the load order of plug-ins and "the first file wins" rest on it.
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        const int ci = a.compare(b, Qt::CaseInsensitive);
        return ci != 0 ? ci < 0 : a < b;
    });
}

bool IsPlainFileName(const QString& name)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    constexpr int kMaxBytes = 255 - 4;
    if (name.isEmpty() || name.contains(QStringLiteral("..")) || name.trimmed() != name
        || name.endsWith(QLatin1Char('.')) || name.toUtf8().size() > kMaxBytes)
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c);
    });
}

QString FileInFolder(const QString& folder, const QString& name)
{
    if (!IsPlainFileName(name))
        throw Exception(QStringLiteral("file name refused: \"%1\" is no plain file name in %2").arg(name, folder));
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

void ClearListUI(QList<QWidget*>& list)
{
    const QList<QWidget*> windows = std::exchange(list, {});
    for (QWidget* window : windows) {
        if (!window)
            continue;
        if (IUI* ui = dynamic_cast<IUI*>(window)) {
            ui->CloseUI();
        } else {
            window->close();
            if (!window->testAttribute(Qt::WA_DeleteOnClose))
                delete window;
        }
    }
}
