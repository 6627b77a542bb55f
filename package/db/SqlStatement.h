#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QString>

class QSqlDatabase;
class QSqlQuery;

// Statements run on a Qt SQL connection by name. Each raises EDatabaseError
// with the driver's text (DatabaseErrorText) when it fails.

// The open connection of that name; raises when there is none or it is closed.
QUENDA_EXPORT QSqlDatabase OpenSqlConnection(const QString& connection);
// Prepares the statement, forward only.
QUENDA_EXPORT void PrepareSql(QSqlQuery& query, const QString& statement);
// Runs the prepared statement with the values bound to it.
QUENDA_EXPORT void ExecuteSql(QSqlQuery& query);
