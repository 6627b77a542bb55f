/*
 * Login dialog that fills its account box from TLoginCheck's entry list and leaves the check
 * itself to TLoginCheck. The entries are read once in the constructor into m_entries, and every
 * later check and password set uses that list. OK closes with Accepted only for an accepted login;
 * an account without a password goes through TfrmSetPassword first; a refusal or a raised error
 * leaves the dialog open.
 */
#include "shell/admin/login/TfrmLogin.h"

#include "ui_TfrmLogin.h"

#include "shell/admin/login/TfrmSetPassword.h"

#include "package/intf/SysDataIntf.h"
#include "package/registry/Sys.h"

TfrmLogin::TfrmLogin(ISysData& sysData, const QString& current, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmLogin>())
    , m_sysData(sysData)
{
    ui->setupUi(this);
    m_entries = TLoginCheck::ListEntries(*m_sysData.User());
    for (const TLoginCheck::TEntry& entry : m_entries)
        ui->cbbZH->addItem(entry.zh, entry.id);
    const int selected = TLoginCheck::IndexOf(m_entries, current);
    // An account not in the list selects the first entry, an empty list selects nothing; e.g.
    // entries {a, b} with current "c" gives index 0.
    ui->cbbZH->setCurrentIndex(selected >= 0 ? selected : (m_entries.empty() ? -1 : 0));
    ui->tePWD->clear();
    connect(ui->btn3, &QPushButton::clicked, this, &TfrmLogin::btn3Click);
    connect(ui->btn1, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmLogin::~TfrmLogin() = default;

QString TfrmLogin::Account() const
{
    // The box's text, which can be typed rather than picked from the list.
    return ui->cbbZH->currentText();
}

bool TfrmLogin::AutoLogin() const
{
    return ui->chkAuto->isChecked();
}

void TfrmLogin::showEvent(QShowEvent* event)
{
    TfrmBaseForm::showEvent(event);
    // Focus goes to the password once the dialog is shown, since the account is normally
    // preselected.
    ui->tePWD->setFocus();
}

void TfrmLogin::btn3Click()
{
    try {
        // Checked against the entry list read at construction, not a fresh read of the accounts.
        switch (TLoginCheck::Check(m_sysData, m_entries, Account(), ui->tePWD->text())) {
        case TLoginCheck::TResult::Accepted:
            accept();
            return;
        case TLoginCheck::TResult::NoPassword:
            SetFirstPassword();
            return;
        case TLoginCheck::TResult::Refused:
            break;
        }
        // Only Refused falls out of the switch to this message.
        sys().Dialogs()->ShowError(QStringLiteral("帐号或密码不对!"));
    } catch (const std::exception& e) {
        // A database fault while checking: reported, and the dialog stays open.
        sys().Dialogs()->ShowError(e);
    }
}

void TfrmLogin::SetFirstPassword()
{
    TfrmSetPassword dialog(Account(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Account() is read again after the modal dialog; a false result shows the same message as a
    // wrong password.
    if (TLoginCheck::SetPassword(m_sysData, m_entries, Account(), dialog.Password()))
        accept();
    else
        sys().Dialogs()->ShowError(QStringLiteral("帐号或密码不对!"));
}
