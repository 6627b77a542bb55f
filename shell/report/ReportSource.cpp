/*
 * Builds the report's view of one print job. FromJob wraps each database data set and each user
 * data set of the job in a TReportDataSet, and copies the job's variables and functions, so the
 * template side can look all of them up by name with letter case ignored. Database wrappers keep a
 * reference to the job's TDataSet and read its current row on demand. User wrappers keep a
 * reference to the job's lists and move their own record counter. FieldIndex prefers captions to
 * names, and ReportText turns any value into printed text.
 */
#include "shell/report/ReportSource.h"

#include "package/db/DataSet.h"
#include "package/files/SysFunction.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// A data set of the job with the field aliases of its "field=caption" lines.
// Fields the lines name come first, in their order; fields of the data set
// without a line follow under their own names.
class TDBReportDataSet : public TReportDataSet
{
public:
    // An alias line "id=Number" gives field "id" with caption "Number", and a line without "="
    // gives a field with no caption. A line whose field part is empty, such as "=x", is skipped.
    // The second loop adds only data set fields that no alias names, comparing without letter
    // case, so "ID" is not added again after "id".
    TDBReportDataSet(const QString& name, TDataSet& data, const QStringList& aliases)
        : TReportDataSet(name)
        , m_data(data)
    {
        for (const QString& line : aliases) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            const QString field = (eq < 0 ? line : line.left(eq)).trimmed();
            if (!field.isEmpty())
                m_fields.append({field, eq < 0 ? QString() : line.mid(eq + 1).trimmed()});
        }
        for (const QString& field : data.Fields()) {
            if (!HasField(field))
                m_fields.append({field, QString()});
        }
    }

    // An inactive data set reads as empty: no records, Eof true, and First and Next do nothing, so
    // a band over it yields no rows.
    int RecordCount() const override { return m_data.Active() ? m_data.RecordCount() : 0; }
    void First() override
    {
        if (m_data.Active())
            m_data.First();
    }
    void Next() override
    {
        if (m_data.Active())
            m_data.Next();
    }
    bool Eof() const override { return !m_data.Active() || m_data.Eof(); }
    QVariant Value(int field) const override
    {
        QVariant value;
        // The index is into m_fields, which can hold alias fields the data set lacks; value then
        // stays null unless FindField fills it.
        if (field < 0 || field >= m_fields.size() || !m_data.Active() || m_data.Eof())
            return value;
        m_data.FindField(m_fields[field].name, value);
        return value;
    }

private:
    bool HasField(const QString& name) const
    {
        for (const TReportField& f : m_fields) {
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }

    TDataSet& m_data;
};

// A user data set of the job: fields under their labels, records numbered from 0.
class TUserReportDataSet : public TReportDataSet
{
public:
    TUserReportDataSet(const QString& name, const TPrintUserDS& data)
        : TReportDataSet(name)
        , m_data(data)
    {
        // Captions are the keys of Values taken by position; a field past the Values count gets an
        // empty caption.
        for (int i = 0; i < data.Fields().size(); ++i)
            m_fields.append({data.Fields()[i], i < data.Values().Count() ? data.Values().Key(i) : QString()});
    }

    int RecordCount() const override { return m_data.RecordCount(); }
    void First() override { m_record = 0; }
    void Next() override { ++m_record; }
    // The position is only a counter: First resets it to 0 and Next raises it without bound, so
    // Eof holds from RecordCount on.
    bool Eof() const override { return m_record >= m_data.RecordCount(); }
    QVariant Value(int field) const override
    {
        // The index is checked against the Values count, not the Fields count. A value list
        // shorter than RecordCount also reads null for the later records.
        if (field < 0 || field >= m_data.Values().Count() || Eof())
            return {};
        const QStringList* values = m_data.Values().Object(field);
        return m_record < values->size() ? QVariant(values->at(m_record)) : QVariant();
    }

private:
    const TPrintUserDS& m_data;
    int m_record = 0;
};

} // namespace

