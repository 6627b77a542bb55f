#pragma once

#include "shell/admin/users/RoleEditor.h"
#include "package/ui/BaseForm.h"

#include <memory>

namespace Ui {
class TfrmEditRole;
}

// The editor of one role: Chinese and English name and the system-administrator
// flag. OK always accepts.
class TfrmEditRole : public TfrmBaseForm
{
    Q_OBJECT
public:
    TfrmEditRole(const TRoleData& role, QWidget* parent = nullptr);
    ~TfrmEditRole() override;

    // The role with the edited fields (the id as given).
    TRoleData Role() const;

private:
    std::unique_ptr<Ui::TfrmEditRole> ui;
    TRoleData m_role;
};
