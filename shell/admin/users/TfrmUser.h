#pragma once

#include "shell/admin/users/UserEditor.h"
#include "package/ui/BaseForm.h"

#include <memory>

namespace Ui {
class TfrmUser;
}
class IDB;

// The user dialog: the roles as a tree under "全部", the users of the chosen
// role in a grid, new/change/delete, "保存" writes the pending changes,
// "保存并退出" writes and closes; closing otherwise discards them. System
// users are not listed.
class TfrmUser : public TfrmBaseForm
{
    Q_OBJECT
public:
    // db: the system database (borrowed).
    explicit TfrmUser(IDB& db, QWidget* parent = nullptr);
    ~TfrmUser() override;

    TUserEditor& Editor() const { return *m_editor; }
    // Selects the role node with that id; an empty id selects "全部".
    void SelectRole(const QString& roleId);

private:
    void act1Click();
    void act2Click();
    void act3Click();
    void act7Click();
    void act8Click();
    bool Save();
    QString SelectedRole() const;
    bool FocusedUser(TUserData& user) const;
    void FillGrid(const QString& focusId = QString());

    std::unique_ptr<Ui::TfrmUser> ui;
    std::unique_ptr<TUserEditor> m_editor;
};
