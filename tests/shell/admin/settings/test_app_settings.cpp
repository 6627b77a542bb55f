// The system-parameter dialog with its category list and the button dialog:
// what they change in App.xml, in SysParam and on the main window at once.
#include "tests/support/ShellFixture.h"

#include "tests/support/AdminFixture.h"

#include "tests/support/Screenshot.h"
#include "shell/admin/settings/TfrmAPPParamSettings.h"
#include "shell/admin/settings/TfrmDispButton.h"
#include "shell/app/MainActions.h"
#include "shell/app/MainRibbon.h"
#include "package/model/ParamAttrItem.h"
#include "shell/services/AppConfig.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

using namespace shelltest;

namespace {

// The cell item must already exist. Its text changes as a user edit would change it.
void SetCell(QWidget* dialog, const char* grid, int row, int column, const QString& text)
{
    dialog->findChild<QTableWidget*>(grid)->item(row, column)->setText(text);
}

void Click(QWidget* dialog, const char* button)
{
    dialog->findChild<QPushButton*>(button)->click();
}

// The category names as App.xml holds them now.
QStringList SavedCategories()
{
    // Reads App.xml afresh from the program folder, so this shows what was saved, not what the
    // dialog holds in memory. Entries come back as "code=name".
    TAPPConfig saved;
    saved.LoadFromFile(TSysRootIntfObj::ProgramFolder() + "App.xml");
    QStringList list;
    saved.GetList("TESTCATEGORY", list);
    return list;
}

} // namespace

class AppSettings : public ShellTest
{
protected:
    // Logs in and builds the main window. The fatal check stops a test before any dialog action if
    // start-up ended.
    void SetUp() override
    {
        ShellTest::SetUp();
        AutoLogin();
        Window().FormCreate();
        ASSERT_FALSE(Window().Terminated());
    }
    // Renames the first category in the list opened from the parameter dialog.
    static void RenameFirstCategory(QWidget* params, const QString& name)
    {
        // The handler must be registered before btnCategory is clicked, since the click blocks in
        // the modal list. name is captured by value because the lambda runs later.
        WhenOtherModal(params, [name](QWidget* list) {
            EXPECT_EQ(list->windowTitle(), "试验类别");
            auto* grid = list->findChild<QTableWidget*>("grdList");
            EXPECT_EQ(grid->item(0, 0)->text(), "TC00");
            EXPECT_FALSE(grid->item(0, 0)->flags() & Qt::ItemIsEditable) << "the code is read-only";
            // Column 1 holds the name. Column 0 holds the code, checked just above to be
            // read-only.
            SetCell(list, "grdList", 0, 1, name);
            Click(list, "btnOK");
        });
        params->findChild<QToolButton*>("btnCategory")->click();
    }
};

// One OK applies three changes at once. A period of 0.5 s becomes a 500 ms timer. 1024*768
// replaces maximised with that size. The renamed category reaches the ribbon, SysParam and
// App.xml.
TEST_F(AppSettings, ParameterDialogAppliesTimeWindowAndCategoriesAtOnce)
{
    TfrmMain& w = Window();
    WhenModal([](QWidget* params) {
        EXPECT_EQ(params->windowTitle(), "系统参数");
        auto* grid = params->findChild<QTableWidget*>("grdParam");
        ASSERT_EQ(grid->rowCount(), 3);
        EXPECT_EQ(grid->item(0, 0)->text(), "采样周期(秒)");
        EXPECT_EQ(grid->item(1, 0)->text(), "窗口大小");
        EXPECT_EQ(grid->item(2, 0)->text(), "试验类别");
        auto* window = params->findChild<QComboBox*>("cbbWINDOW");
        EXPECT_EQ(window->count(), 5);
        EXPECT_EQ(window->currentText(), "最大化");
        SaveScreenshot(*params, QStringLiteral("app-params"));
        SetCell(params, "grdParam", 0, 1, "0.5");
        window->setCurrentText("1024*768");
        RenameFirstCategory(params, "混凝土弹模");
        Click(params, "btnOK");
    });
    w.Actions().Execute("actSysParam");

    EXPECT_EQ(w.TimerInterval(), 500);
    EXPECT_FALSE(w.isMaximized());
    EXPECT_EQ(w.size(), QSize(1024, 768));
    EXPECT_EQ(w.Ribbon().Button("bbtnTestCategory0")->text(), "混凝土弹模");
    // '_' in LIKE matches exactly one character, so this selects DISPLAYBUTTON_01TC0 to TC2 in id
    // order.
    EXPECT_EQ(Column("SELECT chs FROM SysParam WHERE id LIKE 'DISPLAYBUTTON_01TC_' ORDER BY id"),
              QStringList({"混凝土弹模", "抗压强度", "其他试验"}));
    EXPECT_EQ(SavedCategories(), QStringList({"TC00=混凝土弹模", "TC01=抗压强度", "TC02=其他试验"}));
    TAPPConfig saved;
    saved.LoadFromFile(Path("App.xml"));
    EXPECT_EQ(saved.GetValue("TIME"), "0.5");
    EXPECT_EQ(saved.GetValue("WINDOW"), "1024*768");
}

