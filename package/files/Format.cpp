#include "files/SysFunction.h"

#include <cmath>

namespace {
struct Spec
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
    for (int i = end - 3; i > start; i -= 3)
        text.insert(i, QLatin1Char(','));
    return text;
}

// The argument formatted by one specifier; false when the argument does not fit it.
bool Render(const Spec& spec, const QVariant& arg, QString& out)
{
    bool ok = true;
    switch (spec.type.toLower().unicode()) {
    case 's':
        out = OleToStr(arg);
        if (spec.precision >= 0)
            out.truncate(spec.precision);
        return true;
    case 'd': {
        const qlonglong v = arg.toLongLong(&ok);
        if (!ok || arg.typeId() == QMetaType::Double)
            return false;
        out = QString::number(std::llabs(v));
        if (spec.precision > out.size())
            out.prepend(QString(spec.precision - out.size(), QLatin1Char('0')));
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
        if (spec.precision > out.size())
            out.prepend(QString(spec.precision - out.size(), QLatin1Char('0')));
        return ok;
    }
    case 'f':
    case 'n': {
        const double v = arg.toDouble(&ok);
        if (!ok)
            return false;
        out = FormatFixed(v, spec.precision < 0 ? 2 : spec.precision);
        if (spec.type.toLower() == QLatin1Char('n'))
            out = GroupThousands(out);
        return true;
    }
    case 'e': {
        const double v = arg.toDouble(&ok);
        out = QString::number(v, 'E', spec.precision < 0 ? 14 : std::max(spec.precision - 1, 0));
        return ok;
    }
    case 'g': {
        const double v = arg.toDouble(&ok);
        out = QString::number(v, 'g', spec.precision < 0 ? 15 : std::max(spec.precision, 1));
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
        if (pct + 1 < pattern.size() && pattern[pct + 1] == QLatin1Char('%')) {
            result += QLatin1Char('%');
            pos = pct + 2;
            continue;
        }
        Spec spec;
        int p = pct + 1;
        if (p < pattern.size() && pattern[p] == QLatin1Char('-')) {
            spec.left = true;
            ++p;
        }
        spec.width = ReadNumber(pattern, p);
        if (p < pattern.size() && pattern[p] == QLatin1Char('.')) {
            ++p;
            spec.precision = std::max(ReadNumber(pattern, p), 0);
        }
        QString rendered;
        if (p < pattern.size()) {
            spec.type = pattern[p];
            if (next < args.size() && Render(spec, args[next], rendered)) {
                ++next;
                if (spec.width > rendered.size()) {
                    const QString pad(spec.width - rendered.size(), QLatin1Char(' '));
                    rendered = spec.left ? rendered + pad : pad + rendered;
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
