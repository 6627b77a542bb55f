#pragma once

#include "package/registry/QuendaGlobal.h"
#include "package/registry/SysException.h"

#include "package/db/DataSetFilter.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <array>
#include <memory>
#include <span>
#include <vector>

class TDataSetSql;

// A failing statement, a missing connection, a write to a data set that
// cannot write back, or an edit outside edit mode.
QUENDA_DECLARE_EXCEPTION(EDatabaseError, Exception)

enum class TDataSetState { Inactive, Browse, Edit, Insert };

// Rows of named fields with a current row: the system's data set.
//
// In memory it is a small table that callers fill (the report jobs' curve
// data sets). Over a database it is opened on a statement with its values
// bound in order ("?" placeholders) on a Qt SQL connection and reads all rows
// at once. When the statement is a plain select of one table (TDataSetSql)
// each posted append or edit and each delete is written back to that table at
// once, field by field into the column it was read from; a computed field
// cannot be assigned then. With cached updates on, the changes wait in memory
// until ApplyUpdates writes them all in one transaction (or CancelUpdates
// drops them): the administration dialogs edit that way.
//
// Field names are compared without regard to case. A filter hides rows
// without reading again; RecordCount, First/Next/Eof and Locate see only the
// rows that pass. Moving to another row posts a pending edit. Appending and
// posting take constant time per row.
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
    // Drops the rows, the pending edit, pending cached updates and the table;
    // the statement, connection, filter and cached-updates mode stay.
    void Close();
    bool Active() const { return m_state != TDataSetState::Inactive; }
    // Runs the statement as a command; the number of rows affected. Raises EDatabaseError.
    int ExecSQL();
    // The table that rows are written back to; empty when the data set cannot write back.
    const QString& TableName() const;

    // ---- navigation over the rows that pass the filter
    int RecordCount() const { return m_view.Size(); }
    bool IsEmpty() const { return m_view.Size() == 0; }
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return m_pos >= m_view.Size(); }
    bool Bof() const { return m_bof; }
    int RecNo() const { return m_pos; }
    // Moves to the first row whose field equals the value (texts without regard
    // to case, as the database compares key texts; numbers by value). False
    // leaves the current row where it was.
    bool Locate(const QString& field, const QVariant& value);

    // ---- filter
    // See TDataSetFilter for the form. Raises EDatabaseError for anything else,
    // and, while Filtered is on, for a field that is not there; a refused
    // filter leaves the previous one, the rows it shows and the current row.
    void SetFilter(const QString& expression);
    const QString& Filter() const { return m_filter.Text(); }
    // Raises like SetFilter when the filter names a field that is not there; Filtered then stays off.
    void SetFiltered(bool filtered);
    bool Filtered() const { return m_filtered; }

    // ---- values and editing
    // The field of the current row (or of the row being edited); raises
    // EDatabaseError for an unknown field. The reference holds only until the
    // next non-const call on the data set: Post, Cancel, Append, Edit, Delete,
    // Next, First, Locate, SetFilter, ApplyUpdates, Close and the like may move
    // the rows or overwrite the field without notice. Copy it before any
    // non-const call on the data set.
    const QVariant& FieldValue(const QString& name) const;
    // Sets a field of the row being edited or appended; raises outside edit
    // mode and for a computed field of a data set that writes back.
    void SetFieldValue(const QString& name, const QVariant& value);
    TDataSetState State() const { return m_state; }
    // Starts a new row with null fields; Post adds it at the end.
    void Append();
    // Starts editing the current row; raises when there is none.
    void Edit();
    // Keeps the new or edited row and writes it to the table (when over one,
    // unless updates are cached). A row changed or deleted in the table since
    // it was read raises "Row cannot be located for updating". On failure the
    // edit stays pending and the table holds what it held: a row that cannot
    // be read back after writing ("Row cannot be located after writing") is
    // not left written.
    void Post();
    // Drops the pending edit.
    void Cancel();
    // Deletes the current row (from its table when over one, unless updates
    // are cached); the next row becomes current. While appending, the new row
    // is the current one: only it is dropped.
    void Delete();

    // ---- cached updates
    // Switches cached updates on or off (posting a pending edit first).
    // Switching off raises EDatabaseError while updates are pending.
    void SetCachedUpdates(bool cached);
    bool CachedUpdates() const { return m_cached; }
    // Whether a posted append, edit or delete waits for ApplyUpdates.
    bool UpdatesPending() const;
    // Posts a pending edit, then writes every pending change in one
    // transaction: deleted rows, then edited rows, then appended rows, each in
    // row order; written rows are read back. When a write fails nothing is
    // written, every change stays pending and EDatabaseError is raised (naming
    // also a failure to undo the writes, after which the whole transaction is
    // rolled back).
    void ApplyUpdates();
    // Drops the pending edit and every pending change: appended rows go,
    // edited and deleted rows come back as they were read.
    void CancelUpdates();

