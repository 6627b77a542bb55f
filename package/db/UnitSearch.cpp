/*
 * Answers the unit chooser with fresh queries rather than the shared system queries. Each call
 * opens its own data set on the resolved connection, walks it from first to last and copies the
 * columns out as strings. Find adds conditions with placeholders, so the type id and the search
 * text travel as bound values.
 */
#include "package/db/UnitSearch.h"

#include "package/db/DataSet.h"
#include "package/intf/DBIntf.h"
#include "package/registry/Sys.h"

#include <memory>

namespace {

// The operator's text as a LIKE pattern that finds it anywhere, its own
// wildcards taken as plain characters.
QString ContainsPattern(const QString& text)
{
    QString escaped = text;
    // The backslash is doubled first, because escaping it after % and _ would double the
    // backslashes those replacements add. For example, a_b becomes %a\_b%.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

std::unique_ptr<TDataSet> OpenQuery(const QString& connection, const QString& statement, const QVariantList& values)
{
    auto query = std::make_unique<TDataSet>();
    query->SetConnection(connection);
    query->SetSQL(statement, values);
    query->Open();
    return query;
}

} // namespace

TUnitSearch::TUnitSearch(QString connection)
    : m_connection(std::move(connection))
{
}

QString TUnitSearch::Connection() const
{
    // The name is resolved at each call, so an empty name follows whatever sys().SysDB() is at
    // query time.
    return m_connection.isEmpty() ? sys().SysDB()->ADOConnection() : m_connection;
}

std::vector<TUnitTypeEntry> TUnitSearch::Types() const
{
    std::vector<TUnitTypeEntry> types;
    auto query = OpenQuery(Connection(), QStringLiteral("SELECT id, chs FROM UnitType"), {});
    for (query->First(); !query->Eof(); query->Next())
        types.push_back({query->FieldValue(QStringLiteral("id")).toString(),
                         query->FieldValue(QStringLiteral("chs")).toString()});
    return types;
}

std::vector<TUnitSearchRow> TUnitSearch::Find(const QString& unitTypeId, const QString& text) const
{
    QString statement = QStringLiteral(
        "SELECT t.chs as chs_ut,t.eng as eng_ut,l.* FROM UnitType t,UnitList l WHERE t.id=l.utid");
    QVariantList values;
    if (!unitTypeId.isEmpty()) {
        statement += QStringLiteral(" AND l.utid=?");
        values << unitTypeId;
    }
    if (!text.isEmpty()) {
        // The ESCAPE clause names the backslash that ContainsPattern puts before a literal %, _ or
        // backslash.
        statement += QStringLiteral(" AND ((l.chs LIKE ? ESCAPE '\\') OR (l.eng LIKE ? ESCAPE '\\')"
                                    " OR (l.sign LIKE ? ESCAPE '\\'))");
        const QString pattern = ContainsPattern(text);
        // There is one copy of the pattern per placeholder, for chs, eng and sign in that order.
        values << pattern << pattern << pattern;
    }
    std::vector<TUnitSearchRow> rows;
    auto query = OpenQuery(Connection(), statement, values);
    auto field = [&query](const char* name) { return query->FieldValue(QString::fromLatin1(name)).toString(); };
    for (query->First(); !query->Eof(); query->Next())
        rows.push_back({field("chs_ut"), field("chs"), field("sign"), field("eng_ut"), field("id"), field("utid"),
                        field("k"), field("issys")});
    return rows;
}