// OK in the category list writes SysParam at once, so the rename survives cancelling the parameter
// dialog. App.xml stays byte for byte, and the ribbon keeps its old text.
TEST_F(AppSettings, CancelledParameterDialogKeepsTheCategoryRowsAndLeavesAppXml)
{
    // Closed so the same QFile can be reopened for the comparison after the dialog.
    QFile file(Path("App.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    WhenModal([](QWidget* params) {
        RenameFirstCategory(params, "改名");
        Click(params, "btnCancel");
    });
    Window().Actions().Execute("actSysParam");
    EXPECT_EQ(Column("SELECT chs FROM SysParam WHERE id = 'DISPLAYBUTTON_01TC0'"), QStringList({"改名"}));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(Window().Ribbon().Button("bbtnTestCategory0")->text(), "弹性模量");
}

// The grid gets one row per entry in the tree, so a tree with only TIME gives one row. The
// category button then reports the missing TESTCATEGORY entry instead of opening a list.
TEST_F(AppSettings, CategoryButtonWithoutCategoriesSaysSo)
{
    TParamAttrList tree;
    tree.Append("TIME")->SetValue("0.2");
    // Built directly, not executed, so btnCategoryClick is called by the test and needs no modal
    // handler.
    TfrmAPPParamSettings params(tree, *sys().SysDB());
    EXPECT_EQ(params.findChild<QTableWidget*>("grdParam")->rowCount(), 1);
    params.btnCategoryClick();
    EXPECT_EQ(dialog.calls, QStringList({"error: 找不到 TESTCATEGORY"}));
}

// A window size written into App.xml by hand, none of the offered choices:
// the dialog shows it, and OK after changing only the period keeps it.
class StoredWindowSize : public ShellTest
{
protected:
    // App.xml is changed before AutoLogin and FormCreate, so the main window starts at 1600x900.
    void SetUp() override
    {
        ShellTest::SetUp();
        TAPPConfig config;
        config.LoadFromFile(Path("App.xml"));
        config.SetValue("WINDOW", "1600*900");
        config.SaveToFile(QString());
        AutoLogin();
        Window().FormCreate();
        ASSERT_FALSE(Window().Terminated());
    }
};

TEST_F(StoredWindowSize, AStoredSizeThatIsNoChoiceSurvivesOK)
{
    TfrmMain& w = Window();
    EXPECT_EQ(w.size(), QSize(1600, 900));
    QStringList offered;
    // offered is captured by reference and filled while Execute runs, before the checks below it.
    WhenModal([&offered](QWidget* params) {
        auto* window = params->findChild<QComboBox*>("cbbWINDOW");
        for (int i = 0; i < window->count(); ++i)
            offered << window->itemText(i);
        EXPECT_EQ(window->currentText(), "1600*900");
        SaveScreenshot(*params, QStringLiteral("app-params-stored-size"));
        SetCell(params, "grdParam", 0, 1, "0.5");
        Click(params, "btnOK");
    });
    w.Actions().Execute("actSysParam");
    // The stored value is added ahead of the five fixed choices, giving six items.
    EXPECT_EQ(offered.size(), 6) << "the stored size and the five choices";
    EXPECT_EQ(offered.value(0), "1600*900");
    TAPPConfig saved;
    saved.LoadFromFile(Path("App.xml"));
    EXPECT_EQ(saved.GetValue("TIME"), "0.5");
    EXPECT_EQ(saved.GetValue("WINDOW"), "1600*900");
    EXPECT_EQ(w.TimerInterval(), 500);
    EXPECT_EQ(w.size(), QSize(1600, 900));
}

