// Test management: new tests copied from a template under a key that must
// be a plain file name, renaming, deleting with or without the data files,
// the definition editors hosted and saved, and the test menus rebuilt.
#include "tests/support/ShellFixture.h"

#include "tests/support/AdminFixture.h"

#include "tests/support/Screenshot.h"
#include "shell/admin/tests/TestFiles.h"
#include "shell/admin/tests/TfrmAddTest.h"
#include "shell/admin/tests/TfrmTestManage.h"
#include "shell/app/MainActions.h"
#include "shell/app/MainRibbon.h"
#include "package/model/ParamAttrItem.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

using namespace shelltest;

namespace {

void Fill(QWidget* editor, const char* name, const QString& text)
{
    editor->findChild<QLineEdit*>(name)->setText(text);
}

void Click(QWidget* dialog, const char* button)
{
    dialog->findChild<QPushButton*>(button)->click();
}

// Texts of the menu's actions in order. A separator would appear as an empty string.
QStringList MenuItems(QMenu* menu)
{
    QStringList items;
    for (QAction* item : menu->actions())
        items << item->text();
    return items;
}

} // namespace

class TestManage : public ShellTest
{
protected:
    // MOD1 (category TC00) has a report, and STR1 (TC01) does not. STR1's "save" option is set to
    // "fail". TakeLog empties the log so each test sees only its own calls.
    void SetUp() override
    {
        ShellTest::SetUp();
        InstallTestPlugin();
        WriteTest("MOD1", "弹性模量一", "TC00", {{"panels", "1"}});
        WriteTest("STR1", "抗压强度一", "TC01", {{"panels", "1"}, {"save", "fail"}});
        ASSERT_TRUE(QDir(Path(".")).mkpath("test/prt"));
        ASSERT_TRUE(QDir(Path(".")).mkpath("index"));
        ASSERT_TRUE(QDir(Path(".")).mkpath("data"));
        WriteFile("test/prt/MOD1.fr3", "report of MOD1");
        AutoLogin();
        Window().FormCreate();
        ASSERT_FALSE(Window().Terminated());
        TakeLog();
    }
    void TearDown() override
    {
        // Closed editors free themselves later; their code goes with the plug-in.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShellTest::TearDown();
    }
    // ASSERT_TRUE inside this void helper returns from the helper only, not from the test. The
    // file is flushed and closed when QFile is destroyed.
    void WriteFile(const QString& name, const QByteArray& content)
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    static QAction* Act(QWidget* dialog, const char* name) { return dialog->findChild<QAction*>(name); }
    static QStringList Nodes(QWidget* dialog)
    {
        QStringList texts;
        auto* tree = dialog->findChild<QTreeWidget*>("tv1");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            texts << tree->topLevelItem(i)->text(0);
        return texts;
    }
    // Setting the current item drives the dialog the way a click would: it switches the editor and
    // the group title.
    static void Select(QWidget* dialog, int index)
    {
        auto* tree = dialog->findChild<QTreeWidget*>("tv1");
        tree->setCurrentItem(tree->topLevelItem(index));
    }
    // "key|chs|value|category" of a definition's root.
    QString Root(const QString& file)
    {
        TParamAttrList root;
        if (!GetRootParam(Path(file), "TEST", root))
            return "<none>";
        return QStringList{root.GetKey(), root.GetDisplay(), root.GetValue(), root.GetAttrValue("category")}.join('|');
    }
};

