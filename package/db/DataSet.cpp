#include "package/db/DataSet.h"

#include "package/db/DataSetSql.h"
#include "package/files/SysFunction.h"

#include <algorithm>

namespace {

EDatabaseError CannotWrite()
{
    return EDatabaseError(QStringLiteral("The data set cannot write to its table"));
}

EDatabaseError NoField(const QString& name)
{
    return EDatabaseError(Format(QStringLiteral("Field '%s' not found"), {name}));
}

} // namespace

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() = default;

// ---- in-memory fields and rows ----------------------------------------------------

void TDataSet::SetFields(const QStringList& names)
{
    Close();
    SetRows(names, {});
    Opened();
}

void TDataSet::SetRows(const QStringList& fields, std::deque<TRow> rows)
{
    m_fields = fields;
    m_rows = std::move(rows);
    IndexFields();
}

// Fields are looked up by their exact name first and by case-folded name
// only when that fails; of two fields of one name, the first.
void TDataSet::IndexFields()
{
    m_names.clear();
    m_foldedNames.clear();
    m_nameHints.fill(TNameHint());
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!m_names.contains(m_fields[i]))
            m_names.insert(m_fields[i], i);
        const QString folded = m_fields[i].toCaseFolded();
        if (!m_foldedNames.contains(folded))
            m_foldedNames.insert(folded, i);
    }
}

// A scan reads the same few names row after row, mostly string literals:
// the field found for a name is kept in a slot chosen by where the name's
// text lies, and taken from there while that field bears exactly the name.
int TDataSet::FieldIndex(const QString& name) const
{
    // Literals lie a few bytes apart: the address is mixed before it picks a slot.
    const quint64 mixed = quint64(quintptr(name.constData()) / sizeof(QChar)) * 0x9E3779B97F4A7C15ULL;
    TNameHint& hint = m_nameHints[size_t(mixed >> 60)];
    if (hint.text == name.constData() && hint.field >= 0 && m_fields.at(hint.field) == name)
        return hint.field;
    const auto exact = m_names.constFind(name);
    if (exact == m_names.constEnd())
        return m_foldedNames.value(name.toCaseFolded(), -1);
    hint = {name.constData(), *exact};
    return *exact;
}

const QVariant* TDataSet::Cell(int field) const
{
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        return field < m_buffer.size() ? &m_buffer.at(field) : nullptr;
    const int row = CurrentRow();
    if (row < 0)
        return nullptr;
    const QVariantList& values = m_rows[size_t(row)].values;
    return field < values.size() ? &values.at(field) : nullptr;
}

bool TDataSet::FindField(const QString& name, QVariant& value) const
{
    const int field = FieldIndex(name);
    if (field < 0)
        return false;
    const QVariant* cell = Cell(field);
    value = cell ? *cell : QVariant();
    return true;
}

void TDataSet::AppendRow(const QVariantList& values)
{
    if (m_state == TDataSetState::Inactive)
        m_state = TDataSetState::Browse;
    TRow row;
    row.values = values;
    while (row.values.size() < m_fields.size())
        row.values.append(QVariant());
    const bool atEnd = CurrentRow() < 0;
    m_rows.push_back(std::move(row));
    if (Visible(int(m_rows.size()) - 1))
        m_view.push_back(int(m_rows.size()) - 1);
    if (atEnd) {
        m_pos = 0;
        m_bof = true;
    }
}

// ---- the statement and the connection ------------------------------------------------

void TDataSet::SetSQL(const QString& statement, const QVariantList& values)
{
    m_sql = statement;
    m_params = values;
}

void TDataSet::Open()
{
    Close();
    // The rows go straight into the data set's own rows as they are read.
    struct TRows : TDataSetSql::TRowSink
    {
        std::deque<TRow> rows;
        void Restart() override { rows.clear(); }
        void Add(QVariantList& values, qint64 rowId) override
        {
            TRow& row = rows.emplace_back();
            row.values = std::move(values);
            row.rowId = rowId;
        }
    } read;
    auto db = std::make_unique<TDataSetSql>(m_connection);
    const QStringList fields = db->Open(m_sql, m_params, read);
    m_db = std::move(db);
    SetRows(fields, std::move(read.rows));
    Opened();
}

