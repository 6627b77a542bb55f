#include "shell/report/TemplateLimits.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPixelsPerInch = 96;
constexpr double kMmPerInch = 25.4;
// A CSS em or ex counted at the report font (10.5 pt, 14 document pixels).
constexpr double kEmPixels = 14;
// One level of -qt-block-indent or -qt-list-indent, in document pixels.
constexpr double kIndentPixels = 40;
// Any other number of a declaration (a weight, a colour component).
constexpr double kMaxOtherNumber = 10000;
// The percent bound of properties not tied to the page's width or height.
constexpr double kMaxPercent = 1000;
// An <ol start> is refused beyond plus or minus this.
constexpr int kMaxListStart = 1000000;

// What bounds the lengths of a CSS property.
enum class TCssBound { Box, Width, Height, Font, Indent, Other };

// Properties are expected in lower case. An unknown or empty property falls to Other, which is how
// the plain-number check of function arguments gets its bounds.
TCssBound BoundOf(const QString& property)
{
    // The table is built once, on the first call, by the lambda.
    static const QHash<QString, TCssBound> bounds = [] {
        QHash<QString, TCssBound> b;
        for (const char* p : {"margin", "margin-top", "margin-right", "margin-bottom", "margin-left", "padding",
                              "padding-top", "padding-right", "padding-bottom", "padding-left", "border",
                              "border-width", "border-top", "border-right", "border-bottom", "border-left",
                              "border-top-width", "border-right-width", "border-bottom-width", "border-left-width",
                              "border-spacing", "outline", "outline-width"})
            b.insert(QLatin1String(p), TCssBound::Box);
        for (const char* p : {"width", "min-width", "max-width", "text-indent", "letter-spacing", "word-spacing"})
            b.insert(QLatin1String(p), TCssBound::Width);
        for (const char* p : {"height", "min-height", "max-height"})
            b.insert(QLatin1String(p), TCssBound::Height);
        for (const char* p : {"font", "font-size", "line-height"})
            b.insert(QLatin1String(p), TCssBound::Font);
        for (const char* p : {"-qt-block-indent", "-qt-list-indent"})
            b.insert(QLatin1String(p), TCssBound::Indent);
        return b;
    }();
    return bounds.value(property, TCssBound::Other);
}

// A length in document pixels; unitless numbers count as pixels, as Qt takes them.
double ToPixels(double value, const QString& unit)
{
    // Worked: "12pt" is 12 * 96 / 72 = 16 px, and "2cm" is 2 * 960 / 25.4, about 75.6 px.
    static const QHash<QString, double> factors = {
        {QStringLiteral("px"), 1},
        {QStringLiteral("pt"), kPixelsPerInch / 72},
        {QStringLiteral("pc"), kPixelsPerInch / 6},
        {QStringLiteral("in"), kPixelsPerInch},
        {QStringLiteral("cm"), kPixelsPerInch * 10 / kMmPerInch},
        {QStringLiteral("mm"), kPixelsPerInch / kMmPerInch},
        {QStringLiteral("em"), kEmPixels},
        {QStringLiteral("ex"), kEmPixels / 2},
    };
    // An unknown or empty unit counts with factor 1, as pixels.
    return value * factors.value(unit.toLower(), 1);
}

QString Number(double value)
{
    // Bounds are printed rounded down, e.g. 351.5 is shown as "351".
    return QString::number(std::floor(value), 'f', 0);
}

// Numbers with their units: "1e8px", "-2.5em", "50%", "12". A digit right
// after a letter, "#" or "-" belongs to a name or a colour, not a number.
const QRegularExpression& NumberPattern()
{
    // The lookbehind keeps "ff0000" in "#ff0000" and the digits inside names from matching.
    // Worked: "1e8px" gives number "1e8" and unit "px".
    static const QRegularExpression pattern(
        QStringLiteral("(?<![\\w#.\\-])([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?)([a-zA-Z]*|%)"));
    return pattern;
}

// Functional notations (rgb(...), url(...)): their numbers are no lengths.
const QRegularExpression& FunctionPattern()
{
    // The closing parenthesis is optional, so an unclosed call runs to the end of the value.
    static const QRegularExpression pattern(QStringLiteral("[\\w-]+\\([^)]*\\)?"));
    return pattern;
}

QString Refused(const QString& what, const QString& value, const QString& bound)
{
    return QStringLiteral("%1\"%2\"超出页面可容纳的大小(%3)").arg(what, value, bound);
}

} // namespace

