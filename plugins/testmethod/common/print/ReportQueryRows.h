#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <vector>

class QSqlQuery;

namespace TestMethod {

// The rows the report query lists, as the texts its grid shows, read-only.
//
// A laboratory keeps tens of thousands of groups, and the query lists them
// all when asked to: every text lies in one buffer, row after row, and each
// row keeps only where its texts begin, a few hundred bytes a group. A grid
// item or a value object per cell cost some twelve kilobytes a group, and
// the hundred thousand small blocks they left behind kept the memory from
// going back when the window closed.
//
// Each row also keeps the record code (bm) it was listed with, apart from
// its cells, so the commands find the stored group whatever the grid shows.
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