// Browsing from the first row that passes the filter; a filter naming a
// field that is not there closes the data set again.
void TDataSet::Opened()
{
    m_state = TDataSetState::Browse;
    try {
        if (m_filtered)
            BindFilter(m_filter);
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
    m_view.clear();
    m_pos = 0;
    m_bof = true;
    m_db.reset();
    if (!m_connection.isEmpty()) {
        m_fields.clear();
        IndexFields();
    }
}

int TDataSet::ExecSQL()
{
    return TDataSetSql::Exec(m_connection, m_sql, m_params);
}

const QString& TDataSet::TableName() const
{
    static const QString none;
    return m_db ? m_db->Table() : none;
}

// ---- navigation ----------------------------------------------------------------------

int TDataSet::CurrentRow() const
{
    return m_pos >= 0 && m_pos < int(m_view.size()) ? m_view[m_pos] : -1;
}

void TDataSet::First()
{
    CheckBrowseMode();
    m_pos = 0;
    m_bof = true;
}

void TDataSet::Last()
{
    CheckBrowseMode();
    m_pos = m_view.empty() ? 0 : int(m_view.size()) - 1;
    m_bof = m_view.empty();
}

void TDataSet::Next()
{
    CheckBrowseMode();
    if (m_pos < int(m_view.size()))
        ++m_pos;
    m_bof = false;
}

void TDataSet::Prior()
{
    CheckBrowseMode();
    if (m_pos > 0) {
        --m_pos;
        m_bof = false;
    } else {
        m_bof = true;
    }
}

bool TDataSet::Eof() const
{
    return m_pos >= int(m_view.size());
}

bool TDataSet::Locate(const QString& field, const QVariant& value)
{
    CheckBrowseMode();
    const int index = FieldIndex(field);
    if (index < 0)
        throw NoField(field);
    for (int i = 0; i < int(m_view.size()); ++i) {
        if (TDataSetFilter::SameValue(m_rows[size_t(m_view[i])].values.value(index), value)) {
            m_pos = i;
            m_bof = false;
            return true;
        }
    }
    return false;
}

// ---- filter ----------------------------------------------------------------------------

void TDataSet::SetFilter(const QString& expression)
{
    TDataSetFilter filter = TDataSetFilter::Parse(expression);
    if (m_filtered && Active())
        BindFilter(filter);
    CheckBrowseMode();
    m_filter = std::move(filter);
    if (m_filtered)
        RebuildView(-1);
}

void TDataSet::SetFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (filtered && Active())
        BindFilter(m_filter);
    CheckBrowseMode();
    m_filtered = filtered;
    RebuildView(-1);
}

void TDataSet::BindFilter(TDataSetFilter& filter) const
{
    filter.Bind([this](const QString& name) { return FieldIndex(name); });
}

bool TDataSet::Visible(int row) const
{
    const TRow& r = m_rows[size_t(row)];
    if (r.pending && r.pending->status == TUpdateStatus::Deleted)
        return false;
    return !m_filtered || m_filter.Passes(r.values);
}

// The rows that pass, in table order; the current row stays when it still
// passes, otherwise the first row becomes current.
void TDataSet::RebuildView(int keepRow)
{
    m_view.clear();
    for (int row = 0; row < int(m_rows.size()); ++row) {
        if (Visible(row))
            m_view.push_back(row);
    }
    m_pos = 0;
    m_bof = true;
    for (int i = 0; keepRow >= 0 && i < int(m_view.size()); ++i) {
        if (m_view[i] == keepRow) {
            m_pos = i;
            m_bof = false;
        }
    }
}

// Takes the row out of the rows and the view; the next row becomes current,
// after the last row the one before it.
void TDataSet::RemoveRow(int row)
{
    const int pos = m_pos;
    m_rows.erase(m_rows.begin() + row);
    std::vector<int> view;
    view.reserve(m_view.size());
    for (int r : m_view) {
        if (r != row)
            view.push_back(r > row ? r - 1 : r);
    }
    m_view = std::move(view);
    m_pos = m_view.empty() ? 0 : qMin(pos, int(m_view.size()) - 1);
    m_bof = m_view.empty();
}

// ---- values and editing --------------------------------------------------------------

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckBrowseMode()
{
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        Post();
}

