#include "db/DataSet.h"

#include "files/SysFunction.h"

#include <QRegularExpression>

namespace {

// Texts compare without regard to case, as the database compares key texts;
// numbers compare by value; null equals only null.
bool SameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const bool aText = a.typeId() == QMetaType::QString;
    const bool bText = b.typeId() == QMetaType::QString;
    if (aText || bText) {
        if (!aText || !bText) {
            // A number against a text: equal when the text reads as that number.
            bool ok = false;
            const double n = (aText ? a : b).toString().trimmed().toDouble(&ok);
            return ok && n == (aText ? b : a).toDouble();
        }
        return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
    }
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    return a.toDouble() == b.toDouble();
}

} // namespace

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() = default;

// ---- in-memory fields and rows ----------------------------------------------------

void TDataSet::SetFields(const QStringList& names)
{
    Close();
    m_fields = names;
    m_state = TDataSetState::Browse;
    BindFilter();
    RebuildView(-1);
}

int TDataSet::FieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool TDataSet::FindField(const QString& name, QVariant& value) const
{
    const int field = FieldIndex(name);
    if (field < 0)
        return false;
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        value = m_buffer.value(field);
    else
        value = CurrentRow() < 0 ? QVariant() : m_rows[CurrentRow()].value(field);
    return true;
}

void TDataSet::AppendRow(const QVariantList& values)
{
    if (m_state == TDataSetState::Inactive)
        m_state = TDataSetState::Browse;
    QVariantList row = values;
    while (row.size() < m_fields.size())
        row.append(QVariant());
    const int keep = CurrentRow();
    m_rows.append(row);
    m_rowIds.append(-1);
    RebuildView(keep);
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
        throw EDatabaseError(Format(QStringLiteral("Field '%s' not found"), {field}));
    for (int i = 0; i < int(m_view.size()); ++i) {
        if (SameValue(m_rows[m_view[i]].value(index), value)) {
            m_pos = i;
            m_bof = false;
            return true;
        }
    }
    return false;
}

// ---- filter ----------------------------------------------------------------------------

QList<TDataSet::TCondition> TDataSet::ParseFilter(const QString& expression) const
{
    // name (= | <>) ('text' | number); names may be [bracketed].
    static const QRegularExpression condition(QStringLiteral(
        R"(^\s*(\[[^\]]+\]|[A-Za-z_][A-Za-z0-9_]*)\s*(=|<>)\s*('(?:[^']|'')*'|[-+]?[0-9]+(?:\.[0-9]+)?)\s*)"));
    static const QRegularExpression conjunction(QStringLiteral(R"(^(?i:AND)\s)"));
    const auto invalid = [&expression] {
        return EDatabaseError(Format(QStringLiteral("Invalid filter: %s"), {expression}));
    };
    QList<TCondition> result;
    QString rest = expression.trimmed();
    while (!rest.isEmpty()) {
        const QRegularExpressionMatch m = condition.match(rest);
        if (!m.hasMatch())
            throw invalid();
        TCondition c;
        c.name = m.captured(1);
        if (c.name.startsWith(u'['))
            c.name = c.name.mid(1, c.name.size() - 2);
        c.equal = m.captured(2) == QLatin1String("=");
        const QString literal = m.captured(3);
        if (literal.startsWith(u'\''))
            c.literal = literal.mid(1, literal.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        else
            c.literal = literal.toDouble();
        result.append(c);
        rest = rest.mid(m.capturedLength());
        if (rest.isEmpty())
            break;
        const QRegularExpressionMatch and_ = conjunction.match(rest);
        if (!and_.hasMatch())
            throw invalid();
        rest = rest.mid(and_.capturedLength()).trimmed();
        if (rest.isEmpty())
            throw invalid();
    }
    return result;
}

void TDataSet::SetFilter(const QString& expression)
{
    QList<TCondition> conditions = ParseFilter(expression);
    CheckBrowseMode();
    m_filterText = expression;
    m_conditions = conditions;
    BindFilter();
    RebuildView(-1);
}

void TDataSet::SetFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    CheckBrowseMode();
    m_filtered = filtered;
    BindFilter();
    RebuildView(-1);
}

void TDataSet::BindFilter()
{
    if (!m_filtered || !Active())
        return;
    for (TCondition& c : m_conditions) {
        c.field = FieldIndex(c.name);
        if (c.field < 0)
            throw EDatabaseError(Format(QStringLiteral("Field '%s' not found"), {c.name}));
    }
}

bool TDataSet::Passes(int row) const
{
    if (!m_filtered)
        return true;
    for (const TCondition& c : m_conditions) {
        if (SameValue(m_rows[row].value(c.field), c.literal) != c.equal)
            return false;
    }
    return true;
}

// The rows that pass, in table order; the current row stays when it still
// passes, otherwise the first row becomes current.
void TDataSet::RebuildView(int keepRow)
{
    m_view.clear();
    for (int row = 0; row < m_rows.size(); ++row) {
        if (Passes(row))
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
    QVariant value;
    if (!FindField(name, value))
        throw EDatabaseError(Format(QStringLiteral("Field '%s' not found"), {name}));
    return value;
}

void TDataSet::SetFieldValue(const QString& name, const QVariant& value)
{
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    const int field = FieldIndex(name);
    if (field < 0)
        throw EDatabaseError(Format(QStringLiteral("Field '%s' not found"), {name}));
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
    m_buffer = m_rows[row];
    m_assigned.assign(size_t(m_fields.size()), false);
    m_state = TDataSetState::Edit;
}

void TDataSet::Post()
{
    if (m_state == TDataSetState::Insert) {
        QVariantList row = m_buffer;
        qint64 rowId = -1;
        if (!m_connection.isEmpty()) {
            rowId = InsertRow(row, m_assigned);
            row = ReadBack(rowId);
        }
        m_rows.append(row);
        m_rowIds.append(rowId);
        m_state = TDataSetState::Browse;
        RebuildView(int(m_rows.size()) - 1);
    } else if (m_state == TDataSetState::Edit) {
        const int row = CurrentRow();
        QVariantList values = m_buffer;
        if (!m_connection.isEmpty()) {
            UpdateRow(m_rowIds[row], values, m_assigned);
            values = ReadBack(m_rowIds[row]);
        }
        m_rows[row] = values;
        m_state = TDataSetState::Browse;
        RebuildView(row);
    } else {
        return;
    }
    m_buffer.clear();
    m_assigned.clear();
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
    const int row = CurrentRow();
    if (row < 0)
        throw EDatabaseError(QStringLiteral("Cannot delete: no current record"));
    if (!m_connection.isEmpty())
        DeleteRow(m_rowIds[row]);
    const int pos = m_pos;
    m_rows.removeAt(row);
    m_rowIds.removeAt(row);
    RebuildView(-1);
    // The next row becomes current; after the last row, the one before it.
    m_pos = m_view.empty() ? 0 : qMin(pos, int(m_view.size()) - 1);
    m_bof = m_view.empty();
}
