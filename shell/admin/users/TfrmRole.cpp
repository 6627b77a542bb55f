/*
 * Lists the roles as top-level tree items, each carrying its role's id under kIdRole, and routes
 * the five toolbar actions through Guarded to handlers that open TfrmEditRole or ask before
 * deleting, then pass the result to the TRoleEditor. The tree only mirrors the editor: Selected
 * looks the current item's id up in Roles, so dialogs start from the cached data. Only Save writes
 * anything, through SaveOrReport.
 */
#include "shell/admin/users/TfrmRole.h"
#include "shell/admin/SaveOrReport.h"

#include "ui_TfrmRole.h"

#include "shell/admin/users/TfrmEditRole.h"
#include "package/files/SysFunction.h"
#include "package/registry/Sys.h"
#include "package/ui/Guarded.h"

namespace {
const int kIdRole = Qt::UserRole;
} // namespace

TfrmRole::TfrmRole(IDB& db, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmRole>())
    , m_editor(std::make_unique<TRoleEditor>(db))
{
    ui->setupUi(this);
    // Each tool button takes its action as the default, so button and menu run the same triggered
    // handler.
    const std::pair<QToolButton*, QAction*> tools[] = {
        {ui->tbtn1, ui->act1}, {ui->tbtn2, ui->act2}, {ui->tbtn3, ui->act3}, {ui->tbtn7, ui->act7}, {ui->tbtn8, ui->act8}};
    for (const auto& [button, action] : tools)
        button->setDefaultAction(action);
    connect(ui->act1, &QAction::triggered, this, [this] { Guarded(&TfrmRole::act1Click, this); });
    connect(ui->act2, &QAction::triggered, this, [this] { Guarded(&TfrmRole::act2Click, this); });
    connect(ui->act3, &QAction::triggered, this, [this] { Guarded(&TfrmRole::act3Click, this); });
    connect(ui->act7, &QAction::triggered, this, [this] { Guarded(&TfrmRole::act7Click, this); });
    connect(ui->act8, &QAction::triggered, this, [this] { Guarded(&TfrmRole::act8Click, this); });
    for (const TRoleData& role : m_editor->Roles())
        AddNode(role);
}

TfrmRole::~TfrmRole() = default;

QTreeWidgetItem* TfrmRole::AddNode(const TRoleData& role)
{
    auto* node = new QTreeWidgetItem(ui->tvRole, QStringList{role.chs});
    node->setData(0, kIdRole, role.id);
    return node;
}

// Fails when nothing is current or when the item's id is no longer among the editor's roles.
bool TfrmRole::Selected(TRoleData& role) const
{
    QTreeWidgetItem* node = ui->tvRole->currentItem();
    if (!node)
        return false;
    const QString id = node->data(0, kIdRole).toString();
    for (const TRoleData& candidate : m_editor->Roles()) {
        if (candidate.id == id) {
            role = candidate;
            return true;
        }
    }
    return false;
}

void TfrmRole::act1Click()
{
    TfrmEditRole editor(TRoleData{}, this);
    editor.setWindowTitle(ui->act1->text());
    if (editor.exec() != QDialog::Accepted)
        return;
    // Add gives the role its id; the new node carries that id and becomes current.
    const TRoleData role = m_editor->Add(editor.Role());
    ui->tvRole->setCurrentItem(AddNode(role));
}

void TfrmRole::act2Click()
{
    TRoleData role;
    if (!Selected(role)) {
        sys().Dialogs()->ShowMessage(QStringLiteral("请先选择角色!"));
        return;
    }
    TfrmEditRole editor(role, this);
    editor.setWindowTitle(ui->act2->text());
    if (editor.exec() != QDialog::Accepted)
        return;
    const TRoleData changed = editor.Role();
    // A refused change leaves both the cache and the tree as they were.
    const QString refused = m_editor->CheckChange(changed);
    if (!refused.isEmpty()) {
        sys().Dialogs()->ShowMessage(refused);
        return;
    }
    m_editor->Change(changed);
    ui->tvRole->currentItem()->setText(0, changed.chs);
}

void TfrmRole::act3Click()
{
    TRoleData role;
    if (!Selected(role)) {
        sys().Dialogs()->ShowMessage(QStringLiteral("请先选择角色!"));
        return;
    }
    // The logged-in user's id is passed as the operator account.
    const QString refused = m_editor->CheckDelete(role, sys().UserID());
    if (!refused.isEmpty()) {
        sys().Dialogs()->ShowMessage(refused);
        return;
    }
    if (!sys().Dialogs()->Ask(QStringLiteral("提示"), Format(QStringLiteral("确定删除角色 %s?"), {role.chs})))
        return;
    m_editor->Delete(role.id);
    QTreeWidgetItem* node = ui->tvRole->currentItem();
    // After the delete, the item that moved into its place becomes current, or else the last one.
    // Deleting index 2 of 3 leaves a count of 2, so item 1 is chosen; an empty list selects
    // nothing.
    const int index = ui->tvRole->indexOfTopLevelItem(node);
    delete node;
    const int count = ui->tvRole->topLevelItemCount();
    ui->tvRole->setCurrentItem(index < count ? ui->tvRole->topLevelItem(index)
                                             : (count > 0 ? ui->tvRole->topLevelItem(count - 1) : nullptr));
}

bool TfrmRole::Save()
{
    return SaveOrReport(*m_editor);
}

void TfrmRole::act7Click()
{
    if (Save())
        sys().Dialogs()->ShowInfo(QStringLiteral("保存成功!"));
}

void TfrmRole::act8Click()
{
    // A failed save keeps the dialog open with its changes.
    if (Save())
        accept();
}
