#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <map>
#include <memory>
#include <span>
#include <vector>

class QSqlQuery;
class TPlainSelect;

// The database side of a data set: runs its statement on a Qt SQL connection
// and writes its rows back to the one table the statement reads.
//
// A row is written back only when the statement is a plain select of a table
// (TPlainSelect). Each field then maps to the column it was read from (an
// alias writes to its source column); a computed field maps to none and
// cannot be written. A stored row is found by its rowid together with the
// values it had when it was read, so that a row changed or deleted by someone
// else (whose rowid SQLite may since have given to a new row) is reported as
// "Row cannot be located for updating" instead of overwriting another row.
//
// A written row is read back as the statement reads it (defaults, SQLite's
// conversions, triggers, computed fields), except when the table is certain
// to hold exactly the values written: then reading would change nothing and
// only costs time. The write statements are prepared once per set of assigned
// fields and prepared again when the connection was closed in between.
class QUENDA_EXPORT TDataSetSql
{
public:
    // The connection is named, not held: it may be closed and opened again in between.
    explicit TDataSetSql(const QString& connection);
    ~TDataSetSql();

    TDataSetSql(const TDataSetSql&) = delete;
    TDataSetSql& operator=(const TDataSetSql&) = delete;

    // Runs the select with its values bound in order and appends its rows to
    // cells, every field of a row after the other, and their rowids to rowIds
    // (-1 when the rows cannot be written back); the names of its fields.
    // Raises EDatabaseError.
    QStringList Open(const QString& statement, const QVariantList& values, QList<QVariant>& cells,
                     std::vector<qint64>& rowIds);
    // Runs a command with its values bound in order; the number of rows affected.
    static int Exec(const QString& connection, const QString& statement, const QVariantList& values);

    // Empty when the rows cannot be written back.
    const QString& Table() const { return m_table; }
    bool CanWrite() const { return !m_table.isEmpty(); }
    // Whether the field maps to a column of the table.
    bool Writable(int field) const;

    // A row's values are one per field. A write sets stored to the row as the
    // table now holds it, as the statement reads it, or leaves it empty when
    // that is exactly the values written.

    // Stores a new row with the assigned fields (the others take the table's
    // defaults); its rowid.
    qint64 Insert(std::span<const QVariant> values, const std::vector<bool>& assigned, QList<QVariant>& stored);
    // Writes the assigned fields into the row that still holds the original values.
    void Update(qint64 rowId, std::span<const QVariant> original, std::span<const QVariant> values,
                const std::vector<bool>& assigned, QList<QVariant>& stored);
    // Deletes the row that still holds the original values.
    void Delete(qint64 rowId, std::span<const QVariant> original);

    // One transaction around a batch of writes (a savepoint, so it nests in an open transaction).
    void BeginBatch();
    void CommitBatch();
    // Undoes the batch that the error (its message) stopped. When undoing
    // fails too, it ends the whole transaction, so that no half-written batch
    // stays open to be committed later, and raises EDatabaseError naming both.
    void RollbackBatch(const QString& cause);
    // The message of the exception being handled (in a catch block).
    static QString HandledMessage();

private:
    struct TWrite;

    QStringList Read(const QString& statement, const QVariantList& values, bool withRowId, QList<QVariant>& cells,
                     std::vector<qint64>& rowIds) const;
    bool MapFields(const TPlainSelect& plain, const QStringList& fields);
    bool StoredAsGiven(std::span<const QVariant> values, const std::vector<bool>& assigned, bool everyField) const;
    void AsStored(qint64 rowId, std::span<const QVariant> values, const std::vector<bool>& assigned, bool readBack,
                  QList<QVariant>& stored);
    template <typename Write>
    void AsOneUnit(bool needed, const Write& write);
    void RollbackTo(const QString& savepoint, const QString& cause);
    QVariantList ReadRow(qint64 rowId);
    TWrite& InsertFor(const std::vector<bool>& assigned);
    TWrite& UpdateFor(const std::vector<bool>& assigned);
    std::unique_ptr<TWrite> MakeWrite(const QString& statement) const;
    QSqlQuery& Ready(TWrite& write) const;
    std::vector<int> WrittenFields(const std::vector<bool>& assigned) const;
    QString LocateClause() const;
    void ExecuteLocated(QSqlQuery& query, int at, qint64 rowId, std::span<const QVariant> original) const;

    QString m_connection;
    QString m_table;
    QStringList m_columns;   // per field: its column, or empty when computed
    std::vector<int> m_keys; // the fields whose original values locate a row (one per column)
    QByteArray m_affinity;   // per field: its column's type affinity (see Affinity)
    bool m_plainRows = false; // every field is its own column and no trigger touches the table
    bool m_inBatch = false;   // between BeginBatch and its commit or rollback

    std::map<std::vector<bool>, std::unique_ptr<TWrite>> m_inserts;
    std::map<std::vector<bool>, std::unique_ptr<TWrite>> m_updates;
    std::unique_ptr<TWrite> m_delete;
    std::unique_ptr<TWrite> m_readBack;
};
