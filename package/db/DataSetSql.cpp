// The database side of TDataSet: reading a statement and writing rows back.
#include "db/DataSet.h"

#include "files/SysFunction.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The hidden first column of a data set that writes back.
const QString kRowIdColumn = QStringLiteral("quenda_rowid");

QSqlDatabase OpenDatabase(const QString& connection)
{
    if (connection.isEmpty() || !QSqlDatabase::contains(connection))
        throw EDatabaseError(QStringLiteral("The data set has no connection"));
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.isOpen())
        throw EDatabaseError(QStringLiteral("The connection is not open"));
    return db;
}

QString QuoteName(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Prepares and runs a statement with its values bound in order.
void Run(QSqlQuery& query, const QString& statement, const QVariantList& values)
{
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        throw EDatabaseError(query.lastError().text());
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!query.exec())
        throw EDatabaseError(query.lastError().text());
}

struct TPlainSelect
{
    QString columns;
    QString table;
    QString rest;
};

// "select <columns> from <table> <rest>" over one plain table: the only form
// whose rows can be written back. Anything with a second select, a join, a
// union, grouping or a list of tables is read-only.
bool ParsePlainSelect(const QString& statement, TPlainSelect& out)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*select\s+(.+?)\s+from\s+(\[[^\]]+\]|"[^"]+"|[A-Za-z_][A-Za-z0-9_]*)(\s.*)?$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression excluded(
        QStringLiteral(R"(\b(select|from|join|union|intersect|except|group|distinct)\b|[(;])"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(statement);
    if (!m.hasMatch())
        return false;
    out.columns = m.captured(1);
    QString table = m.captured(2);
    out.rest = m.captured(3);
    if (excluded.match(out.columns).hasMatch() || excluded.match(out.rest).hasMatch())
        return false;
    if (out.rest.trimmed().startsWith(u','))
        return false;
    if (table.startsWith(u'[') || table.startsWith(u'"'))
        table = table.mid(1, table.size() - 2);
    out.table = table;
    return true;
}

// Whether a written row can be read back by rowid with the select list (a
// list that names the table by an alias cannot). Checked before anything is
// written, so that a Post never stores a row and then reports a failure.
bool CanReadBack(const QString& connection, const QString& columns, const QString& table)
{
    QSqlDatabase db = OpenDatabase(connection);
    QSqlQuery query(db);
    return query.prepare(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + QuoteName(table)
                         + QStringLiteral(" WHERE rowid=?"));
}

// Only a table's rows can be written back (a view's rowid names no stored row).
bool IsTable(const QString& connection, const QString& name)
{
    QSqlDatabase db = OpenDatabase(connection);
    QSqlQuery query(db);
    Run(query, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"), {name});
    return query.next();
}

} // namespace

void TDataSet::SetSQL(const QString& statement, const QVariantList& values)
{
    m_sql = statement;
    m_params = values;
}

void TDataSet::Open()
{
    Close();
    TPlainSelect plain;
    bool written = false;
    if (ParsePlainSelect(m_sql, plain) && IsTable(m_connection, plain.table)) {
        // A view or a table without rowid refuses the hidden column: read-only then.
        try {
            ReadStatement(QStringLiteral("SELECT rowid AS ") + kRowIdColumn + QStringLiteral(", ") + plain.columns
                              + QStringLiteral(" FROM ") + QuoteName(plain.table) + plain.rest,
                          true);
            written = true;
            if (CanReadBack(m_connection, plain.columns, plain.table)) {
                m_table = plain.table;
                m_columns = plain.columns;
            }
        } catch (const EDatabaseError&) {
        }
    }
    if (!written)
        ReadStatement(m_sql, false);
    m_state = TDataSetState::Browse;
    try {
        BindFilter();
    } catch (...) {
        Close();
        throw;
    }
    RebuildView(-1);
}

void TDataSet::Close()
{
    m_state = TDataSetState::Inactive;
    m_buffer.clear();
    m_assigned.clear();
    m_rows.clear();
    m_rowIds.clear();
    m_view.clear();
    m_pos = 0;
    m_bof = true;
    m_table.clear();
    m_columns.clear();
    if (!m_connection.isEmpty())
        m_fields.clear();
}

