#pragma once

#include "QuendaGlobal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// Rows of named fields with a current row, as the readers of SysFunction and
// the report jobs see them. Field names are compared without regard to case.
class QUENDA_EXPORT TDataSet
{
public:
    TDataSet();
    virtual ~TDataSet();

    // ---- fields
    void SetFields(const QStringList& names);
    const QStringList& Fields() const { return m_fields; }
    int FieldIndex(const QString& name) const; // -1 when absent
    // The field of the current row (null past the last row); false when there is no such field.
    bool FindField(const QString& name, QVariant& value) const;

    // ---- rows
    void AppendRow(const QVariantList& values);
    int RecordCount() const { return int(m_rows.size()); }
    void First() { m_row = 0; }
    void Next() { if (m_row < RecordCount()) ++m_row; }
    bool Eof() const { return m_row >= RecordCount(); }
    int RecNo() const { return m_row; }

protected:
    QStringList m_fields;
    QList<QVariantList> m_rows;
    int m_row = 0;
};
