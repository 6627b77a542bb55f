#include "package/db/DataSetSql.h"

#include "package/db/DB.h"

#include "package/db/DataSet.h"
#include "package/db/PlainSelect.h"
#include "package/db/SqlStatement.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

namespace {

// The hidden last column of a statement whose rows are written back.
const QString kRowIdColumn = QStringLiteral("quenda_rowid");

QString QuoteName(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Prepares and runs a statement with its values bound in order.
void Run(QSqlQuery& query, const QString& statement, const QVariantList& values)
{
    PrepareSql(query, statement);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    ExecuteSql(query);
}

// Only a table's rows can be written back (a view's rowid names no stored row).
bool IsTable(const QString& connection, const QString& name)
{
    QSqlQuery query(OpenSqlConnection(connection));
    Run(query, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"), {name});
    return query.next();
}

struct TColumn
{
    QString name;
    QString type; // as declared
};

QList<TColumn> TableColumns(const QString& connection, const QString& table)
{
    QSqlQuery query(OpenSqlConnection(connection));
    Run(query, QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"), {table});
    QList<TColumn> columns;
    while (query.next())
        columns.append({query.value(0).toString(), query.value(1).toString()});
    return columns;
}

bool HasTrigger(const QString& connection, const QString& table)
{
    QSqlQuery query(OpenSqlConnection(connection));
    Run(query, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='trigger' AND tbl_name=? COLLATE NOCASE"),
        {table});
    return query.next();
}

// SQLite's type affinity of a column from its declared type, in SQLite's own
// order of rules: 'I'nteger, 'T'ext, 'B'lob (none), 'R'eal, 'N'umeric.
char Affinity(const QString& declared)
{
    const QString type = declared.toUpper();
    if (type.contains(QLatin1String("INT")))
        return 'I';
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) || type.contains(QLatin1String("TEXT")))
        return 'T';
    if (type.contains(QLatin1String("BLOB")) || type.isEmpty())
        return 'B';
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) || type.contains(QLatin1String("DOUB")))
        return 'R';
    return 'N';
}

// Whether a bound value is stored as it is under the affinity and reads back
// as the same value of the same type. Texts under a numeric affinity may turn
// into numbers, numbers under text affinity into texts, integral reals under
// integer or numeric affinity into integers; NaN is stored as null.
bool KeptAsBound(const QVariant& value, char affinity)
{
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return affinity == 'T' || affinity == 'B';
    case QMetaType::Double:
        return (affinity == 'R' || affinity == 'B') && !qIsNaN(value.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return affinity == 'I' || affinity == 'N' || affinity == 'B';
    case QMetaType::QByteArray:
        return true;
    default:
        return false;
    }
}

} // namespace

// One prepared write statement and the fields it binds, in order: first the
// fields written, then (for an update or delete) the original values that
// locate the row.
struct TDataSetSql::TWrite
{
    QString statement;
    std::unique_ptr<QSqlQuery> query;
    std::vector<int> fields;
};

TDataSetSql::TDataSetSql(const QString& connection)
    : m_connection(connection)
{
}

TDataSetSql::~TDataSetSql() = default;

QStringList TDataSetSql::Open(const QString& statement, const QVariantList& values, QList<QVariant>& cells,
                              std::vector<qint64>& rowIds)
{
    TPlainSelect plain;
    if (TPlainSelect::Parse(statement, plain) && IsTable(m_connection, plain.Table())) {
        // A table without rowid refuses the hidden column: read-only then.
        try {
            const QStringList fields = Read(plain.WithRowId(kRowIdColumn), values, true, cells, rowIds);
            if (MapFields(plain, fields)) {
                m_readBack = MakeWrite(plain.RowById());
                m_table = plain.Table();
            }
            return fields;
        } catch (const EDatabaseError&) {
            m_table.clear();
            m_columns.clear();
            m_keys.clear();
            m_readBack.reset();
            cells.clear();
            rowIds.clear();
        }
    }
    return Read(statement, values, false, cells, rowIds);
}

int TDataSetSql::Exec(const QString& connection, const QString& statement, const QVariantList& values)
{
    QSqlQuery query(OpenSqlConnection(connection));
    Run(query, statement, values);
    return query.numRowsAffected();
}