QVariant TDataSet::FieldValue(const QString& name) const
{
    const int field = FieldIndex(name);
    if (field < 0)
        throw NoField(name);
    const QVariant* cell = Cell(field);
    return cell ? *cell : QVariant();
}

void TDataSet::SetFieldValue(const QString& name, const QVariant& value)
{
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    const int field = FieldIndex(name);
    if (field < 0)
        throw NoField(name);
    if (m_db && m_db->CanWrite() && !m_db->Writable(field))
        throw EDatabaseError(Format(QStringLiteral("Field '%s' cannot be modified"), {name}));
    m_buffer[field] = value;
    m_assigned[size_t(field)] = true;
}

void TDataSet::Append()
{
    CheckActive();
    CheckBrowseMode();
    m_buffer = QVariantList(m_fields.size());
    m_assigned.assign(size_t(m_fields.size()), false);
    m_state = TDataSetState::Insert;
}

void TDataSet::Edit()
{
    CheckActive();
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        return;
    const int row = CurrentRow();
    if (row < 0)
        throw EDatabaseError(QStringLiteral("Cannot edit: no current record"));
    m_buffer = m_rows[size_t(row)].values;
    m_assigned.assign(size_t(m_fields.size()), false);
    m_state = TDataSetState::Edit;
}

void TDataSet::Post()
{
    if (m_state == TDataSetState::Insert)
        PostInsert();
    else if (m_state == TDataSetState::Edit)
        PostEdit();
    else
        return;
    m_state = TDataSetState::Browse;
    m_buffer.clear();
    m_assigned.clear();
}

// The new row goes at the end: into the view when it passes the filter (and
// becomes current), else the first row becomes current.
void TDataSet::PostInsert()
{
    TRow row;
    if (m_cached) {
        if (m_db && !m_db->CanWrite())
            throw CannotWrite();
        row.pending = std::make_unique<TPending>(TPending{TUpdateStatus::Inserted, {}, std::move(m_assigned)});
        row.values = std::move(m_buffer);
    } else if (m_db) {
        QVariantList values = m_buffer;
        row.rowId = m_db->Insert(values, m_assigned);
        row.values = std::move(values);
    } else {
        row.values = std::move(m_buffer);
    }
    m_rows.push_back(std::move(row));
    const int index = int(m_rows.size()) - 1;
    if (Visible(index)) {
        m_view.push_back(index);
        m_pos = int(m_view.size()) - 1;
        m_bof = false;
    } else {
        m_pos = 0;
        m_bof = true;
    }
}

// The edited row stays current while it passes the filter, else it leaves
// the view and the first row becomes current.
void TDataSet::PostEdit()
{
    const int index = CurrentRow();
    TRow& row = m_rows[size_t(index)];
    if (m_cached) {
        if (m_db && !m_db->CanWrite())
            throw CannotWrite();
        CacheChange(row, TUpdateStatus::Modified, m_assigned);
        row.values = std::move(m_buffer);
    } else if (m_db) {
        QVariantList values = m_buffer;
        m_db->Update(row.rowId, row.values, values, m_assigned);
        row.values = std::move(values);
    } else {
        row.values = std::move(m_buffer);
    }
    if (m_filtered && !Visible(index)) {
        m_view.erase(m_view.begin() + m_pos);
        m_pos = 0;
        m_bof = true;
    }
}

void TDataSet::Cancel()
{
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        m_state = TDataSetState::Browse;
    m_buffer.clear();
    m_assigned.clear();
}

void TDataSet::Delete()
{
    CheckActive();
    // The row being appended is the current record: deleting it only drops
    // it; the row that was current before stays, in the table too.
    if (m_state == TDataSetState::Insert) {
        Cancel();
        return;
    }
    Cancel();
    const int index = CurrentRow();
    if (index < 0)
        throw EDatabaseError(QStringLiteral("Cannot delete: no current record"));
    TRow& row = m_rows[size_t(index)];
    if (!m_cached) {
        if (m_db)
            m_db->Delete(row.rowId, row.values);
        RemoveRow(index);
        return;
    }
    if (m_db && !m_db->CanWrite())
        throw CannotWrite();
    if (row.pending && row.pending->status == TUpdateStatus::Inserted) {
        RemoveRow(index); // never stored: nothing to delete later
        return;
    }
    CacheChange(row, TUpdateStatus::Deleted, {});
    const int pos = m_pos;
    m_view.erase(m_view.begin() + pos);
    m_pos = m_view.empty() ? 0 : qMin(pos, int(m_view.size()) - 1);
    m_bof = m_view.empty();
}