TTemplateLimits::TTemplateLimits(QSizeF printable)
    : m_printable(printable)
{
}

QSizeF TTemplateLimits::PrintableOf(double widthMm, double heightMm)
{
    // Worked: 190 mm is 190 * 96 / 25.4, about 718.1 px.
    return QSizeF(widthMm, heightMm) * (kPixelsPerInch / kMmPerInch);
}

int TTemplateLimits::MaxCurveWidth() const
{
    // Rounded down, so a curve of the largest allowed width never passes the printable side by a
    // fraction.
    return int(std::floor(m_printable.width()));
}

int TTemplateLimits::MaxCurveHeight() const
{
    return int(std::floor(m_printable.height()));
}

int TTemplateLimits::Span(const QString& value)
{
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    // Worked: "3" gives 3, while "", "0", "-2" and "x" all give 1.
    return ok && n > 0 ? n : 1;
}

QString TTemplateLimits::CheckPixels(const QString& what, const QString& value, double maxPixels,
                                     double maxPercent) const
{
    // Only an unsigned decimal with px, %, or no unit matches. A negative value or any other unit
    // gets the "pixels or percent" reason.
    static const QRegularExpression length(QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)\\s*(px|%)?\\s*$"));
    const QRegularExpressionMatch m = length.match(value);
    if (!m.hasMatch())
        return QStringLiteral("%1\"%2\"应为像素数或百分数").arg(what, value);
    const double v = m.captured(1).toDouble();
    // A maxPercent of 0, as passed for spacing and border, refuses every positive percentage.
    if (m.captured(2) == u"%")
        return v <= maxPercent ? QString() : Refused(what, value, QStringLiteral("最多%1%").arg(Number(maxPercent)));
    return v <= maxPixels ? QString() : Refused(what, value, QStringLiteral("最多%1像素").arg(Number(maxPixels)));
}

QString TTemplateLimits::CheckAttribute(const QString& name, const QString& value) const
{
    // Worked for the default 703 x 1009 area: box is 351.5, so cellspacing "400" is refused with
    // "最多351像素".
    const double box = std::min(m_printable.width(), m_printable.height()) / 2;
    if (name == u"width")
        return CheckPixels(name, value, m_printable.width(), 100);
    if (name == u"height")
        return CheckPixels(name, value, m_printable.height(), 100);
    if (name == u"cellspacing" || name == u"cellpadding" || name == u"border")
        return CheckPixels(name, value, box, 0);
    if (name == u"colspan" || name == u"rowspan") {
        // Each cell's colspan is held to the row's column bound. Summing a row is left to the
        // parser through Span.
        const int max = name == u"colspan" ? kMaxRowColumns : kMaxRowSpan;
        bool ok = false;
        const int n = value.trimmed().toInt(&ok);
        if (!ok || n < 1)
            return QStringLiteral("%1\"%2\"应为正整数").arg(name, value);
        return n <= max ? QString() : Refused(name, value, QStringLiteral("最多%1").arg(max));
    }
    if (name == u"size") {
        // <font size>: 1 to 7, or a step from the normal size 3.
        static const QRegularExpression size(QStringLiteral("^\\s*([+-]?)(\\d{1,2})\\s*$"));
        const QRegularExpressionMatch m = size.match(value);
        const int n = m.hasMatch() ? m.captured(2).toInt() : 0;
        // Worked: "+5" gives 8 and is refused, "-2" gives 1 and is accepted, and a value that does
        // not match gives 0 and is refused.
        const int result = !m.hasMatch() ? 0 : m.captured(1) == u"+" ? 3 + n : m.captured(1) == u"-" ? 3 - n : n;
        return result >= 1 && result <= 7 ? QString() : QStringLiteral("size\"%1\"应为1到7").arg(value);
    }
    if (name == u"start") {
        bool ok = false;
        const int n = value.trimmed().toInt(&ok);
        // A value outside int makes toInt fail, so it is refused like text.
        return ok && std::abs(n) <= kMaxListStart ? QString()
                                                  : QStringLiteral("start\"%1\"应为不超过%2的整数").arg(value).arg(kMaxListStart);
    }
    if (name == u"style")
        return CheckDeclarations(value);
    // Attributes not named above pass unchecked.
    return {};
}