QStringList TDataSetSql::Read(const QString& statement, const QVariantList& values, bool withRowId,
                              QList<QVariant>& cells, std::vector<qint64>& rowIds) const
{
    QSqlQuery query(OpenSqlConnection(m_connection));
    Run(query, statement, values);
    const QSqlRecord record = query.record();
    const int count = record.count() - (withRowId ? 1 : 0);
    QStringList fields;
    for (int i = 0; i < count; ++i)
        fields.append(record.fieldName(i));
    while (query.next()) {
        for (int i = 0; i < count; ++i)
            cells.emplace_back(query.value(i));
        rowIds.push_back(withRowId ? query.value(count).toLongLong() : -1);
    }
    if (query.lastError().isValid())
        throw EDatabaseError(DatabaseErrorText(query.driver(), query.lastError()));
    return fields;
}

// Each field's column: a star stands for every column of the table, a column
// item (under an alias or not) for its column; anything else is computed.
// False when nothing maps to a column or the fields do not line up with the list.
bool TDataSetSql::MapFields(const TPlainSelect& plain, const QStringList& fields)
{
    const QList<TColumn> table = TableColumns(m_connection, plain.Table());
    m_columns.clear();
    m_affinity.clear();
    for (const TPlainSelect::TItem& item : plain.Items()) {
        if (item.kind == TPlainSelect::TItem::Star) {
            for (const TColumn& column : table) {
                m_columns.append(column.name);
                m_affinity.append(Affinity(column.type));
            }
            continue;
        }
        TColumn source;
        for (const TColumn& column : table) {
            if (item.kind == TPlainSelect::TItem::Column && column.name.compare(item.column, Qt::CaseInsensitive) == 0)
                source = column;
        }
        m_columns.append(source.name);
        m_affinity.append(source.name.isEmpty() ? ' ' : Affinity(source.type));
    }
    m_keys = WrittenFields(std::vector<bool>(size_t(m_columns.size()), true));
    if (m_columns.size() != fields.size() || m_keys.empty()) {
        m_columns.clear();
        m_keys.clear();
        return false;
    }
    m_plainRows = int(m_keys.size()) == m_columns.size() && !HasTrigger(m_connection, plain.Table());
    return true;
}

bool TDataSetSql::Writable(int field) const
{
    return field >= 0 && field < m_columns.size() && !m_columns[field].isEmpty();
}

// The assigned fields that map to a column; of two fields read from one
// column, the first.
std::vector<int> TDataSetSql::WrittenFields(const std::vector<bool>& assigned) const
{
    std::vector<int> result;
    QStringList taken;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!assigned[size_t(i)] || m_columns[i].isEmpty() || taken.contains(m_columns[i], Qt::CaseInsensitive))
            continue;
        taken.append(m_columns[i]);
        result.push_back(i);
    }
    return result;
}

std::unique_ptr<TDataSetSql::TWrite> TDataSetSql::MakeWrite(const QString& statement) const
{
    auto write = std::make_unique<TWrite>();
    write->statement = statement;
    Ready(*write);
    return write;
}

// The prepared statement, prepared again when closing the connection finalized it.
QSqlQuery& TDataSetSql::Ready(TWrite& write) const
{
    if (write.query) {
        const QVariant handle = write.query->result()->handle();
        if (handle.isValid() && *static_cast<void* const*>(handle.constData()))
            return *write.query;
    }
    write.query = std::make_unique<QSqlQuery>(OpenSqlConnection(m_connection));
    PrepareSql(*write.query, write.statement);
    return *write.query;
}

// "rowid=? AND <column> IS ? ...": the row, provided it still holds the values it was read with.
QString TDataSetSql::LocateClause() const
{
    QString where = QStringLiteral(" WHERE rowid=?");
    for (int field : m_keys)
        where += QStringLiteral(" AND ") + QuoteName(m_columns[field]) + QStringLiteral(" IS ?");
    return where;
}

