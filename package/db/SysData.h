#pragma once

#include "package/model/KeyDisplayValue.h"
#include "package/intf/SysDataIntf.h"

#include <QStringList>

#include <memory>

class IDB;
class TDataSet;

// The tables of the system database SysData.mdb, each as one query shared by
// every user: made and opened on the first request, handed out unfiltered
// but where the last user left it. A user that changed a table through a
// data set of its own closes the shared query, so the next request reads it
// again. A query whose opening failed is handed out closed.
class QUENDA_EXPORT TSysData : public TKeyDisplayValue, public virtual ISysData
{
public:
    // The connection is borrowed: TSys frees the system tables before its connections.
    explicit TSysData(IDB* connection);
    ~TSysData() override;

    // Makes TSys::SysData() answer with a TSysData over TSys::SysDB (the start-up calls it).
    static void Install();

    TDataSet* Power() override;
    TDataSet* Role() override;
    TDataSet* SysParam() override;
    TDataSet* UnitList() override;
    TDataSet* UnitType() override;
    TDataSet* User() override;

private:
    TDataSet* Shared(std::unique_ptr<TDataSet>& query, const char* statement);

    IDB* m_connection;
    std::unique_ptr<TDataSet> m_power;
    std::unique_ptr<TDataSet> m_role;
    std::unique_ptr<TDataSet> m_sysParam;
    std::unique_ptr<TDataSet> m_unitList;
    std::unique_ptr<TDataSet> m_unitType;
    std::unique_ptr<TDataSet> m_user;
};

// The value of the SysParam row with that id (ids compare without regard to
// case); false leaves the value as it was. Errors of the database pass through.
QUENDA_EXPORT bool GetSysParam(ISysData& sysData, const QString& id, QString& value);
// Stores the value under the id: a new row with only id and value, or the
// row's value when it differs in any way (letter case included). False when
// anything failed; the stored row is then unchanged.
QUENDA_EXPORT bool UpdateSysParam(ISysData& sysData, const QString& id, const QString& value);

// The same on the system tables of sys().
QUENDA_EXPORT bool GetSysParam(const QString& id, QString& value);
QUENDA_EXPORT bool UpdateSysParam(const QString& id, const QString& value);

// The tables every system database holds.
QUENDA_EXPORT QStringList SysDataTables();
// What keeps the connected system database from being used (DatabaseProblem
// with SysDataTables), naming the file; empty when it is sound. The start-up
// uses no system database with a problem, and nothing writes into one.
QUENDA_EXPORT QString SysDataProblem(IDB& connection, const QString& fileName);
// The message for a system database file that exists but holds no sound
// database (other bytes, cut short): the damaged-file message above with
// what a read-only look found; empty for a missing file, one that opens, or
// one that fails for another cause (LookIntoDatabaseFile names it).
QUENDA_EXPORT QString SysDataOpenProblem(const QString& fileName);
// The warning for a system database that the connection can only read.
QUENDA_EXPORT QString SysDataReadOnlyText(const QString& fileName);
