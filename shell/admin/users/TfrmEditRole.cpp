/*
 * Shows one role's names and system flag in the dialog's fields and returns them in a copy of the
 * given role, so its id passes through unchanged.
 */
#include "shell/admin/users/TfrmEditRole.h"

#include "ui_TfrmEditRole.h"

TfrmEditRole::TfrmEditRole(const TRoleData& role, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmEditRole>())
    , m_role(role)
{
    ui->setupUi(this);
    ui->techs->setText(role.chs);
    ui->teeng->setText(role.eng);
    ui->chkissys->setChecked(role.issys);
}

TfrmEditRole::~TfrmEditRole() = default;

TRoleData TfrmEditRole::Role() const
{
    TRoleData role = m_role;
    role.chs = ui->techs->text();
    role.eng = ui->teeng->text();
    role.issys = ui->chkissys->isChecked();
    return role;
}
