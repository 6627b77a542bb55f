/*
 * Holds the login rules apart from the dialog. ListEntries builds the offered accounts, IndexOf
 * matches typed text against them, and Check and SetPassword both use LoadLoginUser, so they agree
 * on which row a text means and whether it may log in. SetPassword writes only in the case where
 * Check gives NoPassword.
 */
#include "shell/admin/login/LoginCheck.h"

#include "shell/admin/login/PasswordHash.h"
#include "package/db/DataSet.h"
#include "package/db/SysDataRows.h"
#include "package/files/SysFunction.h"
#include "package/intf/SysDataIntf.h"

std::vector<TLoginCheck::TEntry> TLoginCheck::ListEntries(TDataSet& users)
{
    std::vector<TEntry> entries;
    // An inactive user set gives an empty list.
    if (!users.Active())
        return entries;
    for (users.First(); !users.Eof(); users.Next()) {
        if (GetBoolean(users, QStringLiteral("issys"), false) || GetBoolean(users, QStringLiteral("disable"), false))
            continue;
        entries.push_back({GetStr(users, QStringLiteral("id"), QString()), GetStr(users, QStringLiteral("zh"), QString())});
    }
    // The cursor is returned to the first record after the scan.
    users.First();
    return entries;
}

int TLoginCheck::IndexOf(const std::vector<TEntry>& entries, const QString& account)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].zh.compare(account, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

namespace {

// The row of the account when it may log in at all.
bool LoadLoginUser(ISysData& sysData, const std::vector<TLoginCheck::TEntry>& entries, const QString& account,
                   TUserItem& user)
{
    const int picked = TLoginCheck::IndexOf(entries, account);
    // Text that matches no entry is taken as a row id. For example, "admin" loads the row with id
    // "admin", which is then let in only as a system user.
    user.id = picked >= 0 ? entries[size_t(picked)].id : account;
    // An empty id, from empty text or an entry without an id, is refused without a lookup.
    if (user.id.isEmpty() || !user.LoadByKey(sysData))
        return false;
    return !user.disable && (picked >= 0 || user.issys);
}

} // namespace

TLoginCheck::TResult TLoginCheck::Check(ISysData& sysData, const std::vector<TEntry>& entries, const QString& account,
                                        const QString& password)
{
    TUserItem user;
    if (!LoadLoginUser(sysData, entries, account, user))
        return TResult::Refused;
    // Only a system account (the administrator the installation seeds) sets
    // its first password at the login; an operator's account without one is
    // refused until an administrator gives it one in the user editor.
    if (user.pwd.isEmpty())
        return user.issys ? TResult::NoPassword : TResult::Refused;
    return PasswordHash::Verify(user.pwd, password) ? TResult::Accepted : TResult::Refused;
}

QString TLoginCheck::NewPasswordError(const QString& password, const QString& confirmation)
{
    if (password.isEmpty())
        return QStringLiteral("密码不能为空!");
    if (password != confirmation)
        return QStringLiteral("两次输入的密码不一致!");
    return QString();
}

bool TLoginCheck::SetPassword(ISysData& sysData, const std::vector<TEntry>& entries, const QString& account,
                              const QString& password)
{
    TUserItem user;
    // Repeats Check's NoPassword conditions: a non-empty password, a row that may log in, no
    // stored password, and a system user.
    if (password.isEmpty() || !LoadLoginUser(sysData, entries, account, user) || !user.pwd.isEmpty() || !user.issys)
        return false;
    TDataSet& users = *sysData.User();
    // The row is located in the live user table because the write goes through its cursor.
    if (!users.Locate(QStringLiteral("id"), user.id))
        return false;
    users.Edit();
    users.SetFieldValue(QStringLiteral("pwd"), PasswordHash::Hash(password));
    try {
        users.Post();
    } catch (...) {
        // The pending edit is cancelled before the error passes on, so the user set is not left in
        // edit state.
        users.Cancel();
        throw;
    }
    return true;
}
