#include "plugins/testmethod/common/print/PrintDataQuery.h"

#include "plugins/testmethod/common/print/ReportQueryRows.h"

#include "plugins/testmethod/common/storage/TestStorage.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/db/DataSet.h"
#include "package/intf/DBIntf.h"
#include "package/registry/SysException.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace TestMethod {

namespace {

QString Day(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

TBoundStatement ReportQueryStatement(const QString& key, const TReportFilter& filter)
{
    TBoundStatement s{QStringLiteral("SELECT * FROM info WHERE \"key\"=?"), {key}};
    if (!filter.GroupFrom.isEmpty()) {
        s.Sql += QStringLiteral(" AND zh >= ?");
        s.Values << filter.GroupFrom;
    }
    if (!filter.GroupTo.isEmpty()) {
        s.Sql += QStringLiteral(" AND zh <= ?");
        s.Values << filter.GroupTo;
    }
    // syrq holds "yyyy-MM-ddTHH:mm:ss": a day compares as its text prefix.
    if (filter.From.isValid()) {
        s.Sql += QStringLiteral(" AND syrq >= ?");
        s.Values << Day(filter.From);
    }
    if (filter.To.isValid()) {
        s.Sql += QStringLiteral(" AND syrq < ?");
        s.Values << Day(filter.To.addDays(1));
    }
    s.Sql += QStringLiteral(" ORDER BY syrq DESC");
    return s;
}

bool OpenReportQuery(IDB* db, TDataSet& query, const QString& key, const TReportFilter& filter)
{
    const TBoundStatement s = ReportQueryStatement(key, filter);
    query.Close();
    query.SetSQL(s.Sql, s.Values);
    if (db && db->OpenSQL(&query))
        return true;
    query.Close();
    return false;
}

bool ReadReportQuery(IDB* db, const QString& key, const TReportFilter& filter, TReportQueryRows& rows)
{
    rows.Clear();
    const QString connection = db ? db->ADOConnection() : QString();
    if (connection.isEmpty() || !QSqlDatabase::contains(connection))
        return false;
    const QSqlDatabase database = QSqlDatabase::database(connection, false);
    if (!database.isOpen())
        return false;
    // Forward only: a scrolling query would keep a copy of every row it read.
    QSqlQuery query(database);
    query.setForwardOnly(true);
    const TBoundStatement s = ReportQueryStatement(key, filter);
    if (!query.prepare(s.Sql))
        return false;
    for (int i = 0; i < s.Values.size(); ++i)
        query.bindValue(i, s.Values[i]);
    return query.exec() && rows.Load(query);
}

void DeleteStoredGroup(IDB* report, IDB* index, const QString& key, const QString& code)
{
    const QVariantList group{key, code};
    // Index and data agreeing before, they agree again once both deletes went in.
    const QString stamp = TTestStorage::MirrorStamp(report);
    const bool agreed = !stamp.isEmpty() && stamp == TTestStorage::MirrorStamp(index);
    try {
        TStorageTransaction transaction(report);
        for (const char* table : {"data", "param", "info"})
            report->ExecSQL(QStringLiteral("DELETE FROM %1 WHERE \"key\"=? AND bm=?").arg(QLatin1String(table)), group);
        transaction.Commit();
    } catch (const std::exception& error) {
        throw EDatabaseError(Utf8("删除试验组 %1 失败, 数据库(data)未改变: ").arg(code) + ExceptionMessage(error));
    }
    try {
        TStorageTransaction transaction(index);
        index->ExecSQL(QStringLiteral("DELETE FROM info WHERE \"key\"=? AND bm=?"), group);
        transaction.Commit();
    } catch (const std::exception& error) {
        throw EDatabaseError(Utf8("试验组 %1 已从数据库(data)删除, 但从索引库(index)删除失败: ").arg(code)
                             + ExceptionMessage(error));
    }
    if (!agreed)
        return;
    try {
        // The data database first: stopped in between, the stamps differ and
        // the next opening compares the files row by row.
        const QString next = TTestStorage::NewMirrorStamp();
        TTestStorage::SetMirrorStamp(report, next);
        TTestStorage::SetMirrorStamp(index, next);
    } catch (const std::exception&) {
        // The stamps stay different: the next opening compares the rows.
    }
}

} // namespace TestMethod