// Binds the row's rowid and the values it was read with to the locate clause,
// from placeholder `at` on, and runs the write: it must touch that one row.
void TDataSetSql::ExecuteLocated(QSqlQuery& query, int at, qint64 rowId, std::span<const QVariant> original) const
{
    query.bindValue(at++, rowId);
    for (int field : m_keys)
        query.bindValue(at++, original[size_t(field)]);
    ExecuteSql(query);
    if (query.numRowsAffected() != 1)
        throw EDatabaseError(QStringLiteral("Row cannot be located for updating"));
}

TDataSetSql::TWrite& TDataSetSql::InsertFor(const std::vector<bool>& assigned)
{
    std::unique_ptr<TWrite>& slot = m_inserts[assigned];
    if (!slot) {
        const std::vector<int> fields = WrittenFields(assigned);
        QStringList names;
        for (int field : fields)
            names.append(QuoteName(m_columns[field]));
        // Unassigned fields take the table's defaults, as the database gives them.
        slot = MakeWrite(fields.empty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteName(m_table))
                                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (?%3)")
                                              .arg(QuoteName(m_table), names.join(u','),
                                                   QStringLiteral(",?").repeated(names.size() - 1)));
        slot->fields = fields;
    }
    return *slot;
}

TDataSetSql::TWrite& TDataSetSql::UpdateFor(const std::vector<bool>& assigned)
{
    std::unique_ptr<TWrite>& slot = m_updates[assigned];
    if (!slot) {
        const std::vector<int> fields = WrittenFields(assigned);
        QStringList sets;
        for (int field : fields)
            sets.append(QuoteName(m_columns[field]) + QStringLiteral("=?"));
        slot = MakeWrite(QStringLiteral("UPDATE %1 SET %2").arg(QuoteName(m_table), sets.join(u',')) + LocateClause());
        slot->fields = fields;
    }
    return *slot;
}

// Runs a write and the reading back of its row as one: when the row cannot
// be read back the write is undone with it, so that a failed post leaves the
// table as it was and posting again writes once. A batch is such a unit
// already, and a write that is not read back needs none.
template <typename Write>
void TDataSetSql::AsOneUnit(bool needed, const Write& write)
{
    if (!needed || m_inBatch) {
        write();
        return;
    }
    static const QString savepoint = QStringLiteral("quenda_write");
    Exec(m_connection, QStringLiteral("SAVEPOINT ") + savepoint, {});
    try {
        write();
        Exec(m_connection, QStringLiteral("RELEASE ") + savepoint, {});
    } catch (...) {
        RollbackTo(savepoint, HandledMessage());
        throw;
    }
}

qint64 TDataSetSql::Insert(std::span<const QVariant> values, const std::vector<bool>& assigned,
                           QList<QVariant>& stored)
{
    if (!CanWrite())
        throw EDatabaseError(QStringLiteral("The data set cannot write to its table"));
    TWrite& write = InsertFor(assigned);
    const bool readBack = !StoredAsGiven(values, assigned, true);
    qint64 rowId = -1;
    AsOneUnit(readBack, [&] {
        QSqlQuery& query = Ready(write);
        int at = 0;
        for (int field : write.fields)
            query.bindValue(at++, values[size_t(field)]);
        ExecuteSql(query);
        const QVariant id = query.lastInsertId();
        if (!id.isValid())
            throw EDatabaseError(QStringLiteral("The new row was not stored"));
        rowId = id.toLongLong();
        AsStored(rowId, values, assigned, readBack, stored);
    });
    return rowId;
}

void TDataSetSql::Update(qint64 rowId, std::span<const QVariant> original, std::span<const QVariant> values,
                         const std::vector<bool>& assigned, QList<QVariant>& stored)
{
    if (!CanWrite() || rowId < 0)
        throw EDatabaseError(QStringLiteral("The data set cannot write to its table"));
    TWrite& write = UpdateFor(assigned);
    stored.clear();
    if (write.fields.empty())
        return;
    const bool readBack = !StoredAsGiven(values, assigned, false);
    AsOneUnit(readBack, [&] {
        QSqlQuery& query = Ready(write);
        int at = 0;
        for (int field : write.fields)
            query.bindValue(at++, values[size_t(field)]);
        ExecuteLocated(query, at, rowId, original);
        AsStored(rowId, values, assigned, readBack, stored);
    });
}