// Two passes let a caption win over a name. With fields {a, caption "b"} and {b, no caption},
// looking up "b" returns 0.
int TReportDataSet::FieldIndex(const QString& captionOrName) const
{
    const QString wanted = captionOrName.trimmed();
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!m_fields[i].caption.isEmpty() && m_fields[i].caption.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TReportSource::TReportSource() = default;
TReportSource::~TReportSource() = default;

// Database data sets pair with DSNAMEList by position, and one past its end gets no aliases. They
// are pushed before user data sets, so FindDataSet finds a database data set before a user one of
// the same name.
std::unique_ptr<TReportSource> TReportSource::FromJob(TPrintData& job)
{
    auto source = std::make_unique<TReportSource>();
    if (job.HasVar()) {
        for (int i = 0; i < job.VarList().Count(); ++i)
            source->m_variables.append(*job.VarList().Object(i));
    }
    if (job.HasFunc()) {
        for (int i = 0; i < job.FuncList().Count(); ++i) {
            const TPrintFunc& f = *job.FuncList().Object(i);
            // The lookup name is parsed from the declaration, and the declaration itself is kept
            // alongside it.
            source->m_functions.append({FunctionName(f.Declaration), f.Declaration, f.Category, f.Description, f.Handler});
        }
    }
    if (job.HasDS()) {
        for (int i = 0; i < job.DSList().Count(); ++i) {
            const QStringList* aliases = i < job.DSNAMEList().Count() ? job.DSNAMEList().Object(i) : nullptr;
            source->m_dataSets.push_back(std::make_unique<TDBReportDataSet>(
                job.DSList().Key(i), *job.DSList().Object(i), aliases ? *aliases : QStringList()));
        }
    }
    if (job.HasUserDS()) {
        const auto& items = job.UserDSList().Items();
        for (int i = 0; i < items.Count(); ++i)
            source->m_dataSets.push_back(std::make_unique<TUserReportDataSet>(items.Key(i), *items.Object(i)));
    }
    return source;
}

TReportDataSet* TReportSource::FindDataSet(const QString& name) const
{
    for (const auto& ds : m_dataSets) {
        if (ds->Name().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return ds.get();
    }
    return nullptr;
}

bool TReportSource::FindVariable(const QString& name, QVariant& value) const
{
    for (const TPrintVar& v : m_variables) {
        if (v.Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
            value = v.Value;
            return true;
        }
    }
    return false;
}

const TReportFunction* TReportSource::FindFunction(const QString& name) const
{
    for (const TReportFunction& f : m_functions) {
        if (f.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

// "procedure  Foo(x)" gives "Foo". A declaration starting with "(" cannot match the pattern, so it
// comes back whole, trimmed.
QString TReportSource::FunctionName(const QString& declaration)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(?:(?:function|procedure)\\s+)?([^\\s(:;]+)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(declaration);
    return m.hasMatch() ? m.captured(1) : declaration.trimmed();
}

QString ReportText(const QVariant& value)
{
    switch (value.typeId()) {
    // A time of exactly 00:00 prints as a date only, so a real midnight time reads the same as a
    // plain date.
    case QMetaType::QDateTime: {
        const QDateTime t = value.toDateTime();
        return t.time() == QTime(0, 0) ? t.toString(QStringLiteral("yyyy-MM-dd"))
                                       : t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QString: {
        // A text column holding a date and time in ISO 8601, as the test
        // records keep it ("yyyy-MM-ddTHH:mm:ss"), prints as a date.
        static const QRegularExpression iso(
            QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d{1,3})?$"));
        const QString text = value.toString();
        // The pattern admits only this exact form with 0 to 3 fractional digits, so text with a
        // zone suffix stays text. A matching string Qt cannot parse, such as month 13, gives an
        // invalid QDateTime and prints unchanged.
        const QDateTime t = iso.match(text).hasMatch() ? QDateTime::fromString(text, Qt::ISODateWithMs) : QDateTime();
        return t.isValid() ? ReportText(QVariant(t)) : text;
    }
    default:
        // All other types, numbers included, go through OleToStr.
        return OleToStr(value);
    }
}
