/*
 * Fills the user dialog from the given user and tracks whether the password field was edited. On
 * OK it runs the account check before accepting, and User reads the fields back into a copy of the
 * given user.
 */
#include "shell/admin/users/TfrmEditUser.h"

#include "ui_TfrmEditUser.h"

#include "package/registry/Sys.h"

TfrmEditUser::TfrmEditUser(const TUserData& user, TAccountCheck check, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmEditUser>())
    , m_user(user)
    , m_check(std::move(check))
{
    ui->setupUi(this);
    ui->tezh->setText(user.zh);
    ui->techs->setText(user.chs);
    ui->tepwd->clear();
    // An empty id means a new user, which gets no placeholder.
    if (!user.id.isEmpty())
        ui->tepwd->setPlaceholderText(QStringLiteral("不修改"));
    ui->chkdisable->setChecked(user.disable);
    connect(ui->tepwd, &QLineEdit::textEdited, this, [this] { m_passwordTouched = true; });
    connect(ui->btn3, &QPushButton::clicked, this, &TfrmEditUser::btn3Click);
}

TfrmEditUser::~TfrmEditUser() = default;

TUserData TfrmEditUser::User() const
{
    TUserData user = m_user;
    user.zh = ui->tezh->text().trimmed();
    user.chs = ui->techs->text();
    user.disable = ui->chkdisable->isChecked();
    // A new user, with an empty id, always counts as touched, so its password is written even when
    // the field is left blank.
    user.passwordTouched = m_passwordTouched || user.id.isEmpty();
    user.password = ui->tepwd->text();
    return user;
}

void TfrmEditUser::btn3Click()
{
    try {
        // With no check, every account is accepted.
        const QString refused = m_check ? m_check(User().zh) : QString();
        if (!refused.isEmpty()) {
            sys().Dialogs()->ShowMessage(refused);
            return;
        }
        accept();
    } catch (const std::exception& e) {
        sys().Dialogs()->ShowError(e);
    }
}
