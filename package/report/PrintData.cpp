/*
 * Builds the data a report is printed from. TPrintUserDS keeps a user data set column by column: a
 * list of field names beside one string list per field, keyed by its label; TPrintUserDSList finds
 * such a set by name and hands each call on to it. TPrintData gathers the report file, connection,
 * document name, variables, functions and database data sets, making each container on first use
 * and emptying, not freeing, them in Clear.
 */
#include "package/report/PrintData.h"

#include "package/db/DataSet.h"

// ---- TPrintUserDS ------------------------------------------------------------------

TPrintUserDS::TPrintUserDS() = default;

TPrintUserDS::~TPrintUserDS()
{
    Clear();
}

// The field name goes to m_fields and its value list to m_values under the label, both at the same
// position, which is the returned field index.
int TPrintUserDS::AddUserDSField(const QString& field, const QString& label)
{
    m_values.Add(label, std::make_unique<QStringList>());
    m_fields.append(field);
    return int(m_fields.size()) - 1;
}

int TPrintUserDS::AddUserDSFields(const QStringList& fields, const QStringList& labels)
{
    int result = -1;
    for (int i = 0; i < fields.size(); ++i) {
        // Raises at the first field without a label; fields added before it stay.
        if (i >= labels.size())
            RaiseListIndexError(i);
        result = AddUserDSField(fields[i], labels[i]);
    }
    return result;
}

// The record count becomes the length of the list just written, e.g. two values in field 0 then
// one in field 1 leave a count of 1; the result is the value's position in its field.
int TPrintUserDS::AddUserDSValue(int fieldIndex, const QString& value)
{
    QStringList* values = m_values.Object(fieldIndex);
    values->append(value);
    m_recordCount = int(values->size());
    return m_recordCount - 1;
}

int TPrintUserDS::FieldOf(const QString& field) const
{
    // Case-insensitive, first match wins; -1 when no field has the name.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TPrintUserDS::AddUserDSValue(const QString& field, const QString& value)
{
    return AddUserDSValue(FieldOf(field), value);
}

int TPrintUserDS::AddUserDSValues(const QStringList& values)
{
    int result = -1;
    // values[i] goes to field i; the result is the last value's position, or -1 for an empty list.
    for (int i = 0; i < values.size(); ++i)
        result = AddUserDSValue(i, values[i]);
    return result;
}

QString TPrintUserDS::GetUserDSValue(const QString& field, int index) const
{
    const QStringList* values = m_values.Object(FieldOf(field));
    // The position is checked against the named field's own list, not against the record count.
    if (index < 0 || index >= values->size())
        RaiseListIndexError(index);
    return values->at(index);
}

void TPrintUserDS::Clear()
{
    m_recordCount = 0;
    m_fields.clear();
    m_values.Clear();
}

// ---- TPrintUserDSList ------------------------------------------------------------------

TPrintUserDSList::TPrintUserDSList() = default;

TPrintUserDSList::~TPrintUserDSList()
{
    Clear();
}

TPrintUserDS* TPrintUserDSList::GetPrintUserDS(const QString& name) const
{
    return m_items.Object(m_items.IndexOf(name));
}

int TPrintUserDSList::AddUserDSField(const QString& name, const QString& field, const QString& label)
{
    return GetPrintUserDS(name)->AddUserDSField(field, label);
}

int TPrintUserDSList::AddUserDSFields(const QString& name, const QStringList& fields, const QStringList& labels)
{
    return GetPrintUserDS(name)->AddUserDSFields(fields, labels);
}

int TPrintUserDSList::AddUserDSValue(const QString& name, int fieldIndex, const QString& value)
{
    return GetPrintUserDS(name)->AddUserDSValue(fieldIndex, value);
}

int TPrintUserDSList::AddUserDSValue(const QString& name, const QString& field, const QString& value)
{
    return GetPrintUserDS(name)->AddUserDSValue(field, value);
}

int TPrintUserDSList::AddUserDSValues(const QString& name, const QStringList& values)
{
    return GetPrintUserDS(name)->AddUserDSValues(values);
}

QString TPrintUserDSList::GetUserDSValue(const QString& name, const QString& field, int index) const
{
    return GetPrintUserDS(name)->GetUserDSValue(field, index);
}

void TPrintUserDSList::Clear()
{
    m_items.Clear();
}

// ---- TPrintData ------------------------------------------------------------------------

TPrintData::TPrintData() = default;

TPrintData::~TPrintData()
{
    Clear();
}

void TPrintData::AddDS(const QString& name, std::unique_ptr<TDataSet> dataSet, const QStringList& fieldList)
{
    // The data set and its field list are stored under the same name in two parallel lists.
    DSList().Add(name, std::move(dataSet));
    DSNAMEList().Add(name, std::make_unique<QStringList>(fieldList));
}

void TPrintData::AddVariable(const QString& category, const QString& name, const QVariant& value)
{
    // Keyed by the name alone; the category only travels in the record.
    VarList().Add(name, std::make_unique<TPrintVar>(TPrintVar{category, name, value}));
}

void TPrintData::AddFunction(const QString& declaration, const QString& category, const QString& description,
                             TPrintFunction handler)
{
    FuncList().Add(declaration,
                   std::make_unique<TPrintFunc>(TPrintFunc{declaration, category, description, std::move(handler)}));
}

// Creates the container on first access, so each accessor always has one to return; the Has*
// checks read the pointers directly so that asking never makes one.
template <class T>
static T& Made(std::unique_ptr<T>& container)
{
    if (!container)
        container = std::make_unique<T>();
    return *container;
}

TOwnedStringList<TPrintVar>& TPrintData::VarList()
{
    return Made(m_varList);
}

TOwnedStringList<TPrintFunc>& TPrintData::FuncList()
{
    return Made(m_funcList);
}

TOwnedStringList<TDataSet>& TPrintData::DSList()
{
    return Made(m_dsList);
}

TOwnedStringList<QStringList>& TPrintData::DSNAMEList()
{
    return Made(m_dsNameList);
}

TPrintUserDSList& TPrintData::UserDSList()
{
    return Made(m_userDSList);
}

bool TPrintData::HasVar() const
{
    return m_varList && m_varList->Count() > 0;
}

bool TPrintData::HasFunc() const
{
    return m_funcList && m_funcList->Count() > 0;
}

bool TPrintData::HasDS() const
{
    return m_dsList && m_dsList->Count() > 0;
}

bool TPrintData::HasUserDS() const
{
    return m_userDSList && m_userDSList->Items().Count() > 0;
}

void TPrintData::Clear()
{
    ReportFile.clear();
    Connection.clear();
    DocumentName.clear();
    if (m_varList)
        m_varList->Clear();
    if (m_funcList)
        m_funcList->Clear();
    if (m_dsList)
        m_dsList->Clear();
    if (m_dsNameList)
        m_dsNameList->Clear();
    if (m_userDSList)
        m_userDSList->Clear();
}

std::shared_ptr<TPrintData> NewPrintData()
{
    return std::make_shared<TPrintData>();
}
