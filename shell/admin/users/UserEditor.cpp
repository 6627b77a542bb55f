/*
 * Edits the non-system users of the system database as a batch. The constructor opens cached row
 * sets of every role and of the users with issys=0, and the listing, add, change and delete calls
 * all work on the cached user rows through their shared cursor. Nothing reaches the database until
 * Save applies the pending updates and closes the shared User data set of sys(). An editor
 * destroyed with its row set active cancels whatever is still pending.
 */
#include "shell/admin/users/UserEditor.h"

#include "shell/admin/CachedRows.h"
#include "shell/admin/login/PasswordHash.h"
#include "package/db/DataSet.h"
#include "package/files/SysFunction.h"
#include "package/intf/DBIntf.h"
#include "package/registry/Sys.h"

namespace {

// Copies the row at the current cursor. passwordTouched and password keep their defaults, so the
// stored hash never leaves the row.
TUserData RowOf(const TDataSet& rows)
{
    TUserData user;
    user.id = GetStr(rows, QStringLiteral("id"), QString());
    user.roleid = GetStr(rows, QStringLiteral("roleid"), QString());
    user.chs = GetStr(rows, QStringLiteral("chs"), QString());
    user.eng = GetStr(rows, QStringLiteral("eng"), QString());
    user.zh = GetStr(rows, QStringLiteral("zh"), QString());
    user.issys = GetBoolean(rows, QStringLiteral("issys"), false);
    user.disable = GetBoolean(rows, QStringLiteral("disable"), false);
    return user;
}

// The caller must have put the current row into Append or Edit. id and roleid are not written
// here, so Change leaves a user's role as it was; the booleans are stored as 1 or 0.
void WriteRow(TDataSet& rows, const TUserData& user)
{
    rows.SetFieldValue(QStringLiteral("chs"), user.chs);
    rows.SetFieldValue(QStringLiteral("eng"), user.eng);
    rows.SetFieldValue(QStringLiteral("zh"), user.zh);
    rows.SetFieldValue(QStringLiteral("issys"), user.issys ? 1 : 0);
    rows.SetFieldValue(QStringLiteral("disable"), user.disable ? 1 : 0);
    if (user.passwordTouched)
        rows.SetFieldValue(QStringLiteral("pwd"), PasswordHash::Hash(user.password));
}

} // namespace

TUserEditor::TUserEditor(IDB& db)
    : m_db(db)
    , m_roles(OpenCachedRows(db, QStringLiteral("SELECT * FROM Role")))
    , m_users(OpenCachedRows(db, QStringLiteral("SELECT * FROM [User] WHERE issys=0")))
{
}

TUserEditor::~TUserEditor()
{
    if (m_users->Active())
        m_users->CancelUpdates();
}

std::vector<TRoleData> TUserEditor::Roles() const
{
    std::vector<TRoleData> roles;
    for (m_roles->First(); !m_roles->Eof(); m_roles->Next()) {
        roles.push_back({GetStr(*m_roles, QStringLiteral("id"), QString()),
                         GetStr(*m_roles, QStringLiteral("chs"), QString()),
                         GetStr(*m_roles, QStringLiteral("eng"), QString()),
                         GetBoolean(*m_roles, QStringLiteral("issys"), false)});
    }
    return roles;
}

std::vector<TUserData> TUserEditor::Users(const QString& roleId) const
{
    std::vector<TUserData> users;
    for (m_users->First(); !m_users->Eof(); m_users->Next()) {
        TUserData user = RowOf(*m_users);
        if (roleId.isEmpty() || user.roleid.compare(roleId, Qt::CaseInsensitive) == 0)
            users.push_back(user);
    }
    return users;
}

// Example: user A saving account "op" while user B has "OP" gets the duplicate message, because
// B's id differs and case is ignored. A's own row is skipped by the id test, and an empty id skips
// nobody.
QString TUserEditor::CheckAccount(const QString& id, const QString& account) const
{
    if (account.trimmed().isEmpty())
        return QStringLiteral("请输入用户帐号!");
    for (const TUserData& user : Users(QString())) {
        if (user.id.compare(id, Qt::CaseInsensitive) != 0 && user.zh.compare(account, Qt::CaseInsensitive) == 0)
            return QStringLiteral("用户帐号已存在!");
    }
    // The system users are not in the list but share the accounts.
    QVariant found;
    if (m_db.GetValue(QStringLiteral("SELECT id FROM [User] WHERE issys<>0 AND zh=?"), found, {account}))
        return QStringLiteral("用户帐号已存在!");
    return QString();
}

QString TUserEditor::Add(const TUserData& user)
{
    const QString id = NewGuid();
    // The copy forces passwordTouched, so a new row always gets a hash, even of an empty password.
    // It also clears issys, so the row fits the issys=0 filter of the cached set.
    TUserData stored = user;
    stored.passwordTouched = true;
    stored.issys = false;
    m_users->Append();
    m_users->SetFieldValue(QStringLiteral("id"), id);
    m_users->SetFieldValue(QStringLiteral("roleid"), user.roleid);
    WriteRow(*m_users, stored);
    m_users->Post();
    return id;
}

void TUserEditor::Change(const TUserData& user)
{
    // An unknown id leaves the row set untouched.
    if (!m_users->Locate(QStringLiteral("id"), user.id))
        return;
    m_users->Edit();
    WriteRow(*m_users, user);
    m_users->Post();
}

void TUserEditor::Delete(const QString& id)
{
    if (m_users->Locate(QStringLiteral("id"), id))
        m_users->Delete();
}

bool TUserEditor::Pending() const
{
    return m_users->UpdatesPending();
}

void TUserEditor::Save()
{
    m_users->ApplyUpdates();
    // Reached only when ApplyUpdates returns, so a failed write leaves the shared User table as it
    // was.
    sys().SysData()->User()->Close();
}
