// The role and user dialogs: batch editing written only by saving, the
// checks before deleting, and passwords kept only as hashes.
#include "tests/support/ShellFixture.h"

#include "shell/admin/login/PasswordHash.h"
#include "shell/admin/users/TfrmRole.h"
#include "shell/admin/users/TfrmUser.h"
#include "shell/app/MainActions.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

using namespace shelltest;

namespace {

// Sets the line edit's text directly, without key events, so only the value read on OK counts.
void Fill(QWidget* editor, const char* name, const QString& text)
{
    editor->findChild<QLineEdit*>(name)->setText(text);
}

// Types the text as key presses, as an operator would.
void Type(QLineEdit* field, const QString& text)
{
    // Unlike setText in Fill, a key press carrying text is taken by QLineEdit as a user edit, so
    // textEdited is emitted for each character.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

void Ok(QWidget* editor)
{
    // This editor's OK is btn3; btn1 is used later to leave the editor in the unique-account test.
    editor->findChild<QPushButton*>("btn3")->click();
}

} // namespace

class Administration : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The user's password column holds a hash of "old", never the text itself; no login
        // happens here, each test calls Start.
        Sql({"INSERT INTO Role (id, chs, eng, issys) VALUES ('R1', '试验员', 'Tester', 0)",
             "INSERT INTO \"User\" (id, roleid, chs, zh, pwd, issys, disable) VALUES ('U1', 'R1', '张三', 'zhang', ?, 0, 0)"},
            {QuickHash("old")});
    }
    // Logged in as the account (the administrator when empty).
    void Start(const QString& account = QString())
    {
        // An empty account falls back to the administrator account macro; USERAUTO lets the window
        // log in without a prompt.
        SetParam("USERID", account.isEmpty() ? QString(OSTRANA_ADMIN_ACCOUNT) : account);
        SetParam("USERAUTO", "True");
        Window().FormCreate();
        ASSERT_FALSE(Window().Terminated());
    }
    static QAction* Act(QWidget* dialog, const char* name) { return dialog->findChild<QAction*>(name); }
    static void SelectNode(QWidget* dialog, const QString& text)
    {
        auto* tree = dialog->findChild<QTreeWidget*>("tvRole");
        // Qt::MatchRecursive also searches nested nodes, unlike Nodes, which lists only top-level
        // ones.
        const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty()) << qPrintable(text);
        tree->setCurrentItem(found.first());
    }
    static QStringList Nodes(QWidget* dialog)
    {
        QStringList texts;
        auto* tree = dialog->findChild<QTreeWidget*>("tvRole");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            texts << tree->topLevelItem(i)->text(0);
        return texts;
    }
    static QStringList GridAccounts(QWidget* dialog)
    {
        QStringList accounts;
        auto* grid = dialog->findChild<QTableWidget*>("grdUser");
        for (int r = 0; r < grid->rowCount(); ++r)
            accounts << grid->item(r, 0)->text() + (grid->item(r, 2)->checkState() == Qt::Checked ? "(停用)" : "");
        return accounts;
    }
};

TEST_F(Administration, RolesAreWrittenOnlyBySavingWithNewGuids)
{
    Start();
    {
        TfrmRole roles(*sys().SysDB());
        // The administrator role comes from the fixture's database; R1 was inserted in SetUp.
        EXPECT_EQ(Nodes(&roles), QStringList({"系统管理员", "试验员"}));
        WhenModal([](QWidget* editor) {
            Fill(editor, "techs", "操作员");
            Fill(editor, "teeng", "Operator");
            Ok(editor);
        });
        Act(&roles, "act1")->trigger();
        EXPECT_EQ(Nodes(&roles), QStringList({"系统管理员", "试验员", "操作员"}));
        // The added role exists only in the pending batch.
        EXPECT_EQ(Column("SELECT count(*) FROM Role"), QStringList({"2"})) << "nothing written before saving";

        SelectNode(&roles, "试验员");
        WhenModal([](QWidget* editor) {
            Fill(editor, "techs", "检测员");
            editor->findChild<QCheckBox*>("chkissys")->setChecked(true);
            Ok(editor);
        });
        Act(&roles, "act2")->trigger();
        Act(&roles, "act7")->trigger();
        EXPECT_EQ(dialog.calls, QStringList({"info: 保存成功!"}));
    }
    // Only the new role gets a 36-character id; existing rows keep theirs (R1 stays 2 long), and
    // R1 keeps its English name.
    EXPECT_EQ(Column("SELECT chs || '|' || eng || '|' || issys || '|' || length(id) FROM Role ORDER BY chs"),
              QStringList({"操作员|Operator|0|36", "检测员|Tester|1|2", "系统管理员|Administrator|1|5"}));

    {
        TfrmRole roles(*sys().SysDB());
        SelectNode(&roles, "操作员");
        dialog.answers = {true};
        Act(&roles, "act3")->trigger();
        EXPECT_EQ(dialog.calls.last(), "ask: 提示|确定删除角色 操作员?");
    }
    // The delete was confirmed but never saved, so destroying the dialog leaves all three roles.
    EXPECT_EQ(Column("SELECT count(*) FROM Role"), QStringList({"3"})) << "closing without saving discards the delete";
}