// act4 opens the add dialog inside the management dialog. Template 0 is MOD1, so the new test
// takes its category TC00, its library value and a copy of its report. It appears in category menu
// 0 and at index 2 of the test manager.
TEST_F(TestManage, NewTestIsCopiedFromItsTemplateAndLandsInItsCategoryMenu)
{
    WhenModal([this](QWidget* manage) {
        EXPECT_EQ(Nodes(manage), QStringList({"弹性模量一", "抗压强度一"}));
        WhenOtherModal(manage, [](QWidget* add) {
            EXPECT_EQ(add->windowTitle(), "新增试验");
            auto* templates = add->findChild<QComboBox*>("cbbmb");
            EXPECT_EQ(templates->count(), 2);
            templates->setCurrentIndex(0);
            // Choosing a template fills an empty key with the template's own key.
            EXPECT_EQ(add->findChild<QLineEdit*>("teKey")->text(), "MOD1") << "an empty key takes the template's";
            EXPECT_EQ(add->findChild<QLineEdit*>("teValue")->text(), "ShellFixTest.so");
            SaveScreenshot(*add, QStringLiteral("add-test"));
            Fill(add, "teKey", "MOD2");
            Fill(add, "teDisplay", "弹性模量二");
            Click(add, "btnOK");
        });
        Act(manage, "act4")->trigger();
        EXPECT_EQ(Nodes(manage), QStringList({"弹性模量一", "抗压强度一", "弹性模量二"}));
        // Closing the management dialog ends its modal loop, so Execute returns.
        manage->close();
    });
    Window().Actions().Execute("actTestManage");

    EXPECT_EQ(Root("test/xml/MOD2.xml"), "MOD2|弹性模量二|ShellFixTest.so|TC00");
    EXPECT_EQ(Root("test/xml/MOD1.xml"), "MOD1|弹性模量一|ShellFixTest.so|TC00");
    QFile report(Path("test/prt/MOD2.fr3"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_EQ(report.readAll(), "report of MOD1");
    EXPECT_EQ(MenuItems(Window().Ribbon().CategoryMenu(0)), QStringList({"弹性模量一", "弹性模量二"}));
    EXPECT_EQ(sys().TestManager()->IndexOf("MOD2"), 2);
}

// The checks run in order: template, key, name. Each failure leaves one message and the dialog not
// accepted.
TEST_F(TestManage, KeysThatAreNoPlainFileNameAreRefusedAndNothingIsWritten)
{
    TfrmAddTest add(TfrmAddTest::TMode::New, TSysRootIntfObj::ProgramFolder());
    add.btnOKClick();
    EXPECT_EQ(dialog.calls.last(), "error: 试验模板 不能为空!");
    add.findChild<QComboBox*>("cbbmb")->setCurrentIndex(1);
    // Cleared because choosing the template just filled the key with STR1.
    Fill(&add, "teKey", "");
    add.btnOKClick();
    EXPECT_EQ(dialog.calls.last(), "error: 试验编号 不能为空!");
    Fill(&add, "teKey", "X");
    Fill(&add, "teDisplay", "");
    add.btnOKClick();
    EXPECT_EQ(dialog.calls.last(), "error: 试验名称 不能为空!");
    Fill(&add, "teDisplay", "名称");

    // A snapshot of the definitions, compared after all the refused keys to prove nothing was
    // written.
    const QStringList before = QDir(Path("test/xml")).entryList(QDir::Files);
    for (const char* key : {"../x", "a/b", "a\\b", "..", ".", "x..y", "a:b", "a*b", "a?b", "a|b", " a", "a.", "\t"}) {
        dialog.calls.clear();
        Fill(&add, "teKey", QString::fromUtf8(key));
        add.btnOKClick();
        // The dialog shows exactly CheckKey's message, so the two stay in step. The next line
        // makes sure that message is not empty.
        EXPECT_EQ(dialog.calls, QStringList({"error: " + TestFiles::CheckKey(key)})) << key;
        EXPECT_FALSE(TestFiles::CheckKey(key).isEmpty()) << key;
        EXPECT_NE(add.result(), QDialog::Accepted) << key;
    }
    EXPECT_FALSE(QFileInfo::exists(Path("test/x.xml")));
    EXPECT_FALSE(QFileInfo::exists(Path("x.xml")));
    EXPECT_EQ(QDir(Path("test/xml")).entryList(QDir::Files), before);

    // An existing key is refused without touching that test's definition.
    Fill(&add, "teKey", "STR1");
    add.btnOKClick();
    EXPECT_EQ(dialog.calls.last(), "error: 试验编号 已经存在!");
    EXPECT_EQ(Root("test/xml/STR1.xml"), "STR1|抗压强度一|ShellFixTest.so|TC01") << "the existing test stays";

    // A template without a report: the definition only.
    Fill(&add, "teKey", "强度-2");
    add.btnOKClick();
    EXPECT_EQ(add.result(), QDialog::Accepted);
    EXPECT_EQ(Root("test/xml/强度-2.xml"), "强度-2|名称|ShellFixTest.so|TC01");
    EXPECT_FALSE(QFileInfo::exists(Path("test/prt/强度-2.fr3")));
}

// The change dialog locks the template and key, so only the name changes. The tree, the group
// title, the Changed flag, the file and the test manager all take the new name.
TEST_F(TestManage, RenamingChangesOnlyTheName)
{
    TfrmTestManage manage;
    Select(&manage, 1);
    WhenModal([](QWidget* change) {
        EXPECT_EQ(change->windowTitle(), "修改试验");
        EXPECT_FALSE(change->findChild<QComboBox*>("cbbmb")->isEnabled());
        EXPECT_TRUE(change->findChild<QLineEdit*>("teKey")->isReadOnly());
        EXPECT_EQ(change->findChild<QComboBox*>("cbbmb")->currentText(), "抗压强度一");
        Fill(change, "teDisplay", "抗压强度(新)");
        Click(change, "btnOK");
    });
    Act(&manage, "act5")->trigger();
    EXPECT_EQ(Nodes(&manage), QStringList({"弹性模量一", "抗压强度(新)"}));
    EXPECT_EQ(manage.findChild<QGroupBox*>("grp1")->title(), "抗压强度(新)");
    EXPECT_TRUE(manage.Changed());
    EXPECT_EQ(Root("test/xml/STR1.xml"), "STR1|抗压强度(新)|ShellFixTest.so|TC01");
    EXPECT_EQ(sys().TestManager()->GetTestInfo(1)->GetDisplay(), "抗压强度(新)");
}

TEST_F(TestManage, DeletingTakesOnlyTheTestsOwnFiles)
{
    WriteTest("MOD2", "弹性模量二", "TC00");
    sys().TestManager()->LoadFromFile(Path("test/xml/MOD2.xml"));
    for (const char* name : {"index/MOD2.mdb", "data/MOD2.mdb", "index/MOD1.mdb", "data/MOD1.mdb", "test/prt/MOD2.fr3"})
        WriteFile(name, "x");
    TfrmTestManage manage;
    // MOD1 is the test in use, so deleting it is refused before any confirmation. No modal handler
    // is registered for that attempt.
    ASSERT_TRUE(sys().Test());
    ASSERT_EQ(sys().Test()->GetKey(), "MOD1");
    Select(&manage, 0);
    Act(&manage, "act6")->trigger();
    EXPECT_EQ(dialog.calls.last(), "error: 试验在使用中,不能删除!");

    // Unticked: the databases stay.
    Select(&manage, 1);
    WhenModal([](QWidget* confirm) {
        EXPECT_EQ(confirm->windowTitle(), "删除试验");
        Click(confirm, "btnOK");
    });
    Act(&manage, "act6")->trigger();
    EXPECT_FALSE(QFileInfo::exists(Path("test/xml/STR1.xml")));
    EXPECT_EQ(Nodes(&manage), QStringList({"弹性模量一", "弹性模量二"}));
    EXPECT_EQ(sys().TestManager()->IndexOf("STR1"), -1);

    // The last node: the new last one is selected; its databases go with it.
    Select(&manage, 1);
    WhenModal([](QWidget* confirm) {
        confirm->findChild<QCheckBox*>("chkDeleteFile")->setChecked(true);
        SaveScreenshot(*confirm, QStringLiteral("delete-test"));
        Click(confirm, "btnOK");
    });
    // chkDeleteFile adds the test's index and data databases to its definition and report. MOD1's
    // files of the same kinds stay.
    Act(&manage, "act6")->trigger();
    EXPECT_EQ(Nodes(&manage), QStringList({"弹性模量一"}));
    EXPECT_EQ(manage.findChild<QTreeWidget*>("tv1")->currentItem()->text(0), "弹性模量一");
    for (const char* gone : {"test/xml/MOD2.xml", "test/prt/MOD2.fr3", "index/MOD2.mdb", "data/MOD2.mdb"})
        EXPECT_FALSE(QFileInfo::exists(Path(gone))) << gone;
    for (const char* kept : {"test/xml/MOD1.xml", "test/prt/MOD1.fr3", "index/MOD1.mdb", "data/MOD1.mdb"})
        EXPECT_TRUE(QFileInfo::exists(Path(kept))) << kept;
}

TEST_F(TestManage, DeleteNeverReachesOutsideTheProgramFolder)
{
    const QString folder = TSysRootIntfObj::ProgramFolder();
    WriteFile("outside.xml", "x");
    // Both calls return a message and delete nothing: one has a key that leaves the folder, the
    // other a definition outside test/xml.
    EXPECT_FALSE(TestFiles::DeleteTest(folder, "../outside", Path("outside.xml"), true).isEmpty());
    EXPECT_FALSE(TestFiles::DeleteTest(folder, "outside", Path("outside.xml"), true).isEmpty())
        << "a definition outside test/xml";
    EXPECT_TRUE(QFileInfo::exists(Path("outside.xml")));
}

// Selecting 0, 1, 0 creates both editors and keeps them, and only the selected one is shown. act7
// checks every editor before saving any, in tree order. STR1's failing save is reported by its
// name.
TEST_F(TestManage, EditorsAreHostedAndSavedTogether)
{
    {
        TfrmTestManage manage;
        Select(&manage, 0);
        Select(&manage, 1);
        Select(&manage, 0);
        EXPECT_EQ(manage.findChild<QGroupBox*>("grp1")->title(), "弹性模量一");
        QWidget* first = manage.findChild<QWidget*>("TestSettings_MOD1");
        QWidget* second = manage.findChild<QWidget*>("TestSettings_STR1");
        ASSERT_TRUE(first && second);
        EXPECT_FALSE(first->isHidden());
        EXPECT_TRUE(second->isHidden()) << "only the selected test's editor shows";
        manage.resize(900, 600);
        SaveScreenshot(manage, QStringLiteral("test-manage"));
        EXPECT_TRUE(TakeLog().isEmpty()) << "the editors are asked nothing before saving";
        Act(&manage, "act7")->trigger();
        EXPECT_EQ(TakeLog(), QStringList({"CheckData TestSettings_MOD1", "CheckData TestSettings_STR1",
                                          "SaveData TestSettings_MOD1", "SaveData TestSettings_STR1"}));
        EXPECT_EQ(dialog.calls, QStringList({"error: 抗压强度一  保存失败!"}));
    }
    // Destroying the management dialog closes each hosted editor, in tree order.
    EXPECT_EQ(TakeLog(), QStringList({"CloseUI TestSettings_MOD1", "CloseUI TestSettings_STR1"}));
}
