#include "package/db/DataSet.h"

#include "package/db/DataSetSql.h"
#include "package/files/SysFunction.h"

#include <algorithm>
#include <cstring>

namespace {

EDatabaseError CannotWrite()
{
    return EDatabaseError(QStringLiteral("The data set cannot write to its table"));
}

EDatabaseError NoField(const QString& name)
{
    return EDatabaseError(Format(QStringLiteral("Field '%s' not found"), {name}));
}

std::span<const QVariant> Cells(const QList<QVariant>& values)
{
    return {values.constData(), size_t(values.size())};
}

// Releases the storage too (clear keeps it).
template <typename T>
void Free(T& container)
{
    container = T();
}

} // namespace

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() = default;

// ---- in-memory fields and rows ----------------------------------------------------

void TDataSet::SetFields(const QStringList& names)
{
    Close();
    SetRows(names, {}, {});
    Opened();
}

void TDataSet::SetRows(const QStringList& fields, QList<QVariant> cells, std::vector<qint64> rowIds)
{
    m_fields = fields;
    m_cells = std::move(cells);
    m_rowIds = std::move(rowIds);
    m_pendingOf.assign(m_rowIds.size(), -1);
    Free(m_pending);
    Free(m_pendingAssigned);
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
    if (hint.text == name.constData() && hint.field >= 0) {
        // The text may since hold another name: the field's name is compared too, in place.
        const QString& field = m_fields.at(hint.field);
        if (field.size() == name.size()
            && std::memcmp(field.constData(), name.constData(), size_t(name.size()) * sizeof(QChar)) == 0)
            return hint.field;
    }
    const auto exact = m_names.constFind(name);
    if (exact == m_names.constEnd())
        return m_foldedNames.value(name.toCaseFolded(), -1);
    hint = {name.constData(), *exact};
    return *exact;
}

std::span<const QVariant> TDataSet::RowCells(int row) const
{
    return {m_cells.constData() + qsizetype(row) * Width(), size_t(Width())};
}

std::span<QVariant> TDataSet::RowCells(int row)
{
    return {m_cells.data() + qsizetype(row) * Width(), size_t(Width())};
}

const TDataSet::TPending* TDataSet::PendingOf(int row) const
{
    const int index = m_pendingOf[size_t(row)];
    return index < 0 ? nullptr : &m_pending[size_t(index)];
}

bool TDataSet::FindField(const QString& name, QVariant& value) const
{
    const int field = FieldIndex(name);
    if (field < 0)
        return false;
    value = Cell(field);
    return true;
}

void TDataSet::AppendRow(const QVariantList& values)
{
    if (m_state == TDataSetState::Inactive)
        m_state = TDataSetState::Browse;
    const bool atEnd = CurrentRow() < 0;
    for (int i = 0; i < Width(); ++i)
        m_cells.append(values.value(i));
    m_rowIds.push_back(-1);
    m_pendingOf.push_back(-1);
    const int row = RowCount() - 1;
    if (Visible(row))
        m_view.Add(row);
    if (atEnd) {
        m_pos = 0;
        m_bof = true;
    }
}

