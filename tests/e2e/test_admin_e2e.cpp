// Administration through the main program with the real plug-ins: a test
// added from the default elastic-modulus definition is listed, loads with
// its own databases, reaches the machine and is deleted with its data
// files; a start-up whose controller does not answer opens the connection
// dialog.
#include "tests/support/E2EProgram.h"

#include "tests/support/AdminFixture.h"
#include "tests/support/Screenshot.h"

#include "shell/app/MainActions.h"
#include "shell/app/MainRibbon.h"
#include "package/files/PackedXml.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

using namespace e2etest;
using namespace shelltest;

namespace {

// Fixture for the administration tests: each test runs on a program folder set up by SetUpProgram
// with the device and test plug-ins and the Lumo definition and databases, and passes the options
// --failure-load 250000.
class AdminEndToEnd : public E2EProgram
{
protected:
    void SetUp() override
    {
        SetUpProgram({"device/Vek.so", "UDPDLL.so", "test/Lumo.so", "test/xml/LUMO01.xml", "test/index/Lumo.mdb",
                      "test/data/Lumo.mdb"},
                     {"--failure-load", "250000"});
    }
    void TearDown() override
    {
        // Objects scheduled with deleteLater, such as closed dialogs, are deleted here while the
        // program still exists, instead of after E2EProgram::TearDown has taken it down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        E2EProgram::TearDown();
    }
    // Looks only in the ribbon's first category menu and compares exact captions; nullptr when
    // nothing matches, which the first test uses to show a deleted test has left the menu.
    QAction* MenuItem(const QString& caption)
    {
        for (QAction* item : Window().Ribbon().CategoryMenu(0)->actions()) {
            if (item->text() == caption)
                return item;
        }
        return nullptr;
    }
    // Runs the action in the test-management dialog opened by its command.
    void InTestManage(const std::function<void(QWidget*)>& action)
    {
        // The command's dialog runs modally, so the handler must be registered before Execute;
        // closing the dialog inside the handler is what lets Execute return.
        WhenModal([action](QWidget* manage) {
            action(manage);
            manage->close();
        });
        Window().Actions().Execute("actTestManage");
    }
};

TEST_F(AdminEndToEnd, TestFromTheDefaultDefinitionLoadsRunsAndGoesWithItsData)
{
    Window().FormCreate();
    ASSERT_TRUE(sys().Test());
    // act4 opens a second modal dialog from the manager, so its handler is set before the trigger:
    // it picks the elastic-modulus definition by caption, then gives key MOD9 and the display name
    // that becomes the menu caption.
    InTestManage([](QWidget* manage) {
        WhenOtherModal(manage, [](QWidget* add) {
            add->findChild<QComboBox*>("cbbmb")->setCurrentText("静力受压弹性模量");
            add->findChild<QLineEdit*>("teKey")->setText("MOD9");
            add->findChild<QLineEdit*>("teDisplay")->setText("弹性模量九");
            add->findChild<QPushButton*>("btnOK")->click();
        });
        manage->findChild<QAction*>("act4")->trigger();
    });
    QAction* item = MenuItem("弹性模量九");
    ASSERT_NE(item, nullptr) << "listed in its category's menu";
    item->trigger();
    ITest* test = sys().Test();
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->GetKey(), "MOD9");
    EXPECT_TRUE(QFile::exists(Path("index/MOD9.mdb")));
    EXPECT_TRUE(QFile::exists(Path("data/MOD9.mdb")));
    // Sending protection, starting and stopping show that the new test reaches the machine, not
    // only that it loaded.
    EXPECT_TRUE(test->SendProtect(QString()));
    EXPECT_TRUE(test->Up()) << "bound to the machine";
    EXPECT_TRUE(test->Stop());

    // LUMO01 is loaded again, as checked on the next line, so MOD9 is not the current test when it
    // is deleted.
    MenuItem("静力受压弹性模量")->trigger();
    ASSERT_EQ(sys().Test()->GetKey(), "LUMO01");
    InTestManage([](QWidget* manage) {
        auto* tree = manage->findChild<QTreeWidget*>("tv1");
        // value(0) yields nullptr when no row has the caption, which leaves nothing selected for
        // the delete.
        tree->setCurrentItem(tree->findItems("弹性模量九", Qt::MatchExactly).value(0));
        WhenOtherModal(manage, [](QWidget* confirm) {
            // With the delete-files box checked, the definition and both databases must go, while
            // LUMO01's index stays.
            confirm->findChild<QCheckBox*>("chkDeleteFile")->setChecked(true);
            confirm->findChild<QPushButton*>("btnOK")->click();
        });
        manage->findChild<QAction*>("act6")->trigger();
    });
    for (const char* gone : {"test/xml/MOD9.xml", "index/MOD9.mdb", "data/MOD9.mdb"})
        EXPECT_FALSE(QFile::exists(Path(gone))) << gone;
    EXPECT_EQ(MenuItem("弹性模量九"), nullptr);
    EXPECT_TRUE(QFile::exists(Path("index/LUMO01.mdb")));
    // dialog records every message shown; an empty list means the whole round reported nothing.
    EXPECT_EQ(dialog.calls, QStringList()) << "nothing reported";
}

