/*
 * Shows the roles under a "全部" root and, in the grid, the users that TUserEditor returns for the
 * selected role, refilling the grid whenever the tree selection moves. Each grid row keeps its
 * user's id on the account cell, and FocusedUser looks that id up among the editor's users. The
 * handlers edit the editor's cache through TfrmEditUser and refill the grid focused on the
 * affected user. Nothing is written until Save hands the editor to SaveOrReport.
 */
#include "shell/admin/users/TfrmUser.h"
#include "shell/admin/SaveOrReport.h"

#include "ui_TfrmUser.h"

#include "shell/admin/users/TfrmEditUser.h"
#include "package/files/SysFunction.h"
#include "package/registry/Sys.h"
#include "package/ui/Guarded.h"

#include <QHeaderView>

namespace {
const int kIdRole = Qt::UserRole;
} // namespace

TfrmUser::TfrmUser(IDB& db, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmUser>())
    , m_editor(std::make_unique<TUserEditor>(db))
{
    ui->setupUi(this);
    const std::pair<QToolButton*, QAction*> tools[] = {
        {ui->tbtn1, ui->act1}, {ui->tbtn2, ui->act2}, {ui->tbtn3, ui->act3}, {ui->tbtn7, ui->act7}, {ui->tbtn8, ui->act8}};
    for (const auto& [button, action] : tools)
        button->setDefaultAction(action);
    connect(ui->act1, &QAction::triggered, this, [this] { Guarded(&TfrmUser::act1Click, this); });
    connect(ui->act2, &QAction::triggered, this, [this] { Guarded(&TfrmUser::act2Click, this); });
    connect(ui->act3, &QAction::triggered, this, [this] { Guarded(&TfrmUser::act3Click, this); });
    connect(ui->act7, &QAction::triggered, this, [this] { Guarded(&TfrmUser::act7Click, this); });
    connect(ui->act8, &QAction::triggered, this, [this] { Guarded(&TfrmUser::act8Click, this); });

    // The root carries no id, so choosing it makes SelectedRole empty.
    auto* all = new QTreeWidgetItem(ui->tvRole, QStringList{QStringLiteral("全部")});
    for (const TRoleData& role : m_editor->Roles()) {
        auto* node = new QTreeWidgetItem(all, QStringList{role.chs});
        node->setData(0, kIdRole, role.id);
    }
    ui->tvRole->expandAll();
    // Columns fit their contents except the name column, which takes the spare width. The splitter
    // starts at 180 and 440 pixels and gives any extra space to the grid side.
    QHeaderView* header = ui->grdUser->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    ui->splitter1->setStretchFactor(1, 1);
    ui->splitter1->setSizes({180, 440});
    connect(ui->tvRole, &QTreeWidget::currentItemChanged, this, [this] { FillGrid(); });
    ui->tvRole->setCurrentItem(all);
    // FillGrid is also called directly, because setCurrentItem signals only when the current item
    // actually changes.
    FillGrid();
}

TfrmUser::~TfrmUser() = default;

void TfrmUser::SelectRole(const QString& roleId)
{
    QTreeWidgetItem* all = ui->tvRole->topLevelItem(0);
    if (roleId.isEmpty()) {
        ui->tvRole->setCurrentItem(all);
        return;
    }
    // There is no break, and an id that matches no child leaves the selection as it was.
    for (int i = 0; i < all->childCount(); ++i) {
        if (all->child(i)->data(0, kIdRole).toString() == roleId)
            ui->tvRole->setCurrentItem(all->child(i));
    }
}

QString TfrmUser::SelectedRole() const
{
    QTreeWidgetItem* node = ui->tvRole->currentItem();
    return node ? node->data(0, kIdRole).toString() : QString();
}

void TfrmUser::FillGrid(const QString& focusId)
{
    const std::vector<TUserData> users = m_editor->Users(SelectedRole());
    ui->grdUser->setRowCount(int(users.size()));
    // The first row is focused by default, unless a row's id equals focusId.
    int focus = users.empty() ? -1 : 0;
    for (size_t i = 0; i < users.size(); ++i) {
        const TUserData& user = users[i];
        const int row = int(i);
        auto* account = new QTableWidgetItem(user.zh);
        account->setData(kIdRole, user.id);
        ui->grdUser->setItem(row, 0, account);
        ui->grdUser->setItem(row, 1, new QTableWidgetItem(user.chs));
        auto* disabled = new QTableWidgetItem();
        // Without Qt::ItemIsUserCheckable, the check box only shows the disabled flag and cannot
        // be toggled in the grid.
        disabled->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        disabled->setCheckState(user.disable ? Qt::Checked : Qt::Unchecked);
        ui->grdUser->setItem(row, 2, disabled);
        if (user.id == focusId)
            focus = row;
    }
    if (focus >= 0)
        ui->grdUser->setCurrentCell(focus, 0);
}

bool TfrmUser::FocusedUser(TUserData& user) const
{
    const int row = ui->grdUser->currentRow();
    if (row < 0 || !ui->grdUser->item(row, 0))
        return false;
    const QString id = ui->grdUser->item(row, 0)->data(kIdRole).toString();
    // The lookup uses an empty role id, as FillGrid does for the root node.
    for (const TUserData& candidate : m_editor->Users(QString())) {
        if (candidate.id == id) {
            user = candidate;
            return true;
        }
    }
    return false;
}

void TfrmUser::act1Click()
{
    const QString role = SelectedRole();
    // Adding needs a real role; the root node gives an empty id and is refused.
    if (role.isEmpty()) {
        sys().Dialogs()->ShowMessage(QStringLiteral("请先选择角色!"));
        return;
    }
    TUserData fresh;
    fresh.roleid = role;
    // A new user has no id yet, so the account is checked against an empty id.
    TfrmEditUser editor(fresh, [this](const QString& account) { return m_editor->CheckAccount(QString(), account); }, this);
    editor.setWindowTitle(ui->act1->text());
    if (editor.exec() != QDialog::Accepted)
        return;
    // The grid is refilled with focus on the id that Add returns, so the new user becomes current
    // if the selected role lists it.
    FillGrid(m_editor->Add(editor.User()));
}

void TfrmUser::act2Click()
{
    TUserData user;
    if (!FocusedUser(user))
        return;
    const QString id = user.id;
    // The user's own id goes to CheckAccount along with the account.
    TfrmEditUser editor(user, [this, id](const QString& account) { return m_editor->CheckAccount(id, account); }, this);
    editor.setWindowTitle(ui->act2->text());
    if (editor.exec() != QDialog::Accepted)
        return;
    m_editor->Change(editor.User());
    FillGrid(id);
}

void TfrmUser::act3Click()
{
    TUserData user;
    if (!FocusedUser(user))
        return;
    // System users are refused before the confirmation is asked.
    if (user.issys) {
        sys().Dialogs()->ShowMessage(QStringLiteral("系统用户不可以删除!"));
        return;
    }
    const QString name = user.zh + QLatin1Char('[') + user.chs + QLatin1Char(']');
    if (!sys().Dialogs()->Ask(QStringLiteral("提示"), Format(QStringLiteral("确定删除用户 %s?"), {name})))
        return;
    m_editor->Delete(user.id);
    // After the refill, focus goes back to the first row.
    FillGrid();
}

bool TfrmUser::Save()
{
    return SaveOrReport(*m_editor);
}

void TfrmUser::act7Click()
{
    if (Save())
        sys().Dialogs()->ShowInfo(QStringLiteral("保存成功!"));
}

void TfrmUser::act8Click()
{
    if (Save())
        accept();
}
