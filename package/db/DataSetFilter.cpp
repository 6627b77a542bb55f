/*
 * Turns a filter text into conditions joined by AND, resolves each condition's field name to an
 * index, and tests rows against them. Parse runs first, then Bind against the data set's fields,
 * before Passes gives meaningful results; SameValue decides each comparison.
 */
#include "package/db/DataSetFilter.h"

#include "package/db/DataSet.h"
#include "package/files/SysFunction.h"

#include <QRegularExpression>

#include <vector>

bool TDataSetFilter::SameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const bool aText = a.typeId() == QMetaType::QString;
    const bool bText = b.typeId() == QMetaType::QString;
    if (aText || bText) {
        if (!aText || !bText) {
            bool ok = false;
            // A text against a number compares by reading the trimmed text as a number: ' 1.50'
            // equals 1.5, while 'abc' never equals any number.
            const double n = (aText ? a : b).toString().trimmed().toDouble(&ok);
            return ok && n == (aText ? b : a).toDouble();
        }
        return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
    }
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    // Remaining kinds compare as doubles, so integer 1 equals real 1.0.
    return a.toDouble() == b.toDouble();
}

TDataSetFilter TDataSetFilter::Parse(const QString& expression)
{
    // name (= | <>) ('text' | number); names may be [bracketed].
    static const QRegularExpression condition(QStringLiteral(
        R"(^\s*(\[[^\]]+\]|[A-Za-z_][A-Za-z0-9_]*)\s*(=|<>)\s*('(?:[^']|'')*'|[-+]?[0-9]+(?:\.[0-9]+)?)\s*)"));
    static const QRegularExpression conjunction(QStringLiteral(R"(^(?i:AND)\s)"));
    const auto invalid = [&expression] {
        return EDatabaseError(Format(QStringLiteral("Invalid filter: %s"), {expression}));
    };
    TDataSetFilter result;
    result.m_text = expression;
    QString rest = expression.trimmed();
    // Each pass consumes one condition and the AND after it; an empty or blank expression yields
    // no conditions, so every row passes.
    while (!rest.isEmpty()) {
        const QRegularExpressionMatch m = condition.match(rest);
        if (!m.hasMatch())
            throw invalid();
        TCondition c;
        c.name = m.captured(1);
        if (c.name.startsWith(u'['))
            c.name = c.name.mid(1, c.name.size() - 2);
        c.equal = m.captured(2) == QLatin1String("=");
        const QString literal = m.captured(3);
        // Outer quotes go and doubled quotes halve: 'it''s' becomes it's; an unquoted literal is
        // kept as a double.
        if (literal.startsWith(u'\''))
            c.literal = literal.mid(1, literal.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        else
            c.literal = literal.toDouble();
        result.m_conditions.append(c);
        rest = rest.mid(m.capturedLength());
        if (rest.isEmpty())
            break;
        // Conditions must be joined by AND followed by whitespace; anything else, such as OR, or a
        // trailing AND, is refused.
        const QRegularExpressionMatch and_ = conjunction.match(rest);
        if (!and_.hasMatch())
            throw invalid();
        rest = rest.mid(and_.capturedLength()).trimmed();
        if (rest.isEmpty())
            throw invalid();
    }
    return result;
}

void TDataSetFilter::Bind(const std::function<int(const QString&)>& fieldIndex)
{
    // Indices are collected first so that a missing field throws before any condition changes.
    std::vector<int> fields;
    for (const TCondition& c : m_conditions) {
        fields.push_back(fieldIndex(c.name));
        if (fields.back() < 0)
            throw EDatabaseError(Format(QStringLiteral("Field '%s' not found"), {c.name}));
    }
    for (int i = 0; i < m_conditions.size(); ++i)
        m_conditions[i].field = fields[size_t(i)];
}

bool TDataSetFilter::Passes(std::span<const QVariant> row) const
{
    static const QVariant null;
    for (const TCondition& c : m_conditions) {
        // An unbound field or a row too short reads as null.
        const QVariant& value = c.field >= 0 && size_t(c.field) < row.size() ? row[size_t(c.field)] : null;
        if (SameValue(value, c.literal) != c.equal)
            return false;
    }
    return true;
}
