/*
 * Keeps the Role table in one cached data set. Roles lists it with pending changes, Add, Change
 * and Delete edit the cache, and Save applies it and closes the shared Role and Power tables.
 * CheckDelete and CheckChange count system roles in the cache, so the last one can be neither
 * deleted nor unflagged. IsSystemAdministrator queries the User and Role tables straight through
 * the connection, so it sees only what is already stored.
 */
#include "shell/admin/users/RoleEditor.h"

#include "shell/admin/CachedRows.h"
#include "package/db/DataSet.h"
#include "package/files/SysFunction.h"
#include "package/intf/DBIntf.h"
#include "package/registry/Sys.h"

namespace {

TRoleData RowOf(const TDataSet& rows)
{
    return {GetStr(rows, QStringLiteral("id"), QString()), GetStr(rows, QStringLiteral("chs"), QString()),
            GetStr(rows, QStringLiteral("eng"), QString()), GetBoolean(rows, QStringLiteral("issys"), false)};
}

// Writes everything but the id, so it serves both new rows, where Add sets the id first, and
// existing ones.
void WriteRow(TDataSet& rows, const TRoleData& role)
{
    rows.SetFieldValue(QStringLiteral("chs"), role.chs);
    rows.SetFieldValue(QStringLiteral("eng"), role.eng);
    rows.SetFieldValue(QStringLiteral("issys"), role.issys ? 1 : 0);
}

// The first row of a query on the connection; false when there is none.
bool FirstRow(IDB& db, TDataSet& query, const QString& statement, const QVariantList& values)
{
    // Runs the statement with the values bound to its ? placeholders and leaves the first row
    // current.
    query.SetConnection(db.ADOConnection());
    query.SetSQL(statement, values);
    query.Open();
    if (query.IsEmpty())
        return false;
    query.First();
    return true;
}

} // namespace

TRoleEditor::TRoleEditor(IDB& db)
    : m_db(db)
    , m_roles(OpenCachedRows(db, QStringLiteral("SELECT * FROM Role ")))
{
}

TRoleEditor::~TRoleEditor()
{
    if (m_roles->Active())
        m_roles->CancelUpdates();
}

std::vector<TRoleData> TRoleEditor::Roles() const
{
    std::vector<TRoleData> roles;
    for (m_roles->First(); !m_roles->Eof(); m_roles->Next())
        roles.push_back(RowOf(*m_roles));
    return roles;
}

TRoleData TRoleEditor::Add(TRoleData role)
{
    // Any id in the given role is replaced by a fresh one.
    role.id = NewGuid();
    m_roles->Append();
    m_roles->SetFieldValue(QStringLiteral("id"), role.id);
    WriteRow(*m_roles, role);
    m_roles->Post();
    return role;
}

void TRoleEditor::Change(const TRoleData& role)
{
    // A role whose id is not cached is ignored without notice.
    if (!m_roles->Locate(QStringLiteral("id"), role.id))
        return;
    m_roles->Edit();
    WriteRow(*m_roles, role);
    m_roles->Post();
}

QString TRoleEditor::CheckDelete(const TRoleData& role, const QString& operatorAccount) const
{
    if (!role.issys)
        return QString();
    // The operator's status is read from the stored tables, not from this editor's pending
    // changes.
    if (!IsSystemAdministrator(m_db, operatorAccount))
        return QStringLiteral("系统角色不可以删除!");
    // The count includes the role itself. With two system roles the count is 2 and deletion is
    // allowed, which leaves one.
    int systemRoles = 0;
    for (const TRoleData& other : Roles())
        systemRoles += other.issys ? 1 : 0;
    if (systemRoles <= 1)
        return QStringLiteral("最后一个系统管理员角色不可以删除!");
    return QString();
}

QString TRoleEditor::CheckChange(const TRoleData& changed) const
{
    // Only clearing the flag can leave no system role, so a role that stays or becomes system
    // passes.
    if (changed.issys)
        return QString();
    bool wasSystem = false;
    int otherSystemRoles = 0;
    // wasSystem comes from the cached row, which is the state before this change. Unflagging A
    // while B is a system role gives otherSystemRoles 1, so the change passes.
    for (const TRoleData& role : Roles()) {
        if (role.id.compare(changed.id, Qt::CaseInsensitive) == 0)
            wasSystem = role.issys;
        else
            otherSystemRoles += role.issys ? 1 : 0;
    }
    if (wasSystem && otherSystemRoles == 0)
        return QStringLiteral("最后一个系统管理员角色不可以取消系统管理员!");
    return QString();
}

void TRoleEditor::Delete(const QString& id)
{
    if (m_roles->Locate(QStringLiteral("id"), id))
        m_roles->Delete();
}

bool TRoleEditor::Pending() const
{
    return m_roles->UpdatesPending();
}

void TRoleEditor::Save()
{
    // If this throws, the shared tables are not closed.
    m_roles->ApplyUpdates();
    // The shared tables read the saved roles (and their rights) again on next use.
    ISysData* tables = sys().SysData();
    tables->Role()->Close();
    tables->Power()->Close();
}

bool TRoleEditor::IsSystemAdministrator(IDB& db, const QString& account)
{
    if (account.isEmpty())
        return false;
    TDataSet user;
    if (!FirstRow(db, user, QStringLiteral("SELECT * FROM [User] WHERE zh=?"), {account}))
        return false;
    // A disabled account is never an administrator, even if its own issys flag is set.
    if (GetBoolean(user, QStringLiteral("disable"), false))
        return false;
    if (GetBoolean(user, QStringLiteral("issys"), false))
        return true;
    // Otherwise the user's role decides: a missing role, or one without the flag, gives false.
    TDataSet role;
    return FirstRow(db, role, QStringLiteral("SELECT * FROM [Role] WHERE id=?"),
                    {GetStr(user, QStringLiteral("roleid"), QString())})
        && GetBoolean(role, QStringLiteral("issys"), false);
}
