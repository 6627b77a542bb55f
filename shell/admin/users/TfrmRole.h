#pragma once

#include "shell/admin/users/RoleEditor.h"
#include "package/ui/BaseForm.h"

#include <memory>

namespace Ui {
class TfrmRole;
}
class IDB;
class QTreeWidgetItem;

// The role dialog: the roles as a list, new/change/delete, "保存" writes the
// pending changes, "保存并退出" writes and closes; closing otherwise discards them.
class TfrmRole : public TfrmBaseForm
{
    Q_OBJECT
public:
    // db: the system database (borrowed).
    explicit TfrmRole(IDB& db, QWidget* parent = nullptr);
    ~TfrmRole() override;

    TRoleEditor& Editor() const { return *m_editor; }

private:
    void act1Click();
    void act2Click();
    void act3Click();
    void act7Click();
    void act8Click();
    bool Save();
    QTreeWidgetItem* AddNode(const TRoleData& role);
    bool Selected(TRoleData& role) const;

    std::unique_ptr<Ui::TfrmRole> ui;
    std::unique_ptr<TRoleEditor> m_editor;
};