void TDataSetSql::Delete(qint64 rowId, std::span<const QVariant> original)
{
    if (!CanWrite() || rowId < 0)
        throw EDatabaseError(QStringLiteral("The data set cannot write to its table"));
    if (!m_delete)
        m_delete = MakeWrite(QStringLiteral("DELETE FROM %1").arg(QuoteName(m_table)) + LocateClause());
    ExecuteLocated(Ready(*m_delete), 0, rowId, original);
}

// Whether the table now holds exactly the values written, so that reading the
// row back would change nothing: every field is a column of its own, no
// trigger touches the table, no default was taken, and each written value
// keeps its type under its column's affinity.
bool TDataSetSql::StoredAsGiven(std::span<const QVariant> values, const std::vector<bool>& assigned,
                                bool everyField) const
{
    if (!m_plainRows)
        return false;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!assigned[size_t(i)]) {
            if (everyField)
                return false;
        } else if (!KeptAsBound(values[size_t(i)], m_affinity[i])) {
            return false;
        }
    }
    return true;
}

// The row as the statement reads it after writing the values: read from the
// table (defaults, conversions and computed fields included) unless the table
// is certain to hold them as written (StoredAsGiven), which saves a query per
// row; empty when it holds exactly the values written.
void TDataSetSql::AsStored(qint64 rowId, std::span<const QVariant> values, const std::vector<bool>& assigned,
                           bool readBack, QList<QVariant>& stored)
{
    if (readBack) {
        stored = ReadRow(rowId);
        return;
    }
    // Read back, integers are 64-bit whatever width they were bound with, and
    // a null is the null text Qt's SQLite driver reads.
    stored.clear();
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!assigned[size_t(i)])
            continue;
        const QVariant& value = values[size_t(i)];
        const int type = value.typeId();
        QVariant read;
        if (value.isNull() && type != QMetaType::QString)
            read = QVariant(QMetaType::fromType<QString>());
        else if (type == QMetaType::Int || type == QMetaType::UInt)
            read = value.toLongLong();
        else
            continue;
        if (stored.isEmpty())
            stored = QList<QVariant>(values.begin(), values.end());
        stored[i] = std::move(read);
    }
}

QVariantList TDataSetSql::ReadRow(qint64 rowId)
{
    QSqlQuery& query = Ready(*m_readBack);
    query.bindValue(0, rowId);
    ExecuteSql(query);
    if (!query.next())
        throw EDatabaseError(QStringLiteral("Row cannot be located after writing"));
    QVariantList row;
    row.reserve(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        row.append(query.value(i));
    // Reset now: an unfinished read would hold the database and block a commit or rollback.
    query.finish();
    return row;
}

void TDataSetSql::BeginBatch()
{
    Exec(m_connection, QStringLiteral("SAVEPOINT quenda_batch"), {});
    m_inBatch = true;
}

void TDataSetSql::CommitBatch()
{
    Exec(m_connection, QStringLiteral("RELEASE quenda_batch"), {});
    m_inBatch = false;
}

QString TDataSetSql::HandledMessage()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return ExceptionMessage(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void TDataSetSql::RollbackBatch(const QString& cause)
{
    m_inBatch = false;
    RollbackTo(QStringLiteral("quenda_batch"), cause);
}

// Undoes the writes since the savepoint and ends it. Should that fail, the
// savepoint may still be open with part of the writes, and whatever runs next
// would nest in it and be lost with it: the whole transaction is rolled back
// then (which fails only when none is open any more, as after an error that
// rolled it back already), and the failure is raised beside its cause.
void TDataSetSql::RollbackTo(const QString& savepoint, const QString& cause)
{
    QString failure;
    try {
        Exec(m_connection, QStringLiteral("ROLLBACK TO ") + savepoint, {});
        Exec(m_connection, QStringLiteral("RELEASE ") + savepoint, {});
        return;
    } catch (const EDatabaseError& e) {
        failure = e.Message();
    }
    try {
        Exec(m_connection, QStringLiteral("ROLLBACK"), {});
    } catch (const EDatabaseError&) {
    }
    throw EDatabaseError(cause + QStringLiteral("; undoing the writes failed: ") + failure);
}
