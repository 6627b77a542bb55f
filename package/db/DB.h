#pragma once

#include "package/model/KeyDisplayValue.h"
#include "package/intf/DBIntf.h"

#include <QStringList>

// The connection string of every database file of the system, with the file
// put in: "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>;User ID=Admin;
// Jet OLEDB:Database Password=<password>;". The files are SQLite databases,
// which have no password: the password part is kept for the form's sake and
// comes from the setting OSTRANA_DB_PASSWORD (environment), default "qowtmen".
// A file name with ";" or a double quote is put in double quotes.
QUENDA_EXPORT QString GetAccessStrConn(const QString& fileName);

// The file named by "Data Source" in a connection string; empty when there is none.
QUENDA_EXPORT QString DataSourceOf(const QString& connectionString);

// What keeps the database file of the open connection from being used as it
// is; empty when it reads cleanly. The file's own check (SQLite's
// quick_check) finds damaged pages and records; an empty file (0 bytes) and
// a missing table of the list are problems too. Reads only: a damaged file
// is never written by the check.
QUENDA_EXPORT QString DatabaseProblem(const QString& connectionName, const QStringList& tables = {});

// One database connection: a Qt SQL connection of its own, under a name no
// other TDB uses. Connect opens an existing SQLite file for reading and
// writing and never creates one. Transactions nest: the inner levels are
// savepoints of the outermost one.
class QUENDA_EXPORT TDB : public TKeyDisplayValue, public virtual IDB
{
public:
    TDB();
    ~TDB() override;

    bool Connect(const QString& connectionString) override;
    void DisConnect() override;
    int BeginTrans() override;
    void CommitTrans() override;
    void RollbackTrans() override;
    QString ADOConnection() const override { return m_name; }
    bool OpenSQL(TDataSet* dataSet) override;
    int ExecSQL(const QString& statement, const QVariantList& values = {}) override;
    int ExecSQLRef(TDataSet* query) override;
    bool GetValue(const QString& statement, QVariant& value, const QVariantList& values = {}) override;

    bool Connected() const;
    int TransLevel() const { return m_level; }

private:
    void Command(const QString& statement);

    QString m_name;
    int m_level = 0;
};