void TDataSet::ReadStatement(const QString& statement, bool withRowId)
{
    QSqlDatabase db = OpenDatabase(m_connection);
    QSqlQuery query(db);
    Run(query, statement, m_params);
    const QSqlRecord record = query.record();
    const int first = withRowId ? 1 : 0;
    QStringList fields;
    for (int i = first; i < record.count(); ++i)
        fields.append(record.fieldName(i));
    QList<QVariantList> rows;
    QList<qint64> ids;
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count() - first);
        for (int i = first; i < record.count(); ++i)
            row.append(query.value(i));
        rows.append(row);
        ids.append(withRowId ? query.value(0).toLongLong() : -1);
    }
    if (query.lastError().isValid())
        throw EDatabaseError(query.lastError().text());
    m_fields = fields;
    m_rows = rows;
    m_rowIds = ids;
}

int TDataSet::ExecSQL()
{
    QSqlDatabase db = OpenDatabase(m_connection);
    QSqlQuery query(db);
    Run(query, m_sql, m_params);
    return query.numRowsAffected();
}

qint64 TDataSet::InsertRow(const QVariantList& values, const std::vector<bool>& assigned)
{
    if (m_table.isEmpty())
        throw EDatabaseError(QStringLiteral("The data set cannot write to its table"));
    QStringList names;
    QStringList marks;
    QVariantList bound;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!assigned[size_t(i)])
            continue;
        names.append(QuoteName(m_fields[i]));
        marks.append(QStringLiteral("?"));
        bound.append(values[i]);
    }
    // Unassigned fields take the table's defaults, as the database gives them.
    const QString statement = names.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteName(m_table))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(QuoteName(m_table), names.join(u','), marks.join(u','));
    QSqlDatabase db = OpenDatabase(m_connection);
    QSqlQuery query(db);
    Run(query, statement, bound);
    const QVariant id = query.lastInsertId();
    if (!id.isValid())
        throw EDatabaseError(QStringLiteral("The new row was not stored"));
    return id.toLongLong();
}

void TDataSet::UpdateRow(qint64 rowId, const QVariantList& values, const std::vector<bool>& assigned)
{
    if (m_table.isEmpty() || rowId < 0)
        throw EDatabaseError(QStringLiteral("The data set cannot write to its table"));
    QStringList sets;
    QVariantList bound;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!assigned[size_t(i)])
            continue;
        sets.append(QuoteName(m_fields[i]) + QStringLiteral("=?"));
        bound.append(values[i]);
    }
    if (sets.isEmpty())
        return;
    bound.append(rowId);
    QSqlDatabase db = OpenDatabase(m_connection);
    QSqlQuery query(db);
    Run(query, QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(QuoteName(m_table), sets.join(u',')), bound);
    if (query.numRowsAffected() != 1)
        throw EDatabaseError(QStringLiteral("Row cannot be located for updating"));
}

void TDataSet::DeleteRow(qint64 rowId)
{
    if (m_table.isEmpty() || rowId < 0)
        throw EDatabaseError(QStringLiteral("The data set cannot write to its table"));
    QSqlDatabase db = OpenDatabase(m_connection);
    QSqlQuery query(db);
    Run(query, QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(QuoteName(m_table)), {rowId});
    if (query.numRowsAffected() != 1)
        throw EDatabaseError(QStringLiteral("Row cannot be located for deleting"));
}

// The stored row as the data set's statement reads it (defaults and conversions included).
QVariantList TDataSet::ReadBack(qint64 rowId)
{
    QSqlDatabase db = OpenDatabase(m_connection);
    QSqlQuery query(db);
    Run(query, QStringLiteral("SELECT ") + m_columns + QStringLiteral(" FROM ") + QuoteName(m_table)
                   + QStringLiteral(" WHERE rowid=?"),
        {rowId});
    if (!query.next())
        throw EDatabaseError(QStringLiteral("Row cannot be located after writing"));
    QVariantList row;
    for (int i = 0; i < m_fields.size(); ++i)
        row.append(query.value(i));
    return row;
}
