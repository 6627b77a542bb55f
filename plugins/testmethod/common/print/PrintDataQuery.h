#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

class IDB;
class TDataSet;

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

// Opens the query on db with the statement; false, the data set left
// closed and empty, when it cannot be opened.
bool OpenReportQuery(IDB* db, TDataSet& query, const QString& key, const TReportFilter& filter);

// Reads the stored groups the filter lets through into rows, one row at a
// time, as the report query's window lists them; false, rows left empty,
// when the statement cannot be run or reading fails.
bool ReadReportQuery(IDB* db, const QString& key, const TReportFilter& filter, TReportQueryRows& rows);

// Removes the stored group (key, code): its data, param and info rows from
// the data database (report), then its info row from the index database,
// one transaction per database, so each loses all of it or nothing. Raises
// EDatabaseError naming the part that failed: the data database (nothing
// deleted), or the index database after the data database lost the group.
void DeleteStoredGroup(IDB* report, IDB* index, const QString& key, const QString& code);

} // namespace TestMethod
