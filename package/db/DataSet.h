#pragma once

#include "registry/QuendaGlobal.h"
#include "registry/SysException.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <vector>

// A failing statement, a missing connection, a write to a data set that
// cannot write back, or an edit outside edit mode.
QUENDA_DECLARE_EXCEPTION(EDatabaseError, Exception)

enum class TDataSetState { Inactive, Browse, Edit, Insert };

// Rows of named fields with a current row: the system's data set.
//
// In memory it is a small table that callers fill (the report jobs' curve
// data sets). Over a database it is opened on a statement with its values
// bound in order ("?" placeholders) on a Qt SQL connection, reads all rows
// at once, and writes appended, edited and deleted rows back to its table at
// once. It can write back when the statement reads one plain table
// ("select <columns> from <table> ..."); each row is then identified by its
// rowid, never by splicing values into SQL.
//
// Field names are compared without regard to case. A filter hides rows
// without reading again; RecordCount, First/Next/Eof and Locate see only the
// rows that pass. Moving to another row posts a pending edit.
class QUENDA_EXPORT TDataSet
{
public:
    TDataSet();
    virtual ~TDataSet();

    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // ---- in-memory fields and rows
    // Sets the field names of an in-memory data set; drops the rows and opens it.
    void SetFields(const QStringList& names);
    const QStringList& Fields() const { return m_fields; }
    int FieldIndex(const QString& name) const; // -1 when absent
    // The field of the current row (null past the last row); false when there is no such field.
    bool FindField(const QString& name, QVariant& value) const;
    // Adds a row at the end (missing values are null); stays on the current row.
    void AppendRow(const QVariantList& values);

    // ---- the statement and the connection
    // The statement and its values, bound in order; takes effect at the next Open.
    void SetSQL(const QString& statement, const QVariantList& values = {});
    const QString& SQL() const { return m_sql; }
    const QVariantList& Params() const { return m_params; }
    // The name of the Qt SQL connection (IDB::ADOConnection); empty for an in-memory data set.
    void SetConnection(const QString& connectionName) { m_connection = connectionName; }
    const QString& Connection() const { return m_connection; }
    // Runs the statement and reads its rows; raises EDatabaseError (the data set then stays closed).
    void Open();
    // Drops the rows, the pending edit and the table; the statement, connection and filter stay.
    void Close();
    bool Active() const { return m_state != TDataSetState::Inactive; }
    // Runs the statement as a command; the number of rows affected. Raises EDatabaseError.
    int ExecSQL();
    // The table that rows are written back to; empty when the data set cannot write back.
    const QString& TableName() const { return m_table; }

    // ---- navigation over the rows that pass the filter
    int RecordCount() const { return int(m_view.size()); }
    bool IsEmpty() const { return m_view.empty(); }
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const;
    bool Bof() const { return m_bof; }
    int RecNo() const { return m_pos; }
    // Moves to the first row whose field equals the value (texts without regard
    // to case, as the database compares key texts; numbers by value). False
    // leaves the current row where it was.
    bool Locate(const QString& field, const QVariant& value);

    // ---- filter
    // Conditions joined by AND, each a field, "=" or "<>", and a quoted text
    // ('it''s') or a number: "utid='FORCE' AND k<>1". Raises EDatabaseError
    // for anything else. The filter applies while Filtered is on.
    void SetFilter(const QString& expression);
    const QString& Filter() const { return m_filterText; }
    void SetFiltered(bool filtered);
    bool Filtered() const { return m_filtered; }

    // ---- values and editing
    // The field of the current row (or of the row being edited); raises EDatabaseError for an unknown field.
    QVariant FieldValue(const QString& name) const;
    // Sets a field of the row being edited or appended; raises outside edit mode.
    void SetFieldValue(const QString& name, const QVariant& value);
    TDataSetState State() const { return m_state; }
    // Starts a new row with null fields; Post adds it at the end.
    void Append();
    // Starts editing the current row; raises when there is none.
    void Edit();
    // Writes the new or edited row to the table (when over one) and keeps it; raises on failure,
    // the edit then stays pending.
    void Post();
    // Drops the pending edit.
    void Cancel();
    // Deletes the current row (from its table when over one); the next row becomes current.
    // While appending, the new row is the current one: only it is dropped.
    void Delete();

private:
    struct TCondition
    {
        int field = -1;
        QString name;
        bool equal = true;
        QVariant literal;
    };

    int CurrentRow() const; // index into m_rows, -1 at the end
    void CheckActive() const;
    void CheckBrowseMode();
    void RebuildView(int keepRow);
    bool Passes(int row) const;
    QList<TCondition> ParseFilter(const QString& expression) const;
    void BindFilter();
    void ReadStatement(const QString& statement, bool withRowId);
    qint64 InsertRow(const QVariantList& values, const std::vector<bool>& assigned);
    void UpdateRow(qint64 rowId, const QVariantList& values, const std::vector<bool>& assigned);
    void DeleteRow(qint64 rowId);
    QVariantList ReadBack(qint64 rowId);

    QString m_sql;
    QVariantList m_params;
    QString m_connection;
    QString m_table;
    QString m_columns; // the select list, for reading a written row back

    QStringList m_fields;
    QList<QVariantList> m_rows;
    QList<qint64> m_rowIds;  // rowid of each row when written back, else -1
    std::vector<int> m_view; // rows that pass the filter, in table order
    int m_pos = 0;           // position in m_view; == size at the end
    bool m_bof = true;

    TDataSetState m_state = TDataSetState::Inactive;
    QVariantList m_buffer;
    std::vector<bool> m_assigned;

    QString m_filterText;
    QList<TCondition> m_conditions;
    bool m_filtered = false;
};
