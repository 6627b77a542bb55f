/*
 * Splits a select statement into SQLite tokens and decides whether it reads exactly one table, row
 * for row. Tokenize drops white space and comments, ReadList and ReadItem sort the select list
 * into star, column and computed items, and RestIsPlain checks what follows the table. Parse links
 * these, requires every qualifier to name the alias or the table, and keeps the list, from clause
 * and rest as written so that WithRowId and RowById can rebuild statements from the original text.
 */
#include "package/db/PlainSelect.h"

#include <QSet>

namespace {

// Word is an unquoted identifier or keyword, Name a quoted identifier, Param a placeholder;
// anything left over is a Symbol.
enum class TKind { Word, Name, String, Number, Param, Symbol };

struct TToken
{
    TKind kind;
    // Offsets into the statement, end exclusive, so statement.mid(begin, end - begin) gives the
    // token exactly as written.
    int begin;
    int end;
    QString text; // as written
};

bool IsWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool IsWordPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The end of a quoted token that starts at i with `open`; a doubled closing
// quote stands for itself. -1 when the quote is never closed.
int QuotedEnd(const QString& s, int i, QChar close)
{
    // Tracing 'a''b' from i = 0: the quote at 2 is followed by another, so j skips to 4; the quote
    // at 5 closes and 6 is returned.
    for (int j = i + 1; j < s.size(); ++j) {
        if (s[j] != close)
            continue;
        // Inside brackets a doubled ']' is not an escape: the first ']' always closes the name.
        if (close != u']' && j + 1 < s.size() && s[j + 1] == close) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return -1;
}

// SQLite's tokens, comments and white space dropped. False for a literal,
// quoted name or comment that is never closed.
bool Tokenize(const QString& s, QList<TToken>& tokens)
{
    // These two-character operators become one token; every other symbol is a single character.
    static const QStringList pairs = {"<>", "<=", ">=", "!=", "==", "||", "<<", ">>"};
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const QChar c = s[i];
        int end = i + 1;
        TKind kind = TKind::Symbol;
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // A line comment with no newline after it runs to the end of the statement, which is not
        // an error, unlike an unclosed block comment.
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            const int eol = int(s.indexOf(u'\n', i));
            i = eol < 0 ? n : eol + 1;
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const int close = int(s.indexOf(QLatin1String("*/"), i + 2));
            if (close < 0)
                return false;
            i = close + 2;
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'[' || c == u'`') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            end = QuotedEnd(s, i, close);
            if (end < 0)
                return false;
            kind = c == u'\'' ? TKind::String : TKind::Name;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            kind = TKind::Number;
            while (end < n && (IsWordPart(s[end]) || s[end] == u'.'
                               || ((s[end] == u'+' || s[end] == u'-') && (s[end - 1] == u'e' || s[end - 1] == u'E'))))
                ++end;
        } else if (IsWordStart(c)) {
            kind = TKind::Word;
            while (end < n && IsWordPart(s[end]))
                ++end;
        } else if (c == u'?' || c == u':' || c == u'@' || c == u'$') {
            kind = TKind::Param;
            while (end < n && IsWordPart(s[end]))
                ++end;
        } else if (i + 1 < n && pairs.contains(s.mid(i, 2))) {
            end = i + 2;
        }
        tokens.append({kind, i, end, s.mid(i, end - i)});
        i = end;
    }
    return true;
}