TEST_F(Administration, SystemRoleDeletionNeedsASystemAdministratorAndKeepsTheLastOne)
{
    Start();
    TfrmRole roles(*sys().SysDB());
    Act(&roles, "act3")->trigger();
    EXPECT_EQ(dialog.calls, QStringList({"message: 请先选择角色!"}));

    SelectNode(&roles, "系统管理员");
    Act(&roles, "act3")->trigger();
    // Only one system role exists, so deleting it is refused.
    EXPECT_EQ(dialog.calls.last(), "message: 最后一个系统管理员角色不可以删除!");

    WhenModal([](QWidget* editor) {
        Fill(editor, "techs", "第二管理员");
        editor->findChild<QCheckBox*>("chkissys")->setChecked(true);
        Ok(editor);
    });
    // The second system role is only pending, yet it already counts, so the next delete reaches
    // the prompt.
    Act(&roles, "act1")->trigger();
    SelectNode(&roles, "系统管理员");
    dialog.answers = {true};
    Act(&roles, "act3")->trigger();
    EXPECT_EQ(dialog.calls.last(), "ask: 提示|确定删除角色 系统管理员?");
    EXPECT_EQ(Nodes(&roles), QStringList({"试验员", "第二管理员"}));
    // After a delete the node that followed takes the selection.
    EXPECT_EQ(roles.findChild<QTreeWidget*>("tvRole")->currentItem()->text(0), "试验员")
        << "the next node is selected after a delete";
}

TEST_F(Administration, LastSystemRoleKeepsItsAdministratorFlag)
{
    Start();
    {
        TfrmRole roles(*sys().SysDB());
        SelectNode(&roles, "系统管理员");
        WhenModal([](QWidget* editor) {
            Fill(editor, "techs", "管理员");
            editor->findChild<QCheckBox*>("chkissys")->setChecked(false);
            Ok(editor);
        });
        Act(&roles, "act2")->trigger();
        // Clearing the flag on the only system role is refused before anything changes.
        EXPECT_EQ(dialog.calls, QStringList({"message: 最后一个系统管理员角色不可以取消系统管理员!"}));
        EXPECT_EQ(Nodes(&roles), QStringList({"系统管理员", "试验员"})) << "the refused change is not applied";
        // The refused edit left nothing in the batch.
        EXPECT_FALSE(roles.Editor().Pending());

        // With a second system role the first may give its flag up.
        SelectNode(&roles, "试验员");
        WhenModal([](QWidget* editor) {
            editor->findChild<QCheckBox*>("chkissys")->setChecked(true);
            Ok(editor);
        });
        Act(&roles, "act2")->trigger();
        SelectNode(&roles, "系统管理员");
        WhenModal([](QWidget* editor) {
            editor->findChild<QCheckBox*>("chkissys")->setChecked(false);
            Ok(editor);
        });
        // With 试验员 now a system role in the batch, the first may drop its flag.
        Act(&roles, "act2")->trigger();
        Act(&roles, "act7")->trigger();
        EXPECT_EQ(dialog.calls.last(), "info: 保存成功!");
    }
    EXPECT_EQ(Column("SELECT chs || '|' || issys FROM Role ORDER BY chs"),
              QStringList({"系统管理员|0", "试验员|1"}));
}

