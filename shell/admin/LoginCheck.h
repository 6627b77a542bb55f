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

    // The login of the account box's text and the typed password: the user
    // row is the picked list entry's, or, for a text that matches no entry,
    // the row whose id is the text. Accepted when the row exists, is not
    // disabled, the password matches its hash, and the account was picked
    // from the list or the row is a system user.
    static bool Accept(ISysData& sysData, const std::vector<TEntry>& entries, const QString& account,
                       const QString& password);
};