QString TTemplateLimits::CheckDeclarations(const QString& css) const
{
    // A declaration without a colon is skipped. The first failing declaration ends the check.
    for (const QString& declaration : css.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        QString value = declaration.mid(colon + 1);
        value.remove(QStringLiteral("!important"), Qt::CaseInsensitive);
        const QString reason = CheckDeclaration(declaration.left(colon).trimmed().toLower(), value.trimmed());
        if (!reason.isEmpty())
            return reason;
    }
    return {};
}

QString TTemplateLimits::CheckStyleSheet(const QString& css) const
{
    // Comments are removed first, so braces inside them do not open or close blocks. An unclosed
    // comment runs to the end.
    static const QRegularExpression comments(QStringLiteral("/\\*.*?(\\*/|$)"),
                                              QRegularExpression::DotMatchesEverythingOption);
    const QString text = QString(css).remove(comments);
    // The declarations of a rule follow its innermost "{" up to its "}".
    QString block;
    // Selector text and outer blocks are dropped at each "{". Only the text since the last "{" is
    // checked at a "}".
    for (const QChar c : text) {
        if (c == u'{') {
            block.clear();
        } else if (c == u'}') {
            if (const QString reason = CheckDeclarations(block); !reason.isEmpty())
                return reason;
            block.clear();
        } else {
            block += c;
        }
    }
    // Text after the last "}" is checked too, so a sheet without braces is read as one list of
    // declarations.
    return CheckDeclarations(block);
}

QString TTemplateLimits::CheckDeclaration(const QString& property, const QString& value) const
{
    const TCssBound bound = BoundOf(property);
    QString lengths = value;
    // Only bounded properties take functions out. For Other, the numbers of rgb(...) are checked
    // with the rest as plain numbers.
    if (bound != TCssBound::Other) {
        // Numbers inside rgb(...) and the like are checked as plain numbers.
        for (const QRegularExpressionMatch& f : FunctionPattern().globalMatch(value)) {
            // The empty property makes the call Other, bounded at 10000 and 1000%, and keeps it
            // from recursing further. Worked: in "border: 1px solid rgb(255,0,0)", each 255 is
            // checked against 10000 and "1px" against the box bound.
            if (const QString reason = CheckDeclaration(QString(), f.captured(0)); !reason.isEmpty())
                return QStringLiteral("%1: %2").arg(property, reason);
        }
        lengths.remove(FunctionPattern());
    }
    const double box = std::min(m_printable.width(), m_printable.height()) / 2;
    double maxPixels = kMaxOtherNumber;
    double maxPercent = kMaxPercent;
    switch (bound) {
    case TCssBound::Box:
        maxPixels = box;
        break;
    case TCssBound::Width:
        maxPixels = m_printable.width();
        maxPercent = 100;
        break;
    case TCssBound::Height:
        maxPixels = m_printable.height();
        maxPercent = 100;
        break;
    case TCssBound::Font:
        maxPixels = m_printable.height() / 2;
        break;
    case TCssBound::Indent:
        // Indent counts levels, not pixels. Worked: 703 / 40 is 17.575, shown as "最多17级", and
        // units are ignored (isLength is false).
        maxPixels = m_printable.width() / kIndentPixels;
        break;
    case TCssBound::Other:
        break;
    }
    const QString what = property.isEmpty() ? QStringLiteral("数值") : property;
    for (const QRegularExpressionMatch& m : NumberPattern().globalMatch(lengths)) {
        const double number = m.captured(1).toDouble();
        const QString unit = m.captured(2);
        // A number whose text gives no finite double is refused before any comparison.
        if (!std::isfinite(number))
            return Refused(what, m.captured(0), QStringLiteral("不是有限的数"));
        if (unit == u"%") {
            // The sign is ignored, so "-2000%" is refused like "2000%".
            if (std::fabs(number) > maxPercent)
                return Refused(what, m.captured(0), QStringLiteral("最多%1%").arg(Number(maxPercent)));
            continue;
        }
        const bool isLength = bound != TCssBound::Other && bound != TCssBound::Indent;
        // The absolute value bounds negative margins and indents as well. Worked for Font at the
        // default height: 504.5 px, and "400pt" is about 533.3 px, so it is refused.
        const double size = std::fabs(isLength ? ToPixels(number, unit) : number);
        if (size > maxPixels) {
            const QString most = bound == TCssBound::Indent ? QStringLiteral("最多%1级").arg(Number(maxPixels))
                                 : isLength                ? QStringLiteral("最多%1像素").arg(Number(maxPixels))
                                                           : QStringLiteral("最多%1").arg(Number(maxPixels));
            return Refused(what, m.captured(0), most);
        }
    }
    return {};
}
