#pragma once

#include "package/report/PrintData.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class TDataSet;

// A field as a template names it: its field name and its caption.
struct TReportField
{
    QString name;
    QString caption; // empty when the job gave none
};

// One data set of a report as the template sees it: fields found by caption
// or field name, and records read in order from the first. The data set of
// the job is borrowed: the object lives only while its job is current.
class TReportDataSet
{
public:
    virtual ~TReportDataSet() = default;

    const QString& Name() const { return m_name; }
    const QList<TReportField>& Fields() const { return m_fields; }
    // The field with that caption, else with that name (letter case ignored); -1 when none.
    int FieldIndex(const QString& captionOrName) const;

    virtual int RecordCount() const = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    // The field of the current record; null past the last record or when the data has no such column.
    virtual QVariant Value(int field) const = 0;

protected:
    explicit TReportDataSet(QString name)
        : m_name(std::move(name))
    {
    }
    QString m_name;
    QList<TReportField> m_fields;
};

// A function of the job: its name (taken from the declaration) and handler.
struct TReportFunction
{
    QString name;
    QString declaration;
    QString category;
    QString description;
    TPrintFunction handler;
};

// What a template of one job can reach: the job's data sets with their
// field captions, its user data sets, variables and functions. Made when a
// request prepares its job and dropped when the next one starts; dropping it
// never touches the job's data sets.
class TReportSource
{
public:
    TReportSource();
    ~TReportSource();
    TReportSource(const TReportSource&) = delete;
    TReportSource& operator=(const TReportSource&) = delete;

    // Takes the job's data sets, user data sets, variables and functions, in that order of lookup.
    static std::unique_ptr<TReportSource> FromJob(TPrintData& job);

    // Data sets first, then user data sets, each in the job's order.
    const std::vector<std::unique_ptr<TReportDataSet>>& DataSets() const { return m_dataSets; }
    // The first data set of that name (letter case ignored), or nullptr.
    TReportDataSet* FindDataSet(const QString& name) const;

    const QList<TPrintVar>& Variables() const { return m_variables; }
    bool FindVariable(const QString& name, QVariant& value) const;

    const QList<TReportFunction>& Functions() const { return m_functions; }
    const TReportFunction* FindFunction(const QString& name) const;

    // The name a function declaration declares: "function Round2(v: Double): String" -> "Round2".
    static QString FunctionName(const QString& declaration);

private:
    std::vector<std::unique_ptr<TReportDataSet>> m_dataSets;
    QList<TPrintVar> m_variables;
    QList<TReportFunction> m_functions;
};

// A value as report text: numbers without locale, dates as yyyy-MM-dd (with HH:mm:ss when timed).
QString ReportText(const QVariant& value);