class ButtonDialog : public AppSettings
{
protected:
    // Finds the first row whose column 0 equals name and unticks its column 1 check box. A name
    // not found is a non-fatal failure, so the test goes on.
    static void Untick(QWidget* buttons, const QString& name)
    {
        auto* grid = buttons->findChild<QTableWidget*>("grdButton");
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (grid->item(r, 0)->text() == name) {
                grid->item(r, 1)->setCheckState(Qt::Unchecked);
                return;
            }
        }
        ADD_FAILURE() << qPrintable(name);
    }
};

// The dialog lists 16 buttons. Unticking 退出 hides only bbtnExit, and bbtnEnd stays. The choice is
// stored as "False" in DISPLAYBUTTON_14. Cancel after unticking 结束一组 leaves DISPLAYBUTTON_13
// "True".
TEST_F(ButtonDialog, UntickedExitButtonIsHiddenAtOnce)
{
    TfrmMain& w = Window();
    ASSERT_TRUE(w.Ribbon().Button("bbtnExit")->isVisible());
    WhenModal([](QWidget* buttons) {
        EXPECT_EQ(buttons->windowTitle(), "菜单管理");
        EXPECT_EQ(buttons->findChild<QTableWidget*>("grdButton")->rowCount(), 16);
        SaveScreenshot(*buttons, QStringLiteral("disp-buttons"));
        Untick(buttons, "退出");
        Click(buttons, "btnOK");
    });
    w.Actions().Execute("actButton");
    EXPECT_FALSE(w.Ribbon().Button("bbtnExit")->isVisible());
    EXPECT_TRUE(w.Ribbon().Button("bbtnEnd")->isVisible());
    EXPECT_EQ(Column("SELECT value FROM SysParam WHERE id = 'DISPLAYBUTTON_14'"), QStringList({"False"}));

    WhenModal([](QWidget* buttons) {
        Untick(buttons, "结束一组");
        Click(buttons, "btnCancel");
    });
    w.Actions().Execute("actButton");
    EXPECT_TRUE(w.Ribbon().Button("bbtnEndGroup")->isVisible());
    EXPECT_EQ(Column("SELECT value FROM SysParam WHERE id = 'DISPLAYBUTTON_13'"), QStringList({"True"}));
}

TEST_F(ButtonDialog, FailedWriteKeepsTheDialogAndItsChanges)
{
    // The trigger makes any UPDATE of DISPLAYBUTTON_13 fail with an SQLite abort.
    Sql({"CREATE TRIGGER refuse BEFORE UPDATE ON SysParam WHEN NEW.id = 'DISPLAYBUTTON_13' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END"});
    // Built directly, not executed, so result() stays below Accepted unless btnOKClick accepts.
    TfrmDispButton buttons(*sys().SysDB());
    Untick(&buttons, "退出");
    Untick(&buttons, "结束一组");
    buttons.btnOKClick();
    EXPECT_EQ(dialog.calls, QStringList({"error: 保存失败!"}));
    EXPECT_NE(buttons.result(), QDialog::Accepted);
    // The unticks stay in the editor after the failure, so a second OK retries the same two
    // changes.
    EXPECT_TRUE(buttons.Editor().Pending());
    EXPECT_EQ(Column("SELECT value FROM SysParam WHERE id IN ('DISPLAYBUTTON_13', 'DISPLAYBUTTON_14') ORDER BY id"),
              QStringList({"True", "True"}))
        << "one batch: the row before the refused one is not written either";
    Sql({"DROP TRIGGER refuse"});
    buttons.btnOKClick();
    EXPECT_EQ(buttons.result(), QDialog::Accepted);
    EXPECT_EQ(Column("SELECT value FROM SysParam WHERE id IN ('DISPLAYBUTTON_13', 'DISPLAYBUTTON_14') ORDER BY id"),
              QStringList({"False", "False"}));
}
