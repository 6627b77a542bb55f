#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QString>

class IDB;
class ISysData;
class TDataSet;

// One row of a system table carried between a data set and an editor.
// LoadFrom reads the current record (a missing column leaves the default);
// SaveTo writes into the record being appended or edited and never posts:
// the caller appends or edits before and posts after.
class QUENDA_EXPORT TDBItem
{
public:
    TDBItem() = default;
    virtual ~TDBItem() = default;

    // Finds the row by id in its shared query of the system tables of sys() and loads it.
    bool LoadByKey();
    // The same in the given system tables; false here.
    virtual bool LoadByKey(ISysData& sysData);
    // False when the data set has no current record (nothing is read then).
    virtual bool LoadFrom(const TDataSet& dataSet);
    // False when there is no record to write into (the inherited columns are then not written).
    virtual bool SaveTo(TDataSet& dataSet);

    QString id;
    QString chs;
    QString eng;

protected:
    static bool HasRecord(const TDataSet& dataSet);
};

// A unit of measure: factor k to its type's base unit (value in base = value × k).
class QUENDA_EXPORT TUnitListItem : public TDBItem
{
public:
    using TDBItem::LoadByKey;
    bool LoadByKey(ISysData& sysData) override;
    bool LoadFrom(const TDataSet& dataSet) override;
    bool SaveTo(TDataSet& dataSet) override;

    bool issys = false;
    float k = 0;
    QString utid;
    QString sign;
};

// An operator account; pwd holds the password hash.
class QUENDA_EXPORT TUserItem : public TDBItem
{
public:
    using TDBItem::LoadByKey;
    bool LoadByKey(ISysData& sysData) override;
    bool LoadFrom(const TDataSet& dataSet) override;
    bool SaveTo(TDataSet& dataSet) override;

    QString roleid;
    QString zh;
    QString pwd;
    bool issys = false;
    bool disable = false;
};

// One entry of the three-level text dictionary (area did, group gid, entry id).
class QUENDA_EXPORT TDictionaryItem
{
public:
    TDictionaryItem() = default;
    virtual ~TDictionaryItem() = default;

    // Reads the row of did, gid and id on TSys::SysDB (values bound, never spliced into the statement).
    bool LoadByKey();
    virtual bool LoadByKey(IDB& db);
    // False when a read failed.
    virtual bool LoadFrom(const TDataSet& dataSet);
    // False when a write failed (the record not in edit mode, a missing column).
    virtual bool SaveTo(TDataSet& dataSet);

    QString did;
    QString gid;
    QString id;
    QString title;
    QString value;
};
