#pragma once

#include "package/model/KeyDisplayValue.h"
#include "package/intf/DBIntf.h"

#include <QStringList>

#include <initializer_list>

class QSqlDriver;
class QSqlError;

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

// The message of a failed statement: the database file of the driver's
// connection, the cause in the operator's words where SQLite names one
// ("磁盘已满", "文件只读", "文件已损坏", "读写文件出错", "无法打开文件",
// "文件正被其他程序使用") and SQLite's own text in parentheses:
// "<file>: 磁盘已满 (database or disk is full Unable to fetch row)".
// Without a file the text alone.
QUENDA_EXPORT QString DatabaseErrorText(const QSqlDriver* driver, const QSqlError& error);

// What a read-only look into a database file found.
struct TDatabaseFileLook
{
    QString Problem; // "<file>: 文件不存在", "<file>: 文件不能读取", "<file>: 文件已损坏 (file is not a database ...)"; empty when it reads
    QString Detail;  // SQLite's own text of the failure, when SQLite gave one
    bool Damaged = false; // SQLite found no database, or a damaged one, in the file
};
// Why the file cannot be opened as a database, named with its cause. Never
// writes the file (it is opened read-only).
QUENDA_EXPORT TDatabaseFileLook LookIntoDatabaseFile(const QString& fileName);
// LookIntoDatabaseFile's Problem.
QUENDA_EXPORT QString DatabaseFileProblem(const QString& fileName);

// The file that did not connect and why: DatabaseFileProblem's finding
// ("<file>: 文件已损坏 (file is not a database ...)"), else "<file>: 无法打开文件".
// copiedFrom: the template the file was copied from just now, else empty.
// Such a copy carries the template's fault: the connections are closed and
// the copy is deleted, so that the next opening copies the template again
// instead of finding a file that seems the caller's own, and the template
// is the file named.
QUENDA_EXPORT QString ConnectFailureCause(std::initializer_list<IDB*> connections, const QString& file,
                                          const QString& copiedFrom);

// True when the open connection's main database cannot be written (a
// read-only file or medium: SQLite opened it for reading only).
QUENDA_EXPORT bool DatabaseReadOnly(const QString& connectionName);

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
