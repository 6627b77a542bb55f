/*
 * Serves the system tables as lazily made, cached data sets over one borrowed connection. Each
 * table accessor goes through Shared, which makes, opens and unfilters the cached query. The
 * SysParam helpers build on those accessors and move the cursor of the shared SysParam query. The
 * remaining functions build the messages for a damaged or read-only system database file.
 */
#include "package/db/SysData.h"

#include "package/db/DB.h"
#include "package/db/DataSet.h"
#include "package/registry/Sys.h"
#include "package/files/SysFunction.h"
#include "package/intf/DBIntf.h"

#include <QFileInfo>

TSysData::TSysData(IDB* connection)
    : m_connection(connection)
{
}

TSysData::~TSysData() = default;

void TSysData::Install()
{
    // The factory reads sys().SysDB() at each call, so each TSysData made later takes whatever
    // connection is current then.
    sys().SetSysDataFactory([]() -> std::unique_ptr<ISysData> { return std::make_unique<TSysData>(sys().SysDB()); });
}

TDataSet* TSysData::Shared(std::unique_ptr<TDataSet>& query, const char* statement)
{
    if (!query) {
        query = std::make_unique<TDataSet>();
        query->SetSQL(QString::fromLatin1(statement));
    }
    // This is retried on every request, so a query closed by another user, or one whose opening
    // failed, is opened again. Without a connection the query stays closed.
    if (!query->Active() && m_connection)
        m_connection->OpenSQL(query.get());
    // A filter left by a previous user is switched off so the caller sees every row; the cursor
    // position is not reset.
    if (query->Filtered())
        query->SetFiltered(false);
    return query.get();
}

TDataSet* TSysData::Power()
{
    return Shared(m_power, "select * from Power");
}

TDataSet* TSysData::Role()
{
    return Shared(m_role, "select * from Role");
}

TDataSet* TSysData::SysParam()
{
    return Shared(m_sysParam, "select * from SysParam");
}

TDataSet* TSysData::UnitList()
{
    return Shared(m_unitList, "select * from UnitList");
}

TDataSet* TSysData::UnitType()
{
    return Shared(m_unitType, "select * from UnitType");
}

TDataSet* TSysData::User()
{
    // The brackets quote User, a reserved word in SQL.
    return Shared(m_user, "select * from [User]");
}

bool GetSysParam(ISysData& sysData, const QString& id, QString& value)
{
    TDataSet* query = sysData.SysParam();
    // A closed query answers false just like a missing id, and value is left untouched.
    if (!query->Active() || !query->Locate(QStringLiteral("id"), id))
        return false;
    value = GetStr(*query, QStringLiteral("value"), QString());
    return true;
}

bool UpdateSysParam(ISysData& sysData, const QString& id, const QString& value)
{
    TDataSet* query = nullptr;
    try {
        query = sysData.SysParam();
        if (!query->Active())
            return false;
        if (!query->Locate(QStringLiteral("id"), id)) {
            query->Append();
            query->SetFieldValue(QStringLiteral("id"), id);
            query->SetFieldValue(QStringLiteral("value"), value);
            query->Post();
        } else if (GetStr(*query, QStringLiteral("value"), QString()) != value) {
            // Compared exactly: a value that differs only in letter case is a new value too.
            query->Edit();
            query->SetFieldValue(QStringLiteral("value"), value);
            query->Post();
        }
        return true;
    } catch (...) {
        // Cancelling the pending Append or Edit keeps the shared query from staying in insert or
        // edit state for its next user.
        if (query)
            query->Cancel();
        return false;
    }
}

bool GetSysParam(const QString& id, QString& value)
{
    return GetSysParam(*sys().SysData(), id, value);
}

bool UpdateSysParam(const QString& id, const QString& value)
{
    try {
        // This try also catches a failure of sys().SysData() itself, which the other overload's
        // try does not cover.
        return UpdateSysParam(*sys().SysData(), id, value);
    } catch (...) {
        return false;
    }
}

QStringList SysDataTables()
{
    return {QStringLiteral("SysParam"), QStringLiteral("User"),     QStringLiteral("Role"),
            QStringLiteral("Power"),    QStringLiteral("UnitType"), QStringLiteral("UnitList"),
            QStringLiteral("Dictionary")};
}

namespace {
QString DamagedText(const QString& fileName, const QString& problem)
{
    return Format(QStringLiteral("系统数据库文件已损坏,未作任何改动: %s (%s)。请用备份替换它后重新启动。"), {fileName, problem});
}
} // namespace

QString SysDataProblem(IDB& connection, const QString& fileName)
{
    const QString problem = DatabaseProblem(connection.ADOConnection(), SysDataTables());
    if (problem.isEmpty())
        return {};
    return DamagedText(fileName, problem);
}

QString SysDataOpenProblem(const QString& fileName)
{
    // A missing path or a folder gets no message here; LookIntoDatabaseFile runs only on an
    // existing file.
    if (!QFileInfo(fileName).isFile())
        return {};
    const TDatabaseFileLook look = LookIntoDatabaseFile(fileName);
    return look.Damaged ? DamagedText(fileName, look.Detail) : QString();
}

QString SysDataReadOnlyText(const QString& fileName)
{
    return Format(QStringLiteral("系统数据库文件只读,任何改动都不能保存: %s (attempt to write a readonly database)。"),
                  {fileName});
}