private:
    enum class TUpdateStatus : quint8 { Modified, Inserted, Deleted };

    // A change waiting for ApplyUpdates; the fields assigned since are in
    // m_pendingAssigned, m_fields.size() flags from index * m_fields.size().
    struct TPending
    {
        TUpdateStatus status = TUpdateStatus::Modified;
        QVariantList original; // the row as read (Modified, Deleted)
    };

    // A row that the table holds otherwise than ApplyUpdates wrote it.
    struct TWritten
    {
        int row;
        QList<QVariant> stored;
    };

    // The rows that pass the filter, in table order. While that is every row
    // (no filter, nothing deleted in waiting) only their count is kept.
    class TView
    {
    public:
        int Size() const { return m_all ? m_count : int(m_rows.size()); }
        int Row(int pos) const { return m_all ? pos : m_rows[size_t(pos)]; }
        void SetAll(int count);
        void Set(std::vector<int> rows);
        void Add(int row); // a row after every row in the view
        void Erase(int pos);
        void RemoveRow(int row); // the row leaves the table: the rows after it move up one
    private:
        void Spell(); // lists the rows one by one
        bool m_all = true;
        int m_count = 0;
        std::vector<int> m_rows;
    };

    int Width() const { return int(m_fields.size()); }
    int RowCount() const { return int(m_rowIds.size()); }
    std::span<const QVariant> RowCells(int row) const;
    std::span<QVariant> RowCells(int row);
    const TPending* PendingOf(int row) const;
    // Index of the row, -1 at the end.
    int CurrentRow() const { return m_pos >= 0 && m_pos < m_view.Size() ? m_view.Row(m_pos) : -1; }
    // The field (a valid index) of the current row or of the row being edited; null past the last row.
    const QVariant& Cell(int field) const
    {
        static const QVariant null;
        if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
            return field < int(m_buffer.size()) ? m_buffer[size_t(field)] : null;
        const int row = CurrentRow();
        return row >= 0 && field < Width() ? m_cells.at(qsizetype(row) * Width() + field) : null;
    }
    void CheckActive() const;
    void CheckBrowseMode();
    void SetRows(const QStringList& fields, QList<QVariant> cells, std::vector<qint64> rowIds);
    void AddRow(std::vector<QVariant>& values, qint64 rowId);
    void Opened();
    void BindFilter(TDataSetFilter& filter) const;
    void IndexFields();
    bool Visible(int row) const;
    void RebuildView(int keepRow);
    void RemoveRow(int row);
    void PostInsert();
    void PostEdit();
    void CacheChange(int row, TUpdateStatus status, const std::vector<bool>& assigned);
    const std::vector<bool>& AssignedOf(int pending);
    void WritePending(std::vector<TWritten>& written);
    void Settle(bool cancel);

    QString m_sql;
    QVariantList m_params;
    QString m_connection;
    std::unique_ptr<TDataSetSql> m_db; // while open over a connection

    QStringList m_fields;
    QHash<QString, int> m_names;       // field by exact name
    QHash<QString, int> m_foldedNames; // field by case-folded name
    struct TNameHint
    {
        const QChar* text = nullptr; // where the name looked up lay
        int field = -1;
    };
    mutable std::array<TNameHint, 16> m_nameHints; // see FieldIndex
    // Every field of every row in one block, row after row: field f of row r
    // at r * m_fields.size() + f. A row needs no allocation of its own.
    QList<QVariant> m_cells;
    std::vector<qint64> m_rowIds; // per row: the table's rowid, -1 when not stored
    std::vector<int> m_pendingOf; // per row: its change in m_pending, -1 when none
    // The changes waiting for ApplyUpdates, in the order they began; an
    // appended row deleted again leaves its entry unused until they settle.
    std::vector<TPending> m_pending;
    std::vector<bool> m_pendingAssigned; // per change: a flag per field, assigned since it began
    std::vector<bool> m_assignedScratch; // see AssignedOf
    TView m_view;
    int m_pos = 0; // position in m_view; == its size at the end
    bool m_bof = true;

    TDataSetState m_state = TDataSetState::Inactive;
    std::vector<QVariant> m_buffer; // the row being edited or appended
    std::vector<bool> m_assigned;

    TDataSetFilter m_filter;
    bool m_filtered = false;
    bool m_cached = false;
};