TEST_F(Administration, OrdinaryOperatorCannotDeleteASystemRole)
{
    Start("zhang");
    TfrmRole roles(*sys().SysDB());
    SelectNode(&roles, "系统管理员");
    Act(&roles, "act3")->trigger();
    // An ordinary operator gets a different refusal than the last-role message an administrator
    // sees.
    EXPECT_EQ(dialog.calls, QStringList({"message: 系统角色不可以删除!"}));
}

TEST_F(Administration, FailedSaveKeepsThePendingChanges)
{
    Start();
    TfrmRole roles(*sys().SysDB());
    SelectNode(&roles, "试验员");
    WhenModal([](QWidget* editor) {
        Fill(editor, "techs", "改名");
        Ok(editor);
    });
    Act(&roles, "act2")->trigger();
    // The row is removed behind the dialog, and saving the pending rename then fails.
    Sql({"DELETE FROM Role WHERE id='R1'"});
    Act(&roles, "act8")->trigger();
    EXPECT_EQ(dialog.calls, QStringList({"error: 保存失败!"}));
    // A failed save keeps the batch for another try.
    EXPECT_TRUE(roles.Editor().Pending());
    EXPECT_NE(roles.result(), QDialog::Accepted) << "the dialog stays open";
}

TEST_F(Administration, NewUserNeedsARoleAndIsStoredWithAnArgon2Hash)
{
    Start();
    TfrmUser users(*sys().SysDB());
    // Only non-system users are listed, and with the root node current all of them show.
    EXPECT_EQ(GridAccounts(&users), QStringList({"zhang"})) << "system users are not listed";
    Act(&users, "act1")->trigger();
    // Adding a user needs a role node; the root node is not one.
    EXPECT_EQ(dialog.calls, QStringList({"message: 请先选择角色!"})) << "not on the root node";

    SelectNode(&users, "试验员");
    WhenModal([](QWidget* editor) {
        Fill(editor, "tezh", "li");
        Fill(editor, "techs", "李四");
        Fill(editor, "tepwd", "Pw1");
        editor->findChild<QCheckBox*>("chkdisable")->setChecked(true);
        Ok(editor);
    });
    Act(&users, "act1")->trigger();
    // The disabled flag is shown as the "(停用)" suffix.
    EXPECT_EQ(GridAccounts(&users), QStringList({"zhang", "li(停用)"}));
    Act(&users, "act7")->trigger();
    EXPECT_EQ(dialog.calls.last(), "info: 保存成功!");

    const QStringList row = Column("SELECT roleid || '|' || chs || '|' || issys || '|' || disable || '|' || pwd "
                                   "FROM \"User\" WHERE zh='li'");
    ASSERT_EQ(row.size(), 1);
    const QStringList fields = row[0].split('|');
    // roleid is taken from the selected role node, R1.
    EXPECT_EQ(fields.mid(0, 4), QStringList({"R1", "李四", "0", "1"}));
    // Only the encoded Argon2id hash is stored, never the typed password.
    EXPECT_TRUE(fields[4].startsWith("$argon2id$")) << qPrintable(fields[4]);
    EXPECT_TRUE(PasswordHash::Verify(fields[4], "Pw1"));
    // Verify rejects the same password in another letter case.
    EXPECT_FALSE(PasswordHash::Verify(fields[4], "pw1")) << "letter case counts";
}

TEST_F(Administration, EditorNeverShowsTheHashAndKeepsItWhenThePasswordIsUntouched)
{
    Start();
    const QString stored = Column("SELECT pwd FROM \"User\" WHERE id='U1'").value(0);
    TfrmUser users(*sys().SysDB());
    // The sentinel tells whether the callback ran at all.
    QString shown = "<not shown>";
    WhenModal([&](QWidget* editor) {
        shown = editor->findChild<QLineEdit*>("tepwd")->text();
        Fill(editor, "techs", "张三丰");
        Ok(editor);
    });
    Act(&users, "act2")->trigger();
    // The editor opens with an empty password field instead of the hash.
    EXPECT_EQ(shown, "");
    Act(&users, "act7")->trigger();
    // Leaving the password field untouched saves the same hash text.
    EXPECT_EQ(Column("SELECT chs || '|' || pwd FROM \"User\" WHERE id='U1'"), QStringList({"张三丰|" + stored}));

    WhenModal([](QWidget* editor) {
        // Key presses mark the password as edited, so the save stores a new hash.
        Type(editor->findChild<QLineEdit*>("tepwd"), "new");
        Ok(editor);
    });
    Act(&users, "act2")->trigger();
    Act(&users, "act7")->trigger();
    const QString changed = Column("SELECT pwd FROM \"User\" WHERE id='U1'").value(0);
    EXPECT_NE(changed, stored);
    EXPECT_TRUE(PasswordHash::Verify(changed, "new"));
}

