/*
 * Extends the arithmetic reader with bracketed parameters and function calls. SetSrcExpression
 * lists the parameter names found in the formula. Each Calculate goes through InitInfo, which
 * rebuilds the working text from the source, puts each parameter value and then each innermost
 * function result, in brackets, into that text, and only then lets the base class read the
 * arithmetic. Function calls are handed to a TFuncList, which computes their arguments with an
 * evaluator of its own. Every loop that replaces text is bounded by kMaxReplacements and raises
 * EExpressionError past it.
 */
#include "package/formula/ExpEvaluator.h"

#include "package/files/SysFunction.h"

namespace {
// Bounds of the replacement loops: a value or a result that brings its own
// name back cannot make Calculate loop for ever.
constexpr int kMaxReplacements = 1000;

// ASCII letters only; any other character is skipped while looking for names and left for the
// arithmetic reader to refuse.
bool IsLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The position is 1-based: in "1+[a" the opening sign at index 2 is reported as position 3.
[[noreturn]] void RaiseSyntaxAt(int position)
{
    throw EExpressionError(Format(QStringLiteral("Syntax Error In Expression At Position %d"), {position}));
}
} // namespace

TExpEvaluator::TExpEvaluator()
    : m_funcs(std::make_unique<TFuncList>())
{
}

TExpEvaluator::~TExpEvaluator() = default;

void TExpEvaluator::SetParamSign(const QString& open, const QString& close)
{
    m_paramOpen = open;
    m_paramClose = close;
}

void TExpEvaluator::SetSrcExpression(const QString& text)
{
    // The base call sets m_working to the source without CR LF pairs, so names are found in the
    // same text that Calculate later reads.
    TExpressionEvaluator::SetSrcExpression(text);
    m_params.Clear();
    if (m_paramOpen.isEmpty() || m_paramClose.isEmpty())
        return;
    // Each name found is blanked out (same length, so positions keep
    // counting characters of the formula) and the next one is looked for.
    QString work = m_working;
    // Only names are collected here; their values stay empty until they are set through Params().
    // Blanking every occurrence of a name means the count grows once per distinct name, and a name
    // met again is not added twice.
    for (int count = 1;; ++count) {
        const int open = int(work.indexOf(m_paramOpen));
        if (open < 0)
            return;
        if (count > kMaxReplacements)
            throw EExpressionError(QStringLiteral("Params Find Count > 1000"));
        const int nameStart = open + int(m_paramOpen.size());
        const int close = int(work.indexOf(m_paramClose, nameStart));
        // An opening sign with no closing sign after it raises at the opening sign.
        if (close < 0)
            RaiseSyntaxAt(open + 1);
        const QString name = work.mid(nameStart, close - nameStart);
        QString value;
        if (!m_params.GetValue(name, value))
            m_params.Add(name, QString());
        const QString bracketed = m_paramOpen + name + m_paramClose;
        work.replace(bracketed, QString(bracketed.size(), QLatin1Char(' ')));
    }
}

// Parameters are replaced before function calls, so the argument text handed to each function
// holds numbers rather than bracketed names.
void TExpEvaluator::InitInfo()
{
    TExpressionEvaluator::InitInfo();
    ReplaceParams();
    ReplaceFunctions();
}

void TExpEvaluator::ReplaceParams()
{
    if (m_paramOpen.isEmpty() || m_paramClose.isEmpty())
        return;
    // A value that itself holds a bracketed name brings that name back. When the name is listed it
    // is replaced again, which is why the loop is bounded; an unlisted name raises with its
    // bracketed text.
    for (int count = 1;; ++count) {
        const int open = int(m_working.indexOf(m_paramOpen));
        if (open < 0)
            return;
        if (count > kMaxReplacements)
            throw EExpressionError(QStringLiteral("Params Find Count > 1000"));
        const int nameStart = open + int(m_paramOpen.size());
        const int close = int(m_working.indexOf(m_paramClose, nameStart));
        if (close < 0)
            RaiseSyntaxAt(open + 1);
        const QString bracketed = m_working.mid(open, close + m_paramClose.size() - open);
        QString value;
        if (!m_params.GetValue(m_working.mid(nameStart, close - nameStart), value))
            throw EExpressionError(Format(QStringLiteral("Syntax Error In Expression At %s"), {bracketed}));
        // The brackets keep the value whole: with a = "1+1", "2*[a]" becomes "2*(1+1)" = 4, not
        // 2*1+1 = 3.
        m_working.replace(bracketed, QLatin1Char('(') + value + QLatin1Char(')'));
    }
}

void TExpEvaluator::ReplaceFunctions()
{
    QString name;
    QString args;
    int start = 0;
    int end = 0;
    // Calls come innermost first: "Add(Sin(0),1)" first becomes "Add((0),1)", then "(1)".
    for (int count = 1; FindFunction(name, args, start, end); ++count) {
        if (count > kMaxReplacements)
            throw EExpressionError(QStringLiteral("Function Find Count > 1000"));
        QString result;
        // A name that is not a known function raises and names the call, for example "Function
        // Error At Foo".
        if (!m_funcs->GetValue(name.trimmed(), args.trimmed(), result))
            throw EExpressionError(Format(QStringLiteral("Function Error At %s"), {name.trimmed()}));
        // Every occurrence of the call's text (blanks before its "(" included,
        // so a call written "Sin (0)" is not found again) takes the result:
        // equal calls are computed once and count once against the bound.
        const QString call = m_working.mid(start, end - start);
        m_working.replace(call, QLatin1Char('(') + result + QLatin1Char(')'));
    }
}

bool TExpEvaluator::FindFunction(QString& name, QString& args, int& start, int& end) const
{
    // A single left-to-right scan: Name collects letters and digits, AfterName allows blanks
    // before "(", and Args counts brackets until the call closes.
    enum class State { Idle, Name, AfterName, Args };
    State state = State::Idle;
    int nameStart = 0;
    int nameEnd = 0;
    int argsStart = 0;
    int depth = 0;
    const QString& s = m_working;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // A letter right after a digit is no name: "2x", the exponent of "1e-06".
        const bool startsName = IsLetter(c) && !(i > 0 && IsDigit(s.at(i - 1)));
        switch (state) {
        case State::Idle:
            if (startsName) {
                nameStart = i;
                state = State::Name;
            }
            break;
        case State::Name:
            if (IsLetter(c) || IsDigit(c))
                break;
            // The name ends at its first character that is neither a letter nor a digit. A name
            // running to the end of the text is not a call; the arithmetic reader refuses it
            // later.
            nameEnd = i;
            state = State::AfterName;
            [[fallthrough]];
        case State::AfterName:
            if (IsBlank(c))
                break;
            // Any name followed by something other than blanks and "(" raises, for example "x+1".
            if (c != QLatin1Char('('))
                throw EExpressionError(QStringLiteral("Function Error"));
            depth = 1;
            argsStart = i + 1;
            state = State::Args;
            break;
        case State::Args:
            // "Add(Sin(0),1)": the scan restarts at "Sin", depth becomes 1 again at its "(", and
            // the ")" at index 8 closes it, giving name "Sin", args "0" and the span [4, 9).
            if (startsName) {
                nameStart = i; // an inner call is found before the outer one
                state = State::Name;
            } else if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')') && --depth == 0) {
                name = s.mid(nameStart, nameEnd - nameStart);
                args = s.mid(argsStart, i - argsStart);
                start = nameStart;
                end = i + 1;
                return true;
            }
            break;
        }
    }
    return false;
}
