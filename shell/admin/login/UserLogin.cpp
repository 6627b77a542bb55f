/*
 * Logs the operator in without the network and sets the menus the account's rights allow, through
 * the host callbacks. DoLogin restores the last account from the system parameters, tries the
 * automatic login when stored as on, and otherwise runs the dialog, then stores the account and
 * the box for next time. LoadUserRights reads the account's User row and, unless it is a system
 * account, its Role row.
 */
#include "shell/admin/login/UserLogin.h"

#include "package/db/DataSet.h"
#include "package/db/SysData.h"
#include "package/files/SysFunction.h"
#include "package/registry/Sys.h"

#include <memory>

namespace {

// The first row of a query on the system database, values bound; nullptr
// when there is none. A failing query raises its database error.
std::unique_ptr<TDataSet> FirstRow(const QString& statement, const QVariantList& values)
{
    // Each row gets its own data set, owned by the caller and still open while it is read.
    auto query = std::make_unique<TDataSet>();
    query->SetConnection(sys().SysDB()->ADOConnection());
    query->SetSQL(statement, values);
    query->Open();
    if (query->IsEmpty())
        return nullptr;
    query->First();
    return query;
}

} // namespace

TUserLogin::TUserLogin(THost host)
    : m_host(std::move(host))
{
}

bool TUserLogin::DoLogin(bool force)
{
    TSys& s = sys();
    QString stored;
    // The stored account is taken only when none is set in memory.
    if (s.UserID().isEmpty() && GetSysParam(QStringLiteral("USERID"), stored))
        s.SetUserID(stored);

    QString autoLogin;
    // All four must hold: an account, no force, USERAUTO "True" in any case, and readable rights;
    // a failure of any falls through to the dialog.
    if (!s.UserID().isEmpty() && !force && GetSysParam(QStringLiteral("USERAUTO"), autoLogin)
        && autoLogin.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 && LoadUserRights()) {
        m_host.showOperator(s.UserID());
        return true;
    }

    QString account;
    bool automatic = false;
    // A cancel returns before UserID or the stored parameters change.
    if (!m_host.runDialog(account, automatic))
        return false;
    // Set before LoadUserRights, which reads the account from UserID.
    s.SetUserID(account);
    if (!LoadUserRights()) {
        // The parameters below are not written when rights cannot be read.
        m_host.terminate();
        return false;
    }
    m_host.showOperator(account);
    // Stored only after the rights loaded, for the next automatic login.
    UpdateSysParam(QStringLiteral("USERID"), account);
    UpdateSysParam(QStringLiteral("USERAUTO"), automatic ? QStringLiteral("True") : QStringLiteral("False"));
    return true;
}

bool TUserLogin::LoadUserRights()
{
    std::unique_ptr<TDataSet> user =
        FirstRow(QStringLiteral("SELECT * FROM [User] WHERE zh=?"), {sys().UserID()});
    // An unknown or disabled account returns false without touching the menus.
    if (!user || GetBoolean(*user, QStringLiteral("disable"), false))
        return false;
    // A system user gets the menus without its role being read.
    if (GetBoolean(*user, QStringLiteral("issys"), false)) {
        m_host.showAdminMenus(true);
        return true;
    }
    std::unique_ptr<TDataSet> role =
        FirstRow(QStringLiteral("SELECT * FROM [Role] WHERE id=?"), {GetStr(*user, QStringLiteral("roleid"), QString())});
    if (!role)
        return false;
    m_host.showAdminMenus(GetBoolean(*role, QStringLiteral("issys"), false));
    return true;
}
