/*
 * Computes the arithmetic of a formula by recursive descent over m_working, with one method per
 * grammar level, m_index as the only cursor and m_depth counting open brackets and signs.
 * Calculate resets through the virtual InitInfo, so a derived evaluator can rewrite the working
 * text first. It then reads one expression and refuses any text left after it. Every arithmetic
 * step passes through Checked, Divide or Power, which turn NaN, infinity and domain faults into
 * EMathError kinds so that such values never reach later steps.
 */
#include "package/formula/ExpressionEvaluator.h"

#include "package/files/SysFunction.h"

#include <QLocale>

#include <cmath>

namespace {
// Brackets and signs nested deeper than this are refused (recursion guard).
constexpr int kMaxDepth = 256;

// Each pattern takes the position given by ErrorPosition.
const char* const kSyntaxError = "Syntax Error In Expression At Position %d";
const char* const kMismatched = "Mismatched Parentheses At Position %d";
const char* const kUnexpectedEnd = "Unexpected End Of Expression At Position %d";
const char* const kTooDeep = "Expression Nested Too Deep At Position %d";

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A finite result of finite operands, or the error the platform would raise.
double Checked(double result)
{
    if (std::isnan(result))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    if (std::isinf(result))
        throw EOverflow(QStringLiteral("Floating point overflow"));
    return result;
}

double Divide(double a, double b)
{
    // 0 / 0 and NaN / 0 are invalid, and any other x / 0 is a division by zero. A nonzero divisor
    // can still overflow, for example 1e308 / 0.1, which Checked catches.
    if (b == 0) {
        if (a == 0 || std::isnan(a))
            throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
        throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    }
    return Checked(a / b);
}

// pow with its domain checked: 0 ^ 2 = 0, (-2) ^ 2 = 4, (-8) ^ 0.5 and 0 ^ -1 raise.
double Power(double base, double exponent)
{
    if (base == 0 && exponent < 0)
        throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    // Whole exponents keep a negative base: (-2) ^ 3 = -8 is computed, while (-8) ^ 0.5 raises.
    if (base < 0 && std::trunc(exponent) != exponent)
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    return Checked(std::pow(base, exponent));
}
} // namespace

