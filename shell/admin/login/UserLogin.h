#pragma once

#include <QString>

#include <functional>

// The login of the operator without the network: the stored automatic login
// or the login dialog, and the rights that the account's role gives (the
// three administrative submenus). The main window supplies what it shows.
class TUserLogin
{
public:
    struct THost
    {
        // Status panel 0 shows the account.
        std::function<void(const QString& account)> showOperator;
        // Shows or hides the submenus "试验功能", "设备功能", "系统功能".
        std::function<void(bool visible)> showAdminMenus;
        // The modal login dialog: false when cancelled, else the account box's
        // text and the automatic-login box.
        std::function<bool(QString& account, bool& autoLogin)> runDialog;
        // Minimises the window and tells the program to end.
        std::function<void()> terminate;
    };

    explicit TUserLogin(THost host);

    // True when an operator is logged in. force skips the automatic login
    // (a new login on the operator's panel). A cancelled dialog changes
    // nothing; an accepted account whose rights cannot be read ends the program.
    bool DoLogin(bool force);
    // Reads the account TSys::UserID and its role and shows or hides the
    // administrative submenus. False when the account is unknown or disabled,
    // or a user's role is missing.
    bool LoadUserRights();

private:
    THost m_host;
};
