/*
 * Reads the after-sales contact from the system parameters and shows it in the about window, whose
 * fields can be read back through Tel and QQ.
 */
#include "shell/admin/TfrmAbout.h"

#include "ui_TfrmAbout.h"

#include "package/db/SysData.h"
#include "package/registry/Sys.h"

TAfterSalesContact TAfterSalesContact::FromSysParam()
{
    TAfterSalesContact contact;
    // Without a system database the contact stays empty and nothing fails.
    if (ISysData* sysData = sys().SysData()) {
        GetSysParam(*sysData, QStringLiteral("AFTERSALETEL"), contact.tel);
        GetSysParam(*sysData, QStringLiteral("AFTERSALEQQ"), contact.qq);
    }
    return contact;
}

TfrmAbout::TfrmAbout(const TAfterSalesContact& contact, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmAbout>())
{
    ui->setupUi(this);
    ui->edtTel->setText(contact.tel);
    ui->edtQQ->setText(contact.qq);
    // Close accepts the dialog; it has no other result.
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmAbout::~TfrmAbout() = default;

QString TfrmAbout::Tel() const
{
    return ui->edtTel->text();
}

QString TfrmAbout::QQ() const
{
    return ui->edtQQ->text();
}
