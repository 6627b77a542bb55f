#pragma once

#include <QString>

#include <vector>

class ISysData;
class TDataSet;

// What the login dialog offers and accepts, without the dialog.
class TLoginCheck
{
public:
    struct TEntry
    {
        QString id;
        QString zh; // the account
    };

    // The accounts offered in the list: every user row that is neither a
    // system user nor disabled, in table order.
    static std::vector<TEntry> ListEntries(TDataSet& users);
    // The position of the entry whose account equals the text (letter case
    // ignored); -1 when none.
    static int IndexOf(const std::vector<TEntry>& entries, const QString& account);

    enum class TResult
    {
        Refused,
        Accepted,
        NoPassword, // a system account that may log in but has no password yet: set one first
    };

    // The login of the account box's text and the typed password: the user
    // row is the picked list entry's, or, for a text that matches no entry,
    // the row whose id is the text. The row must exist, not be disabled, and
    // have been picked from the list or be a system user; then a system
    // user's row without a password (pwd empty) gives NoPassword whatever was
    // typed (any other row without one is refused), and one with
    // a password is accepted when the typed one matches its hash.
    static TResult Check(ISysData& sysData, const std::vector<TEntry>& entries, const QString& account,
                         const QString& password);

    // Why a new password and its confirmation cannot be taken ("密码不能为空!",
    // "两次输入的密码不一致!"); empty when they can.
    static QString NewPasswordError(const QString& password, const QString& confirmation);

    // Stores the Argon2id hash of the new password in the row of an account
    // for which Check gives NoPassword; false (nothing written) for any other.
    // Raises on a database fault, also when the row changed in the table
    // since it was read.
    static bool SetPassword(ISysData& sysData, const std::vector<TEntry>& entries, const QString& account,
                            const QString& password);
};