QString ExpFloatToStr(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

TExpressionEvaluator::TExpressionEvaluator() = default;

TExpressionEvaluator::~TExpressionEvaluator() = default;

QString TExpressionEvaluator::StrippedSource() const
{
    QString text = m_source;
    // Only CR LF pairs are removed; a lone CR or LF stays in the text, and the reader refuses it
    // as a syntax error.
    text.remove(QStringLiteral("\r\n"));
    return text;
}

void TExpressionEvaluator::InitInfo()
{
    m_index = 0;
    m_depth = 0;
    m_working = StrippedSource();
}

void TExpressionEvaluator::SetSrcExpression(const QString& text)
{
    m_source = text;
    m_working = StrippedSource();
    m_index = 0;
}

double TExpressionEvaluator::Calculate()
{
    // InitInfo is virtual, so a derived evaluator's replacements run again on every Calculate.
    InitInfo();
    m_index = 0;
    m_depth = 0;
    const double result = Expression();
    SkipBlanks();
    // In "1 2" the reader stops on the "2" at index 2, and the error reports position 2 + 1 + 1 =
    // 4.
    if (m_index < m_working.size())
        RaiseAtPosition(kUnexpectedEnd);
    return result;
}

QChar TExpressionEvaluator::Current() const
{
    // At the end a null character is returned, so every comparison fails and each loop stops
    // there.
    return m_index < m_working.size() ? m_working.at(m_index) : QChar();
}

void TExpressionEvaluator::SkipBlanks()
{
    while (Current() == QLatin1Char(' ') || Current() == QLatin1Char('\t'))
        ++m_index;
}

int TExpressionEvaluator::ErrorPosition() const
{
    const int length = int(m_working.size());
    // At the end of "1+" (length 2) the position is 3; on the "+" at index 1 it is 3 as well.
    return (m_index < length ? m_index + 1 : length) + 1;
}

void TExpressionEvaluator::RaiseAtPosition(const char* pattern) const
{
    throw EExpressionError(Format(QString::fromLatin1(pattern), {ErrorPosition()}));
}

double TExpressionEvaluator::Expression()
{
    double result = Term1();
    // The loop keeps the operators left-associative: "8-2-1" = (8-2)-1 = 5.
    for (;;) {
        SkipBlanks();
        if (Current() == QLatin1Char('+')) {
            ++m_index;
            result = Checked(result + Term1());
        } else if (Current() == QLatin1Char('-')) {
            ++m_index;
            result = Checked(result - Term1());
        } else {
            return result;
        }
    }
}

double TExpressionEvaluator::Term1()
{
    double result = Term2();
    for (;;) {
        SkipBlanks();
        if (Current() == QLatin1Char('*')) {
            ++m_index;
            result = Checked(result * Term2());
        } else if (Current() == QLatin1Char('/')) {
            ++m_index;
            result = Divide(result, Term2());
        } else {
            return result;
        }
    }
}

double TExpressionEvaluator::Term2()
{
    double result = Signed();
    for (;;) {
        SkipBlanks();
        if (Current() != QLatin1Char('^'))
            return result;
        ++m_index;
        result = Power(result, Signed());
    }
}

double TExpressionEvaluator::Signed()
{
    SkipBlanks();
    const QChar c = Current();
    if (c != QLatin1Char('+') && c != QLatin1Char('-'))
        return Primary();
    // Signs count toward the same limit as brackets, so a run of more than 256 signs raises
    // instead of recursing further.
    if (++m_depth > kMaxDepth)
        RaiseAtPosition(kTooDeep);
    ++m_index;
    // Recursing here gives "--2" = 2, and because the sign is read before "^", "-2^2" = (-2)^2 =
    // 4.
    const double value = Signed();
    --m_depth;
    return c == QLatin1Char('-') ? -value : value;
}

double TExpressionEvaluator::Primary()
{
    SkipBlanks();
    if (Current() == QLatin1Char('(')) {
        if (++m_depth > kMaxDepth)
            RaiseAtPosition(kTooDeep);
        ++m_index;
        const double result = Expression();
        SkipBlanks();
        if (Current() != QLatin1Char(')'))
            RaiseAtPosition(kMismatched);
        ++m_index;
        --m_depth;
        return result;
    }
    // A number must start with a digit, so ".5" or a leftover letter raises a syntax error.
    if (IsDigit(Current()))
        return Number();
    RaiseAtPosition(kSyntaxError);
}

double TExpressionEvaluator::Number()
{
    const int start = m_index;
    while (IsDigit(Current()))
        ++m_index;
    // A trailing point is accepted: "1." reads as 1.
    if (Current() == QLatin1Char('.')) {
        ++m_index;
        while (IsDigit(Current()))
            ++m_index;
    }
    // An exponent only when digits follow, so "2e" stays an error as before.
    if (Current() == QLatin1Char('e') || Current() == QLatin1Char('E')) {
        int next = m_index + 1;
        if (next < m_working.size() && (m_working.at(next) == QLatin1Char('+') || m_working.at(next) == QLatin1Char('-')))
            ++next;
        // "2e+3" reads as 2000. In "2e+" the exponent is not taken, "e+" stays unread, and
        // Calculate raises Unexpected End.
        if (next < m_working.size() && IsDigit(m_working.at(next))) {
            m_index = next;
            while (IsDigit(Current()))
                ++m_index;
        }
    }
    bool ok = false;
    const double value = m_working.mid(start, m_index - start).toDouble(&ok);
    // When the conversion fails, an infinite result raises an overflow, and any other failure is
    // read as 0.
    if (!ok && std::isinf(value))
        throw EOverflow(QStringLiteral("Floating point overflow"));
    return ok ? value : 0; // below the range of double: 0
}
