#pragma once

#include "package/ui/BaseForm.h"

#include <memory>

namespace Ui {
class TfrmSetPassword;
}

// The dialog "设置密码" of an account that has no password yet: the new
// password twice. OK closes it only when both are equal and not empty, else
// shows why ("密码不能为空!", "两次输入的密码不一致!") and stays open; cancel
// closes it. Storing the password is the caller's (TLoginCheck::SetPassword).
class TfrmSetPassword : public TfrmBaseForm
{
    Q_OBJECT
public:
    // account: the account shown above the fields.
    explicit TfrmSetPassword(const QString& account, QWidget* parent = nullptr);
    ~TfrmSetPassword() override;

    QString Password() const;

private:
    void btn3Click();

    std::unique_ptr<Ui::TfrmSetPassword> ui;
};
