/*
 * Login rules kept apart from the dialog. ListEntries reads the offered accounts from a user
 * dataset, IndexOf matches typed text against them, and Accept loads the user row and decides.
 */
#include "admin/LoginCheck.h"

#include "admin/PasswordHash.h"
#include "db/DataSet.h"
#include "db/SysDataRows.h"
#include "files/SysFunction.h"

std::vector<TLoginCheck::TEntry> TLoginCheck::ListEntries(TDataSet& users)
{
    std::vector<TEntry> entries;
    if (!users.Active())
        return entries;
    for (users.First(); !users.Eof(); users.Next()) {
        // System users and disabled users are left out, so they can never be picked from the list.
        if (GetBoolean(users, QStringLiteral("issys"), false) || GetBoolean(users, QStringLiteral("disable"), false))
            continue;
        entries.push_back({GetStr(users, QStringLiteral("id"), QString()), GetStr(users, QStringLiteral("zh"), QString())});
    }
    // Rewinds the cursor to the first row for the caller.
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

bool TLoginCheck::Accept(ISysData& sysData, const std::vector<TEntry>& entries, const QString& account,
                         const QString& password)
{
    const int picked = IndexOf(entries, account);
    TUserItem user;
    // Example: typed text "admin" that matches no entry is used as the id itself.
    user.id = picked >= 0 ? entries[size_t(picked)].id : account;
    if (user.id.isEmpty() || !user.LoadByKey(sysData))
        return false;
    if (user.disable)
        return false;
    if (!PasswordHash::Verify(user.pwd, password))
        return false;
    // A row reached through a typed id, not through the list, passes only when it is a system
    // user.
    return picked >= 0 || user.issys;
}
