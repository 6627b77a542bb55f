#pragma once

#include "shell/admin/users/UserEditor.h"
#include "package/ui/BaseForm.h"

#include <functional>
#include <memory>

namespace Ui {
class TfrmEditUser;
}

// The editor of one user: account, name, password and the disabled flag. The
// password field starts empty whatever is stored (a stored hash is never
// shown); only a touched field changes the password. OK accepts only an
// account that the check allows.
class TfrmEditUser : public TfrmBaseForm
{
    Q_OBJECT
public:
    // check: the reason an account is refused, empty when it is accepted.
    using TAccountCheck = std::function<QString(const QString& account)>;

    TfrmEditUser(const TUserData& user, TAccountCheck check, QWidget* parent = nullptr);
    ~TfrmEditUser() override;

    // The user with the edited fields (id and role as given).
    TUserData User() const;

private:
    void btn3Click();

    std::unique_ptr<Ui::TfrmEditUser> ui;
    TUserData m_user;
    TAccountCheck m_check;
    bool m_passwordTouched = false;
};
