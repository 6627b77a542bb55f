/*
 * Implements the formula functions and their lookup. TFuncList finds an item by name without
 * regard to case and passes it the raw argument text together with a TExpEvaluator that it creates
 * on first use. Each item splits its arguments with SplitArgs, computes the parts through Compute,
 * and answers the value as number text so the calling evaluator can put it back into its formula.
 */
#include "package/formula/FuncList.h"

#include "package/formula/ExpEvaluator.h"

#include <algorithm>
#include <cmath>

namespace {
double Compute(TExpEvaluator& evaluator, const QString& text)
{
    // Each call replaces the evaluator's source and parameter list. Because TFuncList keeps an
    // evaluator of its own, the formula whose calls are being replaced stays untouched.
    evaluator.SetSrcExpression(text.trimmed());
    return evaluator.Calculate();
}

bool IsRelation(QChar c)
{
    return c == QLatin1Char('<') || c == QLatin1Char('=') || c == QLatin1Char('>');
}

// The condition of IfThen: "a <op> b" with one of < <= <> = > >=, or a value that holds when not 0.
bool Holds(TExpEvaluator& evaluator, const QString& condition)
{
    int at = -1;
    // The first <, = or > marks the relation: in "1+1 >= 2" op becomes ">=", the left side is "1+1
    // " and the right side is " 2".
    for (int i = 0; i < condition.size() && at < 0; ++i) {
        if (IsRelation(condition.at(i)))
            at = i;
    }
    if (at < 0)
        return Compute(evaluator, condition) != 0;
    QString op(condition.at(at));
    // A second sign joins the operator only when some text follows it; otherwise it stays on the
    // right side, where Compute refuses it.
    if (at + 2 < condition.size() && IsRelation(condition.at(at + 1)))
        op += condition.at(at + 1);
    // Both sides rounded to single precision, so that values computed along
    // different roads compare equal when they agree to about 7 digits.
    const float left = float(Compute(evaluator, condition.left(at)));
    const float right = float(Compute(evaluator, condition.mid(at + op.size())));
    if (op == QLatin1String("<"))
        return left < right;
    if (op == QLatin1String("<="))
        return left <= right;
    if (op == QLatin1String("<>"))
        return left != right;
    if (op == QLatin1String("="))
        return left == right;
    if (op == QLatin1String(">"))
        return left > right;
    if (op == QLatin1String(">="))
        return left >= right;
    return false; // "=<", "=>", "><", "==" and the like never hold
}
} // namespace

std::vector<QString> SplitArgs(const QString& args, int maxParts)
{
    std::vector<QString> parts;
    int depth = 0;
    int start = 0;
    // Splitting stops once maxParts - 1 parts are taken: SplitArgs("a,(b,c),d,e", 3) gives "a",
    // "(b,c)" and "d,e". There is always at least one part.
    for (int i = 0; i < args.size() && int(parts.size()) + 1 < maxParts; ++i) {
        const QChar c = args.at(i);
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            parts.push_back(args.mid(start, i - start).trimmed());
            start = i + 1;
        }
    }
    parts.push_back(args.mid(start).trimmed());
    return parts;
}

TFuncItem::TFuncItem(const QString& className)
    : m_className(className.chopped(std::min<qsizetype>(4, className.size())))
{
}

QString TAddItem::GetValue(TExpEvaluator& evaluator, const QString& args)
{
    const std::vector<QString> parts = SplitArgs(args, 2);
    // Without a comma at the outer level there is one part and the call raises. In "1,2,3" the
    // second part is "2,3", which Compute refuses.
    if (parts.size() < 2)
        throw EExpressionError(QStringLiteral("Function Error At Add"));
    const double a = Compute(evaluator, parts[0]);
    const double b = Compute(evaluator, parts[1]);
    const double sum = a + b;
    // A sum of two finite values can still reach infinity, for example 1e308 + 1e308.
    if (!std::isfinite(sum))
        throw EOverflow(QStringLiteral("Floating point overflow"));
    return ExpFloatToStr(sum);
}

QString TSinItem::GetValue(TExpEvaluator& evaluator, const QString& args)
{
    // The whole argument text is one formula, so "Sin(1,2)" raises in Compute.
    return ExpFloatToStr(std::sin(Compute(evaluator, args)));
}

QString TIfThenItem::GetValue(TExpEvaluator& evaluator, const QString& args)
{
    const std::vector<QString> parts = SplitArgs(args, 3);
    if (parts.size() < 3)
        throw EExpressionError(QStringLiteral("Function Error At IfThen"));
    // Only the chosen part is computed.
    const QString& chosen = Holds(evaluator, parts[0]) ? parts[1] : parts[2];
    return ExpFloatToStr(Compute(evaluator, chosen));
}

TFuncList::TFuncList()
{
    // Called in the constructor, this dispatch reaches TFuncList's own CreateFunc, never an
    // override.
    CreateFunc();
}

TFuncList::~TFuncList() = default;

void TFuncList::CreateFunc()
{
    // Clearing first lets a repeated call refill the list without duplicate names.
    m_items.Clear();
    m_items.Add(QStringLiteral("Add"), std::make_unique<TAddItem>());
    m_items.Add(QStringLiteral("Sin"), std::make_unique<TSinItem>());
    m_items.Add(QStringLiteral("IfThen"), std::make_unique<TIfThenItem>());
}

void TFuncList::GetFuncList(QStringList&) const
{
}

bool TFuncList::GetValue(const QString& name, const QString& args, QString& result)
{
    TFuncItem* item = m_items.Find(name);
    if (!item)
        return false;
    // The evaluator is made only when a known function is first called; each function call after
    // that reuses it.
    if (!m_evaluator)
        m_evaluator = std::make_unique<TExpEvaluator>();
    result = item->GetValue(*m_evaluator, args);
    return true;
}

