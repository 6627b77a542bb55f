#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QList>
#include <QString>

// A select statement over one plain table, split into the parts that writing
// rows back needs:
//
//   select <list> from <table> [[as] <alias>] [where ...] [order by ...] [limit ...]
//
// The statement is read as SQL tokens, so quoted texts, quoted names and
// comments never decide its form ('C30(1)' or 'group' inside a literal is
// just a literal). Anything else is not plain and its rows cannot be written
// back: a second table (join, comma list, sub-select in from), grouping,
// distinct, a compound select, a second statement, or a function call or
// parenthesis in the select list (it may aggregate many rows into one).
// Sub-selects inside the where clause are allowed: each row is still one
// row of the table.
class QUENDA_EXPORT TPlainSelect
{
public:
    // One item of the select list.
    struct TItem
    {
        enum Kind { Star, Column, Computed };
        Kind kind = Computed;
        QString column; // Column: the table's column, unquoted
    };

    // False when the statement is not a plain select.
    static bool Parse(const QString& statement, TPlainSelect& out);

    // The table, unquoted.
    const QString& Table() const { return m_table; }
    const QList<TItem>& Items() const { return m_items; }
    // The statement with the row's rowid appended to the select list under the name given.
    QString WithRowId(const QString& rowIdName) const;
    // The select list over the one row with the rowid bound to the only "?".
    QString RowById() const;

private:
    QString m_list;      // the select list as written
    QString m_from;      // table and alias as written
    QString m_qualifier; // what qualifies the rowid: the alias, else the table as written
    QString m_rest;      // everything after the from clause, as written
    QString m_table;
    QList<TItem> m_items;
};
