#pragma once

#include "package/registry/QuendaGlobal.h"
#include "package/registry/SysException.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TDataSet;

// An unsorted list of keys, each with an object the list owns. Repeated keys
// are kept; lookups by key ignore letter case and find the first. A position
// outside the list raises EListError.
template <class T>
class TOwnedStringList
{
public:
    int Count() const { return int(m_items.size()); }
    int Add(const QString& key, std::unique_ptr<T> object)
    {
        m_items.push_back({key, std::move(object)});
        return Count() - 1;
    }
    int IndexOf(const QString& key) const
    {
        for (int i = 0; i < Count(); ++i) {
            if (m_items[size_t(i)].key.compare(key, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    const QString& Key(int index) const { return At(index).key; }
    T* Object(int index) const { return At(index).object.get(); }
    // Frees every object, last first, then empties the list.
    void Clear()
    {
        while (!m_items.empty()) {
            std::unique_ptr<T> gone = std::move(m_items.back().object);
            m_items.pop_back();
        }
    }
    ~TOwnedStringList() { Clear(); }

private:
    struct Entry
    {
        QString key;
        std::unique_ptr<T> object;
    };
    const Entry& At(int index) const
    {
        if (index < 0 || index >= Count())
            RaiseListIndexError(index);
        return m_items[size_t(index)];
    }
    std::vector<Entry> m_items;
};

// A report variable.
struct QUENDA_EXPORT TPrintVar
{
    QString Category;
    QString Name;
    QVariant Value;
};

// A report function: the report engine calls the handler with the method name and its arguments.
using TPrintFunction = std::function<QVariant(const QString& methodName, QVariantList& params)>;

struct QUENDA_EXPORT TPrintFunc
{
    QString Declaration; // how the report engine declares the function
    QString Category;
    QString Description;
    TPrintFunction Handler;
};

// A user data set: an in-memory table of texts, one value list per field.
class QUENDA_EXPORT TPrintUserDS
{
public:
    TPrintUserDS();
    ~TPrintUserDS();

    // Adds a field with an empty value list under the label; returns the field's index.
    int AddUserDSField(const QString& field, const QString& label);
    // Line i of labels, then line i of fields, for every field; the last index, -1 when none.
    // Fewer labels than fields raise EListError at the first missing one, after the earlier fields were added.
    int AddUserDSFields(const QStringList& fields, const QStringList& labels);
    // Appends the value to the field's list; RecordCount becomes that list's length; returns the value's index.
    int AddUserDSValue(int fieldIndex, const QString& value);
    // The field found by name without regard to case; an unknown field raises EListError.
    int AddUserDSValue(const QString& field, const QString& value);
    // One record: line i into field i; the last index, -1 when empty.
    int AddUserDSValues(const QStringList& values);
    // Value number index of the field; raises EListError for an unknown field or index.
    QString GetUserDSValue(const QString& field, int index) const;
    int RecordCount() const { return m_recordCount; }
    void Clear();

    const QStringList& Fields() const { return m_fields; }
    // Key: the label given with the field; object: the field's values, record 0 first.
    const TOwnedStringList<QStringList>& Values() const { return m_values; }

private:
    int FieldOf(const QString& field) const;

    int m_recordCount = 0;
    QStringList m_fields;
    TOwnedStringList<QStringList> m_values;
};

// The user data sets of a report job, by name.
class QUENDA_EXPORT TPrintUserDSList
{
public:
    TPrintUserDSList();
    ~TPrintUserDSList();

    // The list itself: a producer adds a new TPrintUserDS under its name and the list owns it.
    TOwnedStringList<TPrintUserDS>& Items() { return m_items; }
    const TOwnedStringList<TPrintUserDS>& Items() const { return m_items; }
    // The data set of that name (letter case ignored); an unknown name raises EListError, nothing is made.
    TPrintUserDS* GetPrintUserDS(const QString& name) const;

    int AddUserDSField(const QString& name, const QString& field, const QString& label);
    int AddUserDSFields(const QString& name, const QStringList& fields, const QStringList& labels);
    int AddUserDSValue(const QString& name, int fieldIndex, const QString& value);
    int AddUserDSValue(const QString& name, const QString& field, const QString& value);
    int AddUserDSValues(const QString& name, const QStringList& values);
    QString GetUserDSValue(const QString& name, const QString& field, int index) const;
    // Frees every user data set.
    void Clear();

private:
    TOwnedStringList<TPrintUserDS> m_items;
};

// A report job: the template, the connection its own database parts use,
// named data sets with the captions of their fields, variables, functions and
// user data sets. A plain container that validates nothing. The producer and
// the report service share it (std::shared_ptr), so the service never holds a
// job its producer has freed. Containers are made on first request.
class QUENDA_EXPORT TPrintData
{
public:
    TPrintData();
    ~TPrintData();

    TPrintData(const TPrintData&) = delete;
    TPrintData& operator=(const TPrintData&) = delete;

    QString ReportFile; // full path of the ".fr3" template
    QString Connection; // name of the Qt SQL connection (IDB::ADOConnection); not owned
    // The name a printed or exported copy is proposed under, telling one
    // report of a template from another ("KELT01-0001": test and group);
    // no folder, no extension. Empty: the template's name.
    QString DocumentName;

    // The job owns the data set and its field list ("field=caption" lines) from now on.
    void AddDS(const QString& name, std::unique_ptr<TDataSet> dataSet, const QStringList& fieldList);
    void AddVariable(const QString& category, const QString& name, const QVariant& value);
    void AddFunction(const QString& declaration, const QString& category, const QString& description,
                     TPrintFunction handler);

    TOwnedStringList<TPrintVar>& VarList();
    TOwnedStringList<TPrintFunc>& FuncList();
    TOwnedStringList<TDataSet>& DSList();
    TOwnedStringList<QStringList>& DSNAMEList();
    TPrintUserDSList& UserDSList();

    // True when the container exists and holds an entry; never makes it.
    bool HasVar() const;
    bool HasFunc() const;
    bool HasDS() const;
    bool HasUserDS() const;

    // Empties the file and document names and the connection and frees every entry; the containers stay.
    void Clear();

private:
    std::unique_ptr<TOwnedStringList<TPrintVar>> m_varList;
    std::unique_ptr<TOwnedStringList<TPrintFunc>> m_funcList;
    std::unique_ptr<TOwnedStringList<TDataSet>> m_dsList;
    std::unique_ptr<TOwnedStringList<QStringList>> m_dsNameList;
    std::unique_ptr<TPrintUserDSList> m_userDSList;
};

// A new empty job made inside this library: its shared ownership record
// (and the code that frees it) stays valid when the plug-in that asked for
// it is unloaded while the report service still keeps the job.
QUENDA_EXPORT std::shared_ptr<TPrintData> NewPrintData();

