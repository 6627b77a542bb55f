#include "plugins/testmethod/common/print/PrintDataQuery.h"

#include "plugins/testmethod/common/print/ReportQueryRows.h"

#include "plugins/testmethod/common/storage/TestStorage.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/db/DB.h"
#include "package/db/DataSet.h"
#include "package/db/SqlStatement.h"
#include "package/intf/DBIntf.h"
#include "package/registry/SysException.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <array>
#include <optional>

namespace TestMethod {

namespace {

QString Day(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The open Qt connection of db; a closed one when it has none.
QSqlDatabase Connection(IDB* db)
{
    const QString name = db ? db->ADOConnection() : QString();
    if (name.isEmpty() || !QSqlDatabase::contains(name))
        return {};
    return QSqlDatabase::database(name, false);
}

// A statement prepared once on a database's connection and run again and
// again, its values bound in order. Raises EDatabaseError naming the file
// and the cause.
class TPrepared
{
public:
    TPrepared(IDB* db, const QString& sql)
        : m_query(OpenSqlConnection(db ? db->ADOConnection() : QString()))
    {
        PrepareSql(m_query, sql);
    }
    void Run(const QVariantList& values = {})
    {
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values[i]);
        ExecuteSql(m_query);
    }

private:
    QSqlQuery m_query;
};

// Groups named in a message: the one code, or the first and how many.
QString Named(const QStringList& codes)
{
    return codes.size() == 1 ? codes.first() : Utf8("%1 等 %2 组").arg(codes.first(), QString::number(codes.size()));
}

// The groups kept whole: nothing of them left the data database.
EDatabaseError DataKept(const QString& groups, const std::exception& error)
{
    return EDatabaseError(Utf8("删除试验组 %1 失败, 数据库(data)未改变: ").arg(groups) + ExceptionMessage(error));
}

// The groups gone from the data database whose index rows stay (until the next opening).
EDatabaseError IndexKept(const QString& groups, const std::exception& error)
{
    return EDatabaseError(Utf8("试验组 %1 已从数据库(data)删除, 但从索引库(index)删除失败: ").arg(groups)
                          + ExceptionMessage(error));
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

bool ReadReportQuery(IDB* db, const QString& key, const TReportFilter& filter, TReportQueryRows& rows)
{
    rows.Clear();
    const QSqlDatabase database = Connection(db);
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

void DeleteStoredGroups(IDB* report, IDB* index, const QString& key, const QStringList& codes)
{
    if (codes.isEmpty())
        return;
    // The stamps are written within the transactions: stopped between the
    // two commits, the data database has its new stamp and the index its
    // old one, and the next opening compares the rows.
    std::optional<TTestTransaction> transaction;
    qsizetype gone = 0;                    // groups whose rows left the data database in the transaction
    std::optional<EDatabaseError> failure; // what stopped the work
    try {
        transaction.emplace(index, report);
        // Each statement is prepared once for all the groups.
        const QString group = QStringLiteral("DELETE FROM %1 WHERE \"key\"=? AND bm=?");
        std::array rows{TPrepared(report, group.arg(QLatin1String("data"))),
                        TPrepared(report, group.arg(QLatin1String("param"))),
                        TPrepared(report, group.arg(QLatin1String("info")))};
        TPrepared begin(report, QStringLiteral("SAVEPOINT stored_group"));
        TPrepared keep(report, QStringLiteral("RELEASE stored_group"));
        TPrepared undo(report, QStringLiteral("ROLLBACK TO stored_group"));
        TPrepared mirror(index, group.arg(QLatin1String("info")));
        for (const QString& code : codes) {
            const QVariantList values{key, code};
            try {
                begin.Run();
                for (TPrepared& statement : rows)
                    statement.Run(values);
                keep.Run();
            } catch (const std::exception& error) {
                try {
                    undo.Run();
                    keep.Run();
                } catch (const std::exception&) {
                    // SQLite ended the transaction itself: its commit fails and says so.
                }
                failure = DataKept(code, error);
                break;
            }
            ++gone;
            try {
                // One statement: it deletes its row or nothing.
                mirror.Run(values);
            } catch (const std::exception& error) {
                failure = IndexKept(code, error);
                transaction->MarkApart();
                break;
            }
        }
    } catch (const std::exception& error) {
        // The transactions or the statements could not be had; nothing is committed.
        throw DataKept(Named(codes), error);
    }
    if (gone == 0)
        throw *failure; // nothing to commit
    try {
        transaction->Commit();
    } catch (const std::exception& error) {
        const QString held = Named(codes.first(gone));
        EDatabaseError commit = transaction->DataCommitted() ? IndexKept(held, error) : DataKept(held, error);
        if (failure)
            commit = EDatabaseError(commit.Message() + QLatin1Char('\n') + failure->Message());
        throw commit;
    }
    if (failure)
        throw *failure;
}

} // namespace TestMethod