bool IsWord(const TToken& t, const char* word)
{
    return t.kind == TKind::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool IsSymbol(const TToken& t, const char* symbol)
{
    return t.kind == TKind::Symbol && t.text == QLatin1String(symbol);
}

bool IsIdentifier(const TToken& t)
{
    return t.kind == TKind::Word || t.kind == TKind::Name;
}

QString Unquote(const TToken& t)
{
    if (t.kind != TKind::Name)
        return t.text;
    const QString inner = t.text.mid(1, t.text.size() - 2);
    if (t.text.startsWith(u'['))
        return inner;
    const QString quote(t.text[0]);
    return QString(inner).replace(quote + quote, quote);
}

// Words after the table that start a clause, so are never its alias.
bool IsClauseWord(const TToken& t)
{
    static const QSet<QString> words = {"where", "order", "limit", "group", "having", "window", "join",
                                        "inner", "left", "right", "full", "cross", "natural", "outer",
                                        "on", "using", "union", "intersect", "except", "indexed", "not"};
    return t.kind == TKind::Word && words.contains(t.text.toLower());
}

struct TListItem
{
    TPlainSelect::TItem item;
    QString qualifier; // unquoted; empty when the item names none
};

// star | qualifier.* | column | qualifier.column, then an optional [as] alias;
// anything else is computed.
TListItem ReadItem(const QList<TToken>& t)
{
    TListItem result;
    int i = 0;
    // An optional qualifier: the identifier before a dot, for example t in t.a or t.*.
    if (t.size() >= 2 && IsIdentifier(t[0]) && IsSymbol(t[1], ".")) {
        result.qualifier = Unquote(t[0]);
        i = 2;
    }
    if (i < t.size() && IsSymbol(t[i], "*")) {
        // A star with tokens after it leaves the item Computed.
        if (i + 1 == t.size())
            result.item.kind = TPlainSelect::TItem::Star;
        return result;
    }
    if (i >= t.size() || !IsIdentifier(t[i]))
        return result;
    const QString column = Unquote(t[i++]);
    if (i < t.size() && IsWord(t[i], "as"))
        ++i;
    // An alias must be the single last token, either an identifier or a string literal; "a b c"
    // makes the item Computed.
    const bool alias = i + 1 == t.size() && (IsIdentifier(t[i]) || t[i].kind == TKind::String);
    if (i == t.size() || alias) {
        result.item.kind = TPlainSelect::TItem::Column;
        result.item.column = column;
    }
    return result;
}

// The items of the select list, split at its commas; false when the list
// holds a parenthesis or starts with distinct.
bool ReadList(QList<TToken> list, QList<TListItem>& items)
{
    // A leading all changes nothing and is skipped; distinct rejects the whole statement, since it
    // may merge rows.
    if (!list.isEmpty() && IsWord(list.first(), "all"))
        list.removeFirst();
    if (list.isEmpty() || IsWord(list.first(), "distinct"))
        return false;
    QList<TToken> current;
    // The loop runs one step past the end so that the last item is flushed; an empty item from
    // ",," or a trailing comma rejects the list.
    for (int i = 0; i <= list.size(); ++i) {
        if (i == list.size() || IsSymbol(list[i], ",")) {
            if (current.isEmpty())
                return false;
            items.append(ReadItem(current));
            current.clear();
            continue;
        }
        // Any parenthesis rejects the list, so a function call, which may aggregate rows, is never
        // taken for a column.
        if (IsSymbol(list[i], "(") || IsSymbol(list[i], ")"))
            return false;
        current.append(list[i]);
    }
    return true;
}

// What follows the table: nothing, or where / order by / limit clauses with
// no grouping, compound select or second statement outside parentheses.
bool RestIsPlain(const QList<TToken>& t, int from)
{
    if (from == t.size())
        return true;
    // The first token after the table must start where, order or limit, or be a single closing
    // semicolon; a comma (a second table) or join fails here.
    if (!IsWord(t[from], "where") && !IsWord(t[from], "order") && !IsWord(t[from], "limit")
        && !(IsSymbol(t[from], ";") && from + 1 == t.size()))
        return false;
    // Depth counts parentheses, so group, union or ";" inside a sub-select of the where clause are
    // allowed, while the same words at depth 0 reject.
    int depth = 0;
    for (int i = from; i < t.size(); ++i) {
        if (IsSymbol(t[i], "("))
            ++depth;
        else if (IsSymbol(t[i], ")") && --depth < 0)
            return false;
        else if (depth == 0 && IsSymbol(t[i], ";") && i + 1 < t.size())
            return false;
        else if (depth == 0
                 && (IsWord(t[i], "group") || IsWord(t[i], "having") || IsWord(t[i], "window")
                     || IsWord(t[i], "union") || IsWord(t[i], "intersect") || IsWord(t[i], "except")))
            return false;
    }
    // An unclosed parenthesis also makes the rest not plain.
    return depth == 0;
}

} // namespace

