#pragma once

#include "shell/admin/login/LoginCheck.h"
#include "package/ui/BaseForm.h"

#include <memory>
#include <vector>

namespace Ui {
class TfrmLogin;
}
class ISysData;

// The login dialog "系统登录": the account (picked from the list of active
// accounts or typed), the password and the automatic-login box. OK closes
// the dialog only for an accepted login, else shows "帐号或密码不对!" and
// stays open; cancel closes it. An account without a password yet logs in
// only by setting one first ("设置密码"); cancelling that leaves the login
// dialog open and nothing stored.
class TfrmLogin : public TfrmBaseForm
{
    Q_OBJECT
public:
    // sysData: the system tables the accounts are read from (borrowed).
    // current: the account to select, when the list has it.
    TfrmLogin(ISysData& sysData, const QString& current, QWidget* parent = nullptr);
    ~TfrmLogin() override;

    QString Account() const;
    bool AutoLogin() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btn3Click();
    void SetFirstPassword();

    std::unique_ptr<Ui::TfrmLogin> ui;
    ISysData& m_sysData;
    std::vector<TLoginCheck::TEntry> m_entries;
};
