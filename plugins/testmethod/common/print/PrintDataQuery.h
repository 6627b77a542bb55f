#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

class IDB;

namespace TestMethod {

class TReportQueryRows;

// The filter of the report query: group numbers from .. to, compared as
// texts (empty: no bound), and days of the test from .. to, the end day
// included whole (invalid: no bound).
struct TReportFilter
{
    QString GroupFrom;
    QString GroupTo;
    QDate From;
    QDate To;
};

// A statement with its values, bound in order.
struct TBoundStatement
{
    QString Sql;
    QVariantList Values;
};

// The stored groups of the test (table info) passing the filter, newest
// first. Every value, the test key included, is a bound parameter.
TBoundStatement ReportQueryStatement(const QString& key, const TReportFilter& filter);

// Reads the stored groups the filter lets through into rows, one row at a
// time, as the report query's window lists them; false, rows left empty,
// when the statement cannot be run or reading fails.
bool ReadReportQuery(IDB* db, const QString& key, const TReportFilter& filter, TReportQueryRows& rows);

// Removes the stored groups (key, each code) in their order: each one's
// data, param and info rows from the data database (report), and its info
// row from the index database. One transaction per database holds them
// all, the data database committing first; each group's rows go in a
// savepoint of their own. A group that cannot be deleted stops the work:
// the groups before it go, it and those after it stay. Raises
// EDatabaseError naming the group and the part that failed: the data
// database, which kept the group whole; the index database, after the data
// database lost the group (the next opening removes its index row); or a
// commit, which names the groups it held. Whenever the index may lag
// behind, the two files' mirror stamps differ. Returns normally when every
// group went from both.
void DeleteStoredGroups(IDB* report, IDB* index, const QString& key, const QStringList& codes);

} // namespace TestMethod