bool TPlainSelect::Parse(const QString& statement, TPlainSelect& out)
{
    QList<TToken> t;
    if (!Tokenize(statement, t) || t.isEmpty() || !IsWord(t[0], "select"))
        return false;
    int from = 1;
    // The select list can hold no parenthesis, so the first from token is the statement's own; a
    // from inside a literal is a String token and never matches.
    while (from < t.size() && !IsWord(t[from], "from"))
        ++from;
    // from == 1 means an empty select list; the table must be a single identifier.
    if (from + 1 >= t.size() || from == 1 || !IsIdentifier(t[from + 1]))
        return false;
    QList<TListItem> items;
    if (!ReadList(t.mid(1, from - 1), items))
        return false;

    const TToken& table = t[from + 1];
    int next = from + 2;
    // schema.table is rejected, since the table name alone would not identify it.
    if (next < t.size() && IsSymbol(t[next], "."))
        return false; // a table of another schema
    const TToken* alias = nullptr;
    // A bare identifier after the table counts as an alias only when it is not a clause word, so
    // "from t where ..." has no alias.
    if (next + 1 < t.size() && IsWord(t[next], "as") && IsIdentifier(t[next + 1])) {
        alias = &t[next + 1];
        next += 2;
    } else if (next < t.size() && IsIdentifier(t[next]) && !IsClauseWord(t[next])) {
        alias = &t[next++];
    }
    if (!RestIsPlain(t, next))
        return false;

    const QString tableName = Unquote(table);
    const QString aliasName = alias ? Unquote(*alias) : QString();
    out.m_items.clear();
    for (const TListItem& item : items) {
        const QString& q = item.qualifier;
        // With "from tbl as t", the item t.a passes and tbl.a rejects; without an alias, the
        // qualifier must match the table name, ignoring case.
        if (!q.isEmpty() && q.compare(alias ? aliasName : tableName, Qt::CaseInsensitive) != 0)
            return false;
        out.m_items.append(item.item);
    }
    out.m_table = tableName;
    // The kept list starts after a leading all and ends at the token before from, so white space
    // and comments around it are left out.
    const int listBegin = IsWord(t[1], "all") ? t[2].begin : t[1].begin;
    out.m_list = statement.mid(listBegin, t[from - 1].end - listBegin);
    const int fromEnd = alias ? alias->end : table.end;
    out.m_from = statement.mid(table.begin, fromEnd - table.begin);
    // Kept as written, quotes included, because it is pasted back into SQL to qualify rowid.
    out.m_qualifier = alias ? alias->text : table.text;
    // The rest starts right after the table or alias and keeps its leading white space, so
    // WithRowId can append it unchanged.
    out.m_rest = statement.mid(fromEnd);
    return true;
}

QString TPlainSelect::WithRowId(const QString& rowIdName) const
{
    // Appended, not prepended, so that "order by 2" still means the list's second item.
    return QStringLiteral("SELECT ") + m_list + QStringLiteral(", ") + m_qualifier + QStringLiteral(".rowid AS ")
        + rowIdName + QStringLiteral(" FROM ") + m_from + m_rest;
}

QString TPlainSelect::RowById() const
{
    // The where, order and limit clauses are dropped here: the row is found by rowid alone, even
    // if it no longer matches the original filter.
    return QStringLiteral("SELECT ") + m_list + QStringLiteral(" FROM ") + m_from + QStringLiteral(" WHERE ")
        + m_qualifier + QStringLiteral(".rowid=?");
}
