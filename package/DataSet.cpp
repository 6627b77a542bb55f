/*
 * Implements a table of named fields with rows and a cursor; the cursor may stand one past the
 * last row, which is Eof.
 */
#include "DataSet.h"

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() = default;

// Old rows would not match the new field list, so they are dropped and the cursor rewinds.
void TDataSet::SetFields(const QStringList& names)
{
    m_fields = names;
    m_rows.clear();
    m_row = 0;
}

// Linear search; with duplicate names the first match wins.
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
    // QList::value answers a null QVariant for an index past a short row, so a missing cell reads
    // as null.
    value = Eof() ? QVariant() : m_rows[m_row].value(field);
    return true;
}

void TDataSet::AppendRow(const QVariantList& values)
{
    m_rows.append(values);
}