TEST_F(Administration, AccountsAreUniqueWithoutRegardToLetterCase)
{
    Start();
    TfrmUser users(*sys().SysDB());
    SelectNode(&users, "试验员");
    WhenModal([](QWidget* editor) {
        // The administrator account in capitals is refused as existing, though that user is never
        // listed.
        Fill(editor, "tezh", QString(OSTRANA_ADMIN_ACCOUNT).toUpper());
        Ok(editor);
        EXPECT_TRUE(editor->isVisible());
        // "ZHANG" clashes with the stored "zhang".
        Fill(editor, "tezh", "ZHANG");
        Ok(editor);
        EXPECT_TRUE(editor->isVisible());
        Fill(editor, "tezh", "");
        Ok(editor);
        // An empty account brings its own message and also keeps the editor open.
        EXPECT_TRUE(editor->isVisible());
        // btn1 leaves the editor without adding a user.
        editor->findChild<QPushButton*>("btn1")->click();
    });
    Act(&users, "act1")->trigger();
    EXPECT_EQ(dialog.calls, QStringList({"message: 用户帐号已存在!", "message: 用户帐号已存在!", "message: 请输入用户帐号!"}));
    // The three refused attempts added nothing to the batch.
    EXPECT_FALSE(users.Editor().Pending());
}

TEST_F(Administration, DeleteAsksWithAccountAndNameAndRoleNodesFilterTheGrid)
{
    // wang belongs to another role, so selecting 试验员 filters him out of the grid.
    Sql({"INSERT INTO \"User\" (id, roleid, chs, zh, pwd, issys, disable) VALUES ('U2', 'ADMIN', '王五', 'wang', '', 0, 0)"});
    Start();
    TfrmUser users(*sys().SysDB());
    EXPECT_EQ(GridAccounts(&users), QStringList({"zhang", "wang"}));
    SelectNode(&users, "试验员");
    EXPECT_EQ(GridAccounts(&users), QStringList({"zhang"}));
    // The first prompt is answered No and the second Yes.
    dialog.answers = {false, true};
    Act(&users, "act3")->trigger();
    EXPECT_EQ(GridAccounts(&users), QStringList({"zhang"})) << "No keeps the user";
    Act(&users, "act3")->trigger();
    EXPECT_EQ(dialog.calls, QStringList({"ask: 提示|确定删除用户 zhang[张三]?", "ask: 提示|确定删除用户 zhang[张三]?"}));
    EXPECT_EQ(GridAccounts(&users), QStringList());
    // act8 saves the batch and then accepts the dialog.
    Act(&users, "act8")->trigger();
    EXPECT_EQ(users.result(), QDialog::Accepted);
    // Only zhang was removed; wang is left among the non-system users.
    EXPECT_EQ(Column("SELECT zh FROM \"User\" WHERE issys=0"), QStringList({"wang"}));
}

TEST_F(Administration, CommandsOpenTheDialogsUnderTheirCaptions)
{
    Start();
    QString title;
    // Each callback records the title of the dialog its command opens, then closes it so Execute
    // returns.
    WhenModal([&](QWidget* d) {
        title = d->windowTitle();
        d->close();
    });
    Window().Actions().Execute("actUser");
    EXPECT_EQ(title, "用户管理");
    WhenModal([&](QWidget* d) {
        title = d->windowTitle();
        d->close();
    });
    // The role dialog is opened by the command named actRule.
    Window().Actions().Execute("actRule");
    EXPECT_EQ(title, "角色管理");
}
