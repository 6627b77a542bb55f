#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <span>

// The filter of a data set: conditions joined by AND, each a field, "=" or
// "<>", and a quoted text ('it''s') or a number: "utid='FORCE' AND k<>1".
// Field names may be [bracketed].
class QUENDA_EXPORT TDataSetFilter
{
public:
    // Raises EDatabaseError for anything else.
    static TDataSetFilter Parse(const QString& expression);

    const QString& Text() const { return m_text; }
    // Finds each condition's field by name; raises EDatabaseError for a field
    // that is not there and then stays as it was.
    void Bind(const std::function<int(const QString&)>& fieldIndex);
    // Whether the row (one value per field; bound fields) passes every condition.
    bool Passes(std::span<const QVariant> row) const;

    // Texts compare without regard to case, as the database compares key
    // texts; numbers by value; a text against a number equals when it reads
    // as that number; null equals only null.
    static bool SameValue(const QVariant& a, const QVariant& b);

private:
    struct TCondition
    {
        int field = -1;
        QString name;
        bool equal = true;
        QVariant literal;
    };

    QString m_text;
    QList<TCondition> m_conditions;
};