TEST_F(AdminEndToEnd, SilentControllerOpensTheConnectionDialogAtStartUp)
{
    // The device points at a simulator that has gone: nothing answers there.
    sim.reset();
    QString title;
    QString page;
    // Registered before FormCreate because the connection dialog opens modally during start-up.
    WhenModal([&title, &page](QWidget* connect) {
        title = connect->windowTitle();
        auto* pages = connect->findChild<QTabWidget*>("pc1");
        // With no pages, page stays empty and the page check below is skipped.
        if (pages->count() > 0)
            page = pages->tabText(pages->currentIndex());
        SaveScreenshot(*connect, QStringLiteral("e2e-conn-device"));
        connect->findChild<QPushButton*>("btn1")->click();
    });
    Window().FormCreate();
    EXPECT_EQ(title, "联机设置");
    if (!page.isEmpty()) {
        EXPECT_EQ(page, sys().DeviceManager()->GetDeviceInfo(0)->GetDisplay()) << "the device's page";
    }
    EXPECT_FALSE(sys().DeviceManager()->GetDevice(0)->GetConnect()->IsConnected());
}

TEST_F(AdminEndToEnd, DeviceManagerHostsTheDevicesDefinitionEditor)
{
    Window().FormCreate();
    bool hosted = false;
    WhenModal([&hosted](QWidget* manage) {
        auto* tree = manage->findChild<QTreeWidget*>("tv1");
        tree->setCurrentItem(tree->topLevelItem(0));
        auto* editors = manage->findChild<QWidget*>("grp1");
        // Any direct child widget in grp1 counts as a hosted editor.
        hosted = !editors->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
        manage->resize(1000, 700);
        SaveScreenshot(*manage, QStringLiteral("e2e-device-manage"));
        manage->close();
    });
    Window().Actions().Execute("actDeviceManage");
    EXPECT_TRUE(hosted) << "the device type's editor of the definition";
    EXPECT_EQ(dialog.calls, QStringList()) << "nothing reported";
}

// The device's definition cut off half way after the start-up: selecting the
// device in "设备管理" shows the error naming the file and hosts no editor,
// so nothing empty can be saved over the file.
TEST_F(AdminEndToEnd, DeviceManagerShowsADefinitionThatCannotBeReadAndHostsNoEditor)
{
    // Start-up is checked to report nothing first, so the single message expected later comes from
    // the device manager.
    Window().FormCreate();
    ASSERT_EQ(dialog.calls, QStringList()) << "nothing reported";
    QFile definition(Path("device/xml/VEK01.xml"));
    ASSERT_TRUE(definition.open(QIODevice::ReadWrite));
    const QByteArray whole = definition.readAll();
    // Integer halving: a 1001-byte file keeps 500 bytes, cut inside the XML so it cannot be
    // parsed.
    ASSERT_TRUE(definition.resize(whole.size() / 2));
    definition.close();
    // Starts at -1 so a handler that never ran fails the check for 0.
    int hosted = -1;
    bool closedBySave = false;
    WhenModal([&](QWidget* manage) {
        auto* tree = manage->findChild<QTreeWidget*>("tv1");
        tree->setCurrentItem(tree->topLevelItem(0));
        hosted = int(manage->findChild<QWidget*>("grp1")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size());
        // closedBySave records whether act8 closed the dialog by itself; otherwise it is closed
        // here so Execute can return.
        manage->findChild<QAction*>("act8")->trigger();
        closedBySave = !manage->isVisible();
        if (manage->isVisible())
            manage->close();
    });
    Window().Actions().Execute("actDeviceManage");
    EXPECT_EQ(hosted, 0) << "no editor";
    EXPECT_TRUE(closedBySave) << "nothing to save";
    ASSERT_EQ(dialog.calls.size(), 1) << dialog.calls.join('\n').toStdString();
    // The message's first line must be followed by the file's path in native separators.
    EXPECT_TRUE(dialog.calls[0].startsWith(QString::fromUtf8("error: 读取设备定义文件出错!\n")
                                           + QDir::toNativeSeparators(Path("device/xml/VEK01.xml"))))
        << dialog.calls[0].toStdString();
    // Reading the file back shows that no save wrote over the truncated half.
    ASSERT_TRUE(definition.open(QIODevice::ReadOnly));
    EXPECT_EQ(definition.readAll(), whole.left(whole.size() / 2)) << "the file is left as it is";
}

} // namespace
