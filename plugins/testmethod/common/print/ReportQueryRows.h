#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <vector>

class QSqlQuery;

namespace TestMethod {

// The rows the report query lists, as the texts its grid shows, read-only:
// the grid's model. Loading reads the query forward, once, and appends the
// text of each column's field, then the row's record code (bm), to one
// buffer; each row keeps only where its texts begin (32-bit bounds, a few
// hundred bytes a group with the texts). The test date (syrq) is kept as
// its day. Removing rows forgets where they begin; their texts stay in the
// buffer until the next load or Clear, which give the memory back.
//
// The record code is kept apart from the cells, so the commands find the
// stored group whatever the grid's columns show.
class TReportQueryRows : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TReportQueryRows(QObject* parent = nullptr);

    // The fields of the columns, in column order; drops the rows.
    void SetFields(const QStringList& fields);
    const QStringList& Fields() const { return m_fields; }
    // The column captions, in column order.
    void SetCaptions(const QStringList& captions);

    // Replaces the rows by those the query (run, before its first row)
    // yields: each column the text of its field (empty when the query has
    // no such field), the test date (syrq) as its day. False, no rows kept,
    // when reading fails part-way.
    bool Load(QSqlQuery& query);
    void Clear();

    QString Text(int row, int column) const;
    // The record code the row was listed with; empty for no row.
    QString Code(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

private:
    // Piece i of a row: the cell of column i, the last one the record code.
    QString Piece(int row, int piece) const;
    int Pieces() const { return int(m_fields.size()) + 1; }

    QStringList m_fields;
    QStringList m_captions;
    std::vector<char16_t> m_text;  // every piece of every row read, in order
    std::vector<quint32> m_bounds; // per row read: where each piece starts, then where the last ends
    std::vector<quint32> m_rows;   // per listed row: its first bound
};

} // namespace TestMethod
