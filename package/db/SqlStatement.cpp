/*
 * Helpers that turn each failing step of Qt SQL use into an EDatabaseError carrying the driver's
 * error text. A caller finds an open connection by name, then prepares a query and executes it, in
 * that order.
 */
#include "package/db/SqlStatement.h"

#include "package/db/DB.h"
#include "package/db/DataSet.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

QSqlDatabase OpenSqlConnection(const QString& connection)
{
    if (connection.isEmpty() || !QSqlDatabase::contains(connection))
        throw EDatabaseError(QStringLiteral("The connection does not exist"));
    // Passing false keeps database() from opening the connection itself, so a closed connection is
    // reported rather than reopened.
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.isOpen())
        throw EDatabaseError(QStringLiteral("The connection is not open"));
    return db;
}

void PrepareSql(QSqlQuery& query, const QString& statement)
{
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        throw EDatabaseError(DatabaseErrorText(query.driver(), query.lastError()));
}

void ExecuteSql(QSqlQuery& query)
{
    if (!query.exec())
        throw EDatabaseError(DatabaseErrorText(query.driver(), query.lastError()));
}
