#include "plugins/testmethod/common/print/ReportQueryRows.h"

#include "package/files/SysFunction.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>

namespace TestMethod {

namespace {

// The value of the count decimal digits at text[at]; -1 when one is not a digit.
int Digits(const QString& text, int at, int count)
{
    int value = 0;
    for (int i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// True for a date and time as the storage writes them, "yyyy-MM-ddTHH:mm:ss"
// (or with a space for the T), naming a real day and time.
bool IsStoredDateTime(const QString& text)
{
    if (text.size() != 19 || text[4] != u'-' || text[7] != u'-' || (text[10] != u'T' && text[10] != u' ')
        || text[13] != u':' || text[16] != u':')
        return false;
    const int year = Digits(text, 0, 4);
    const int hour = Digits(text, 11, 2);
    const int minute = Digits(text, 14, 2);
    const int second = Digits(text, 17, 2);
    return year >= 1 && QDate::isValid(year, Digits(text, 5, 2), Digits(text, 8, 2)) && hour >= 0 && hour < 24
        && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

// The stored date and time as its day; another text as it is. The storage's
// own form holds its day in its first ten characters. Any other form is read
// as ISO 8601 (fractions of a second, a zone, 24:00 the next day ...) through
// QDateTime, which takes a time without a zone through the local time zone:
// a read of the zone for each row, too dear for every row of a listing.
QString DayOf(const QString& stored)
{
    if (IsStoredDateTime(stored))
        return stored.first(10);
    QDateTime at = QDateTime::fromString(stored, Qt::ISODate);
    if (!at.isValid())
        at = QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd")) : stored;
}

// The bounds are 32-bit: the texts of one listing stay below 4 G characters.
constexpr size_t kMostText = std::numeric_limits<quint32>::max();

template <class T>
void Release(std::vector<T>& v)
{
    std::vector<T>().swap(v);
}

} // namespace

TReportQueryRows::TReportQueryRows(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void TReportQueryRows::SetFields(const QStringList& fields)
{
    beginResetModel();
    m_fields = fields;
    m_captions = fields;
    Release(m_text);
    Release(m_bounds);
    Release(m_rows);
    endResetModel();
}

void TReportQueryRows::SetCaptions(const QStringList& captions)
{
    for (int i = 0; i < m_captions.size() && i < captions.size(); ++i)
        m_captions[i] = captions[i];
    if (!m_captions.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_captions.size()) - 1);
}

void TReportQueryRows::Clear()
{
    beginResetModel();
    Release(m_text);
    Release(m_bounds);
    Release(m_rows);
    endResetModel();
}

bool TReportQueryRows::Load(QSqlQuery& query)
{
    beginResetModel();
    Release(m_text);
    Release(m_bounds);
    Release(m_rows);
    const QSqlRecord record = query.record();
    std::vector<int> source; // per piece: the query's column, -1 for none
    std::vector<bool> day;
    for (const QString& field : std::as_const(m_fields)) {
        source.push_back(record.indexOf(field));
        day.push_back(field.compare(QLatin1String("syrq"), Qt::CaseInsensitive) == 0);
    }
    source.push_back(record.indexOf(QStringLiteral("bm")));
    day.push_back(false);
    bool ok = true;
    while (ok && query.next()) {
        m_rows.push_back(quint32(m_bounds.size()));
        for (size_t piece = 0; piece < source.size(); ++piece) {
            m_bounds.push_back(quint32(m_text.size()));
            if (source[piece] < 0)
                continue;
            QString text = OleToStr(query.value(source[piece]));
            if (day[piece])
                text = DayOf(text);
            if (m_text.size() + size_t(text.size()) >= kMostText) {
                ok = false;
                break;
            }
            const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
            m_text.insert(m_text.end(), units, units + text.size());
        }
        m_bounds.push_back(quint32(m_text.size()));
        // Row starts are 32-bit too.
        ok = ok && m_bounds.size() < kMostText;
    }
    if (!ok || query.lastError().isValid()) {
        Release(m_text);
        Release(m_bounds);
        Release(m_rows);
        ok = false;
    }
    endResetModel();
    return ok;
}

QString TReportQueryRows::Piece(int row, int piece) const
{
    if (row < 0 || row >= int(m_rows.size()) || piece < 0 || piece >= Pieces())
        return {};
    const size_t first = m_rows[size_t(row)] + size_t(piece);
    const quint32 begin = m_bounds[first];
    const quint32 end = m_bounds[first + 1];
    return QString(reinterpret_cast<const QChar*>(m_text.data() + begin), qsizetype(end - begin));
}

QString TReportQueryRows::Text(int row, int column) const
{
    return column < 0 || column >= int(m_fields.size()) ? QString() : Piece(row, column);
}

QString TReportQueryRows::Code(int row) const
{
    return Piece(row, Pieces() - 1);
}

int TReportQueryRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TReportQueryRows::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant TReportQueryRows::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return Text(index.row(), index.column());
}

QVariant TReportQueryRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_captions.size())
        return m_captions[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TReportQueryRows::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool TReportQueryRows::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > int(m_rows.size()))
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
    return true;
}

} // namespace TestMethod