// ---- cached updates ------------------------------------------------------------------

void TDataSet::SetCachedUpdates(bool cached)
{
    if (cached == m_cached)
        return;
    CheckBrowseMode();
    if (!cached && UpdatesPending())
        throw EDatabaseError(QStringLiteral("Cached updates are pending"));
    m_cached = cached;
}

bool TDataSet::UpdatesPending() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const TRow& row) { return bool(row.pending); });
}

// Marks the row as changed, keeping the values it was read with from its first change on.
void TDataSet::CacheChange(TRow& row, TUpdateStatus status, const std::vector<bool>& assigned)
{
    if (!row.pending) {
        row.pending = std::make_unique<TPending>();
        row.pending->original = row.values;
        row.pending->assigned.assign(size_t(m_fields.size()), false);
    }
    if (row.pending->status != TUpdateStatus::Inserted)
        row.pending->status = status;
    for (size_t i = 0; i < assigned.size(); ++i) {
        if (assigned[i])
            row.pending->assigned[i] = true;
    }
}

void TDataSet::ApplyUpdates()
{
    CheckBrowseMode();
    if (!UpdatesPending())
        return;
    std::vector<TWritten> written;
    if (m_db) {
        written.reserve(size_t(std::count_if(m_rows.begin(), m_rows.end(), [](const TRow& row) {
            return row.pending && row.pending->status != TUpdateStatus::Deleted;
        })));
        m_db->BeginBatch();
        try {
            WritePending(written);
            m_db->CommitBatch();
        } catch (...) {
            m_db->RollbackBatch();
            throw;
        }
    }
    // Stored: the rows take what the table now holds and no longer wait.
    for (TWritten& w : written) {
        m_rows[size_t(w.row)].rowId = w.rowId;
        m_rows[size_t(w.row)].values = std::move(w.values);
    }
    Settle(false);
}

// Writes deleted, then edited, then appended rows, so that a row deleted and
// added again under the same key in one batch does not collide with itself.
void TDataSet::WritePending(std::vector<TWritten>& written)
{
    for (const TRow& row : m_rows) {
        if (row.pending && row.pending->status == TUpdateStatus::Deleted)
            m_db->Delete(row.rowId, row.pending->original);
    }
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const TRow& row = m_rows[size_t(i)];
        if (row.pending && row.pending->status == TUpdateStatus::Modified) {
            QVariantList values = row.values;
            m_db->Update(row.rowId, row.pending->original, values, row.pending->assigned);
            written.push_back({i, row.rowId, std::move(values)});
        }
    }
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const TRow& row = m_rows[size_t(i)];
        if (row.pending && row.pending->status == TUpdateStatus::Inserted) {
            QVariantList values = row.values;
            const qint64 id = m_db->Insert(values, row.pending->assigned);
            written.push_back({i, id, std::move(values)});
        }
    }
}

void TDataSet::CancelUpdates()
{
    Cancel();
    Settle(true);
}

// Ends every pending change: applied (deleted rows go) or cancelled
// (appended rows go, the others take their original values back). The
// current row stays current when it is still there, else the first row.
void TDataSet::Settle(bool cancel)
{
    const int current = CurrentRow();
    int keep = -1;
    size_t kept = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        TRow& row = m_rows[i];
        if (row.pending) {
            const TUpdateStatus status = row.pending->status;
            if (status == (cancel ? TUpdateStatus::Inserted : TUpdateStatus::Deleted))
                continue;
            if (cancel)
                row.values = std::move(row.pending->original);
            row.pending.reset();
        }
        if (int(i) == current)
            keep = int(kept);
        if (kept != i)
            m_rows[kept] = std::move(row);
        ++kept;
    }
    m_rows.erase(m_rows.begin() + std::ptrdiff_t(kept), m_rows.end());
    RebuildView(keep);
}
