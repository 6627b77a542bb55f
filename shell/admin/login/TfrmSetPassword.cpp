/*
 * Modal dialog asking twice for the first password of an account. OK accepts only when
 * TLoginCheck::NewPasswordError gives an empty text, else shows that text.
 */
#include "shell/admin/login/TfrmSetPassword.h"

#include "ui_TfrmSetPassword.h"

#include "shell/admin/login/LoginCheck.h"
#include "package/registry/Sys.h"

TfrmSetPassword::TfrmSetPassword(const QString& account, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmSetPassword>())
{
    ui->setupUi(this);
    ui->lblAccount->setText(QStringLiteral("帐号 %1 还没有密码，请设置：").arg(account));
    connect(ui->btn3, &QPushButton::clicked, this, &TfrmSetPassword::btn3Click);
    connect(ui->btn1, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSetPassword::~TfrmSetPassword() = default;

QString TfrmSetPassword::Password() const
{
    // Only the first field is read; after acceptance it equals the second.
    return ui->tePWD1->text();
}

void TfrmSetPassword::btn3Click()
{
    const QString error = TLoginCheck::NewPasswordError(ui->tePWD1->text(), ui->tePWD2->text());
    if (error.isEmpty()) {
        accept();
        return;
    }
    sys().Dialogs()->ShowError(error);
    // The fields are not cleared; focus returns to the first for retyping.
    ui->tePWD1->setFocus();
}