// Takes the values (one per field) as a new row at the end.
void TDataSet::AddRow(std::vector<QVariant>& values, qint64 rowId)
{
    for (QVariant& value : values)
        m_cells.append(std::move(value));
    m_rowIds.push_back(rowId);
    m_pendingOf.push_back(-1);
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
    QList<QVariant> cells;
    std::vector<qint64> rowIds;
    auto db = std::make_unique<TDataSetSql>(m_connection);
    const QStringList fields = db->Open(m_sql, m_params, cells, rowIds);
    m_db = std::move(db);
    SetRows(fields, std::move(cells), std::move(rowIds));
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
    Free(m_cells);
    Free(m_rowIds);
    Free(m_pendingOf);
    Free(m_pending);
    Free(m_pendingAssigned);
    m_view.SetAll(0);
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

void TDataSet::First()
{
    CheckBrowseMode();
    m_pos = 0;
    m_bof = true;
}

void TDataSet::Last()
{
    CheckBrowseMode();
    m_pos = IsEmpty() ? 0 : m_view.Size() - 1;
    m_bof = IsEmpty();
}

void TDataSet::Next()
{
    CheckBrowseMode();
    if (m_pos < m_view.Size())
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

bool TDataSet::Locate(const QString& field, const QVariant& value)
{
    // The value may be one of this data set's fields (FieldValue), which
    // posting the pending edit moves: it is kept before.
    const QVariant wanted = value;
    CheckBrowseMode();
    const int index = FieldIndex(field);
    if (index < 0)
        throw NoField(field);
    for (int i = 0; i < m_view.Size(); ++i) {
        if (TDataSetFilter::SameValue(m_cells.at(qsizetype(m_view.Row(i)) * Width() + index), wanted)) {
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
    const TPending* pending = PendingOf(row);
    if (pending && pending->status == TUpdateStatus::Deleted)
        return false;
    return !m_filtered || m_filter.Passes(RowCells(row));
}

// The rows that pass, in table order; the current row stays when it still
// passes, otherwise the first row becomes current.
void TDataSet::RebuildView(int keepRow)
{
    const bool deleted = std::any_of(m_pendingOf.begin(), m_pendingOf.end(), [this](int index) {
        return index >= 0 && m_pending[size_t(index)].status == TUpdateStatus::Deleted;
    });
    if (!m_filtered && !deleted) {
        m_view.SetAll(RowCount());
    } else {
        std::vector<int> rows;
        for (int row = 0; row < RowCount(); ++row) {
            if (Visible(row))
                rows.push_back(row);
        }
        m_view.Set(std::move(rows));
    }
    m_pos = 0;
    m_bof = true;
    for (int i = 0; keepRow >= 0 && i < m_view.Size(); ++i) {
        if (m_view.Row(i) == keepRow) {
            m_pos = i;
            m_bof = false;
            break;
        }
    }
}

// Takes the row out of the rows and the view; the next row becomes current,
// after the last row the one before it.
void TDataSet::RemoveRow(int row)
{
    const int pos = m_pos;
    m_cells.remove(qsizetype(row) * Width(), Width());
    m_rowIds.erase(m_rowIds.begin() + row);
    m_pendingOf.erase(m_pendingOf.begin() + row);
    m_view.RemoveRow(row);
    m_pos = IsEmpty() ? 0 : qMin(pos, m_view.Size() - 1);
    m_bof = IsEmpty();
}

void TDataSet::TView::SetAll(int count)
{
    m_all = true;
    m_count = count;
    Free(m_rows);
}

void TDataSet::TView::Set(std::vector<int> rows)
{
    m_all = false;
    m_rows = std::move(rows);
}

void TDataSet::TView::Add(int row)
{
    if (m_all && row == m_count) {
        ++m_count;
        return;
    }
    Spell();
    m_rows.push_back(row);
}

void TDataSet::TView::Erase(int pos)
{
    Spell();
    m_rows.erase(m_rows.begin() + pos);
}

void TDataSet::TView::RemoveRow(int row)
{
    if (m_all) {
        m_count -= row < m_count ? 1 : 0;
        return;
    }
    std::vector<int> rows;
    rows.reserve(m_rows.size());
    for (int r : m_rows) {
        if (r != row)
            rows.push_back(r > row ? r - 1 : r);
    }
    m_rows = std::move(rows);
}

void TDataSet::TView::Spell()
{
    if (!m_all)
        return;
    m_rows.resize(size_t(m_count));
    for (int i = 0; i < m_count; ++i)
        m_rows[size_t(i)] = i;
    m_all = false;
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

const QVariant& TDataSet::FieldValue(const QString& name) const
{
    const int field = FieldIndex(name);
    if (field < 0)
        throw NoField(name);
    return Cell(field);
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
    m_buffer.assign(size_t(Width()), QVariant());
    m_assigned.assign(size_t(Width()), false);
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
    const std::span<const QVariant> cells = std::as_const(*this).RowCells(row);
    m_buffer.assign(cells.begin(), cells.end());
    m_assigned.assign(size_t(Width()), false);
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
    qint64 rowId = -1;
    if (m_cached) {
        if (m_db && !m_db->CanWrite())
            throw CannotWrite();
    } else if (m_db) {
        QList<QVariant> stored;
        rowId = m_db->Insert(m_buffer, m_assigned, stored);
        if (!stored.isEmpty())
            m_buffer.assign(stored.cbegin(), stored.cend());
    }
    const int row = RowCount();
    AddRow(m_buffer, rowId);
    if (m_cached) {
        m_pendingOf[size_t(row)] = int(m_pending.size());
        m_pending.push_back({TUpdateStatus::Inserted, {}});
        m_pendingAssigned.insert(m_pendingAssigned.end(), m_assigned.begin(), m_assigned.end());
    }
    if (Visible(row)) {
        m_view.Add(row);
        m_pos = m_view.Size() - 1;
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
    const int row = CurrentRow();
    if (m_cached) {
        if (m_db && !m_db->CanWrite())
            throw CannotWrite();
        CacheChange(row, TUpdateStatus::Modified, m_assigned);
    } else if (m_db) {
        QList<QVariant> stored;
        m_db->Update(m_rowIds[size_t(row)], std::as_const(*this).RowCells(row), m_buffer, m_assigned, stored);
        if (!stored.isEmpty())
            m_buffer.assign(stored.cbegin(), stored.cend());
    }
    std::move(m_buffer.begin(), m_buffer.end(), RowCells(row).begin());
    if (m_filtered && !Visible(row)) {
        m_view.Erase(m_pos);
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
    if (!m_cached) {
        if (m_db)
            m_db->Delete(m_rowIds[size_t(index)], std::as_const(*this).RowCells(index));
        RemoveRow(index);
        return;
    }
    if (m_db && !m_db->CanWrite())
        throw CannotWrite();
    const TPending* pending = PendingOf(index);
    if (pending && pending->status == TUpdateStatus::Inserted) {
        RemoveRow(index); // never stored: nothing to delete later
        return;
    }
    CacheChange(index, TUpdateStatus::Deleted, {});
    const int pos = m_pos;
    m_view.Erase(pos);
    m_pos = IsEmpty() ? 0 : qMin(pos, m_view.Size() - 1);
    m_bof = IsEmpty();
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
    return std::any_of(m_pendingOf.begin(), m_pendingOf.end(), [](int index) { return index >= 0; });
}

// Marks the row as changed, keeping the values it was read with from its first change on.
void TDataSet::CacheChange(int row, TUpdateStatus status, const std::vector<bool>& assigned)
{
    int& index = m_pendingOf[size_t(row)];
    if (index < 0) {
        index = int(m_pending.size());
        const std::span<const QVariant> cells = std::as_const(*this).RowCells(row);
        m_pending.push_back({TUpdateStatus::Modified, QVariantList(cells.begin(), cells.end())});
        m_pendingAssigned.resize(m_pendingAssigned.size() + size_t(Width()), false);
    }
    TPending& pending = m_pending[size_t(index)];
    if (pending.status != TUpdateStatus::Inserted)
        pending.status = status;
    const size_t first = size_t(index) * size_t(Width());
    for (size_t i = 0; i < assigned.size(); ++i) {
        if (assigned[i])
            m_pendingAssigned[first + i] = true;
    }
}

// The fields assigned since the change began (valid until the next call).
const std::vector<bool>& TDataSet::AssignedOf(int pending)
{
    const auto first = m_pendingAssigned.begin() + std::ptrdiff_t(pending) * Width();
    m_assignedScratch.assign(first, first + Width());
    return m_assignedScratch;
}

void TDataSet::ApplyUpdates()
{
    CheckBrowseMode();
    if (!UpdatesPending())
        return;
    std::vector<TWritten> written;
    if (m_db) {
        m_db->BeginBatch();
        try {
            WritePending(written);
            m_db->CommitBatch();
        } catch (...) {
            // Rolled back, the appended rows are not stored after all.
            for (int row = 0; row < RowCount(); ++row) {
                const TPending* pending = PendingOf(row);
                if (pending && pending->status == TUpdateStatus::Inserted)
                    m_rowIds[size_t(row)] = -1;
            }
            m_db->RollbackBatch(TDataSetSql::HandledMessage()); // raises when undoing fails too
            throw;
        }
    }
    // Stored: the rows take what the table now holds and no longer wait.
    for (TWritten& w : written)
        std::move(w.stored.begin(), w.stored.end(), RowCells(w.row).begin());
    Settle(false);
}

// Writes deleted, then edited, then appended rows, so that a row deleted and
// added again under the same key in one batch does not collide with itself.
// An appended row takes its rowid at once; a row the table holds otherwise
// than written goes to written, to take that once every write succeeded.
void TDataSet::WritePending(std::vector<TWritten>& written)
{
    const auto each = [this](TUpdateStatus status, const auto& write) {
        for (int row = 0; row < RowCount(); ++row) {
            const int index = m_pendingOf[size_t(row)];
            if (index >= 0 && m_pending[size_t(index)].status == status)
                write(row, index);
        }
    };
    QList<QVariant> stored;
    const auto keep = [&](int row) {
        if (!stored.isEmpty())
            written.push_back({row, std::move(stored)});
    };
    each(TUpdateStatus::Deleted,
         [this](int row, int index) { m_db->Delete(m_rowIds[size_t(row)], Cells(m_pending[size_t(index)].original)); });
    each(TUpdateStatus::Modified, [&](int row, int index) {
        m_db->Update(m_rowIds[size_t(row)], Cells(m_pending[size_t(index)].original),
                     std::as_const(*this).RowCells(row), AssignedOf(index), stored);
        keep(row);
    });
    each(TUpdateStatus::Inserted, [&](int row, int index) {
        m_rowIds[size_t(row)] = m_db->Insert(std::as_const(*this).RowCells(row), AssignedOf(index), stored);
        keep(row);
    });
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
    const qsizetype width = Width();
    QVariant* cells = m_cells.data();
    int keep = -1;
    int kept = 0;
    for (int row = 0; row < RowCount(); ++row) {
        const int index = m_pendingOf[size_t(row)];
        if (index >= 0) {
            TPending& pending = m_pending[size_t(index)];
            if (pending.status == (cancel ? TUpdateStatus::Inserted : TUpdateStatus::Deleted))
                continue;
            if (cancel)
                std::move(pending.original.begin(), pending.original.end(), cells + row * width);
        }
        if (row == current)
            keep = kept;
        if (kept != row) {
            std::move(cells + row * width, cells + (row + 1) * width, cells + kept * width);
            m_rowIds[size_t(kept)] = m_rowIds[size_t(row)];
        }
        ++kept;
    }
    m_cells.resize(kept * width);
    m_rowIds.resize(size_t(kept));
    m_pendingOf.assign(size_t(kept), -1);
    Free(m_pending);
    Free(m_pendingAssigned);
    RebuildView(keep);
}
