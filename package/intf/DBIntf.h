#pragma once

#include "package/intf/Intf.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

class TDataSet;

// One database connection.
class QUENDA_EXPORT IDB : public virtual IInterface
{
public:
    static constexpr const char* IID = "{63A71685-7AAA-4D9A-8E33-E8445F0A75CB}";
    // (Re)connects with this connection string.
    virtual bool Connect(const QString& connectionString) = 0;
    virtual void DisConnect() = 0;
    // Starts a transaction, nested in an open one; returns the nesting level (1 for the outermost).
    virtual int BeginTrans() = 0;
    // Commits or rolls back the innermost transaction; raises when none is open.
    virtual void CommitTrans() = 0;
    virtual void RollbackTrans() = 0;
    // The name of the underlying Qt SQL connection (handed to report jobs).
    virtual QString ADOConnection() const = 0;
    // Binds the data set to the connection and opens it.
    virtual bool OpenSQL(TDataSet* dataSet) = 0;
    // Executes a statement with its values bound in order; returns the rows affected.
    virtual int ExecSQL(const QString& statement, const QVariantList& values = {}) = 0;
    // Binds the query to the connection and executes it.
    virtual int ExecSQLRef(TDataSet* query) = 0;
    // First field of the first row; false when there is no row (value then unchanged).
    virtual bool GetValue(const QString& statement, QVariant& value, const QVariantList& values = {}) = 0;
};
