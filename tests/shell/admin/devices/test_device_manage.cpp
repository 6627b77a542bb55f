// The device manager: definition editors hosted and saved, export of a
// definition and its import back (checked first, replaced in one step),
// backup and restore through the device, and the error definitions.
#include "tests/support/ShellFixture.h"

#include "tests/support/AdminFixture.h"
#include "tests/support/FullMedium.h"
#include "tests/support/Screenshot.h"
#include "shell/admin/devices/DeviceFiles.h"
#include "shell/admin/errors/TfrmDError.h"
#include "shell/admin/devices/TfrmDeviceManage.h"
#include "shell/app/MainActions.h"

#include <QAction>
#include <QDate>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

using namespace shelltest;

// Each test starts logged in with a main window whose only device, DEV1, has settings panels. The
// start-up log is already cleared.
class DeviceManage : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        InstallDevicePlugin();
        WriteDefinition("device/xml/DEV1.xml", "DEVICE", "DEV1", "压力机", "ShellFixDevice.so", {{"panels", "1"}});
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
    // A missing file reads as an empty array, so comparing it to an existing file fails.
    QByteArray Bytes(const QString& name)
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QAction* Act(QWidget* dialog, const char* name) { return dialog->findChild<QAction*>(name); }
    // Selecting the first device shows its group box and its settings editor in the dialog.
    static void SelectFirst(QWidget* dialog)
    {
        auto* tree = dialog->findChild<QTreeWidget*>("tv1");
        tree->setCurrentItem(tree->topLevelItem(0));
    }
};

TEST_F(DeviceManage, ExportedDefinitionImportsBackAndTheEditorRereadsIt)
{
    TfrmDeviceManage manage;
    QString proposed;
    QString chosen = Path("DEV1-copy.xml");
    // The chooser records the name the dialog offers and answers with the path set in chosen. The
    // bool argument is ignored.
    manage.SetFileChooser([&proposed, &chosen](bool, const QString& offered) {
        proposed = offered;
        return chosen;
    });
    SelectFirst(&manage);
    EXPECT_EQ(manage.findChild<QGroupBox*>("grp1")->title(), "压力机");
    ASSERT_NE(manage.findChild<QWidget*>("DeviceSettings_DEV1"), nullptr);
    manage.resize(900, 600);
    SaveScreenshot(manage, QStringLiteral("device-manage"));

    Act(&manage, "actExport")->trigger();
    // Exporting offers the display name followed by today's date in brackets.
    EXPECT_EQ(proposed, "压力机[" + QDate::currentDate().toString("yyyy-MM-dd") + "]");
    // The export is a byte-for-byte copy of the definition.
    EXPECT_EQ(Bytes("DEV1-copy.xml"), Bytes("device/xml/DEV1.xml"));

    // An existing file is overwritten only when the operator says so.
    WriteDefinition("DEV1-copy.xml", "DEVICE", "DEV1", "改过的压力机", "ShellFixDevice.so", {{"panels", "1"}});
    const QByteArray changed = Bytes("DEV1-copy.xml");
    // The first question is answered "no", so the existing file is left alone.
    dialog.answers = {false};
    Act(&manage, "actExport")->trigger();
    EXPECT_EQ(dialog.calls.last(), "ask: 提示|文件已存在,是否覆盖?");
    EXPECT_EQ(Bytes("DEV1-copy.xml"), changed);

    TakeLog();
    dialog.answers = {true};
    Act(&manage, "actImport")->trigger();
    // Importing offers the display name without a date.
    EXPECT_EQ(proposed, "压力机");
    EXPECT_EQ(dialog.calls.last(), "ask: 提示|确定导入?");
    // The definition now holds the imported file's bytes.
    EXPECT_EQ(Bytes("device/xml/DEV1.xml"), changed);
    EXPECT_EQ(TakeLog(), QStringList({"CloseUI DeviceSettings_DEV1"}))
        << "the editor of the old definition is closed and made again from the new one";
    EXPECT_NE(manage.findChild<QWidget*>("DeviceSettings_DEV1"), nullptr);
}

// An export over a file on a full disk: the file keeps its bytes (it is
// not cut to nothing) and the message names it and the cause.
TEST_F(DeviceManage, AnExportOntoAFullDiskKeepsTheOldFileAndNamesTheCause)
{
    // The callback writes "old export" into the folder it is given, so the file exists before the
    // export tries to write over it.
    fakes::FullMedium full(Path("full"), [](const QString& folder) {
        QFile file(folder + "/DEV1-copy.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old export");
    });
    // When the full medium could not be mounted, the test is skipped.
    if (!full.Mounted())
        GTEST_SKIP() << "this machine does not let the test mount";
    const QString target = Path("full/DEV1-copy.xml");
    try {
        // Export must throw. Its message names the target and the cause, and more text follows the
        // opening parenthesis.
        DeviceFiles::Export(Path("device/xml/DEV1.xml"), target);
        ADD_FAILURE() << "exported";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("无法写入文件:" + target + ": 磁盘已满 (")) << qPrintable(e.Message());
    }
    EXPECT_EQ(Bytes("full/DEV1-copy.xml"), "old export");
}

TEST_F(DeviceManage, BrokenImportIsRefusedAndTheOldDefinitionStays)
{
    const QByteArray before = Bytes("device/xml/DEV1.xml");
    {
        QFile plain(Path("plain.xml"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        // A DEVICE root written by hand, without the other content that WriteDefinition adds.
        plain.write("<DEVICE key=\"DEV1\" value=\"ShellFixDevice.so\"/>");
    }
    WriteDefinition("test.xml", "TEST", "DEV1", "试验", "ShellFixDevice.so");
    // The same key, but for a different device type.
    WriteDefinition("other.xml", "DEVICE", "DEV1", "别的机", "Vek.so");
    TfrmDeviceManage manage;
    SelectFirst(&manage);
    // Each of these files is refused with exactly two messages, the second an error, and the
    // installed definition keeps its bytes. missing.xml does not exist.
    for (const char* file : {"plain.xml", "test.xml", "other.xml", "missing.xml"}) {
        // The file name is captured by value, so each chooser returns its own loop's file.
        manage.SetFileChooser([this, file](bool, const QString&) { return Path(file); });
        dialog.calls.clear();
        Act(&manage, "actImport")->trigger();
        ASSERT_EQ(dialog.calls.size(), 2) << file;
        EXPECT_TRUE(dialog.calls[1].startsWith("error: ")) << file;
        EXPECT_EQ(Bytes("device/xml/DEV1.xml"), before) << file;
    }
    // CheckImport returns the refusal text itself.
    EXPECT_EQ(DeviceFiles::CheckImport(Path("other.xml"), "ShellFixDevice.so"),
              "设备类型不符: 文件为 Vek.so, 设备为 ShellFixDevice.so!");
    EXPECT_EQ(DeviceFiles::CheckImport(Path("test.xml"), "ShellFixDevice.so"), "不是设备配置文件(根节点不是 DEVICE)!");
}

TEST_F(DeviceManage, BackupRestoreAndSavingGoThroughTheDevice)
{
    TfrmDeviceManage manage;
    SelectFirst(&manage);
    TakeLog();
    // The first backup is declined, the second confirmed and the restore confirmed. The log
    // therefore shows one Backup and one Restore.
    dialog.answers = {false, true, true};
    Act(&manage, "actBackup")->trigger();
    Act(&manage, "actBackup")->trigger();
    Act(&manage, "actRestore")->trigger();
    EXPECT_EQ(dialog.calls, QStringList({"ask: 提示|确定备份计算机数据到设备?", "ask: 提示|确定备份计算机数据到设备?",
                                         "ask: 提示|确定还原设备数据到计算机?"}));
    // These three actions add nothing to the device's log.
    for (const char* nothing : {"actAdd", "actDelete", "actUpdate"})
        Act(&manage, nothing)->trigger();
    // act7 checks the device's settings editor and then saves it.
    Act(&manage, "act7")->trigger();
    EXPECT_EQ(TakeLog(), QStringList({"Backup DEV1", "Restore DEV1", "CheckData DeviceSettings_DEV1",
                                      "SaveData DeviceSettings_DEV1"}));
}

TEST_F(DeviceManage, ErrorDefinitionsAreEditedInABatch)
{
    // Both rows have id 2, but only the ShellFixDevice.so row belongs to this dialog.
    Sql({"INSERT INTO Dictionary (did, gid, id, title, value) VALUES ('DEVICE', 'ShellFixDevice.so', '2', '超程', '活塞超程'), "
         "('DEVICE', 'Vek.so', '2', '别的', '别的类型')"});
    {
        TfrmDError errors(*sys().SysDB(), "ShellFixDevice.so");
        EXPECT_EQ(errors.findChild<QTableWidget*>("grdDError")->rowCount(), 1);
        WhenModal([this](QWidget* editor) {
            EXPECT_EQ(editor->windowTitle(), "新增定义");
            EXPECT_FALSE(editor->findChild<QLineEdit*>("teID")->isReadOnly());
            editor->findChild<QLineEdit*>("teID")->setText("2");
            editor->findChild<QPushButton*>("btnOK")->click();
            // The editor stays open after each refused OK, so the same handler can try again.
            EXPECT_EQ(dialog.calls.last(), "error: 错误编号 已经存在!");
            editor->findChild<QLineEdit*>("teID")->setText("七");
            editor->findChild<QPushButton*>("btnOK")->click();
            EXPECT_EQ(dialog.calls.last(), "error: 错误编号必须是整数!");
            // "07" is accepted and stored as 7.
            editor->findChild<QLineEdit*>("teID")->setText("07");
            editor->findChild<QLineEdit*>("teTitle")->setText("过载");
            editor->findChild<QPlainTextEdit*>("mValue")->setPlainText("负荷超过\n保护值");
            SaveScreenshot(*editor, QStringLiteral("edit-derror"));
            editor->findChild<QPushButton*>("btnOK")->click();
        });
        errors.findChild<QAction*>("act1")->trigger();
        errors.findChild<QTableWidget*>("grdDError")->setCurrentCell(0, 0);
        WhenModal([](QWidget* editor) {
            EXPECT_EQ(editor->windowTitle(), "修改定义");
            EXPECT_TRUE(editor->findChild<QLineEdit*>("teID")->isReadOnly());
            editor->findChild<QLineEdit*>("teTitle")->setText("行程超限");
            editor->findChild<QPushButton*>("btnOK")->click();
        });
        errors.findChild<QAction*>("act2")->trigger();
        SaveScreenshot(errors, QStringLiteral("derror"));
        // The edits are only pending until act7 saves them. The table still holds its two original
        // rows.
        EXPECT_EQ(Column("SELECT count(*) FROM Dictionary"), QStringList({"2"})) << "nothing before saving";
        errors.findChild<QAction*>("act7")->trigger();
        EXPECT_EQ(dialog.calls.last(), "info: 保存成功!");
    }
    // Newlines in the value become '/' so that each row compares as one string.
    EXPECT_EQ(Column("SELECT id || '|' || title || '|' || replace(value, char(10), '/') FROM Dictionary "
                     "WHERE gid = 'ShellFixDevice.so' ORDER BY id"),
              QStringList({"2|行程超限|活塞超程", "7|过载|负荷超过/保护值"}));

    {
        TfrmDError errors(*sys().SysDB(), "ShellFixDevice.so");
        // Row 1 is error 7, which the first block added.
        errors.findChild<QTableWidget*>("grdDError")->setCurrentCell(1, 0);
        dialog.answers = {true};
        errors.findChild<QAction*>("act3")->trigger();
        EXPECT_EQ(dialog.calls.last(), "ask: 提示|确定删除?");
        // The trigger makes every delete on Dictionary fail. act8's save is refused, and the
        // deletion stays pending.
        Sql({"CREATE TRIGGER refuse BEFORE DELETE ON Dictionary BEGIN SELECT RAISE(ABORT, 'refused'); END"});
        errors.findChild<QAction*>("act8")->trigger();
        EXPECT_EQ(dialog.calls.last(), "error: 保存失败!");
        EXPECT_TRUE(errors.Editor().Pending());
        Sql({"DROP TRIGGER refuse"});
        // With the trigger gone, act8 saves and accepts the dialog.
        errors.findChild<QAction*>("act8")->trigger();
        EXPECT_EQ(errors.result(), QDialog::Accepted);
    }
    // Error 7 is gone, and Vek.so's row with the same id 2 is untouched.
    EXPECT_EQ(Column("SELECT gid || '|' || id FROM Dictionary ORDER BY gid"),
              QStringList({"ShellFixDevice.so|2", "Vek.so|2"}));
}

TEST_F(DeviceManage, CommandOpensTheDialogUnderItsCaption)
{
    WhenModal([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "设备管理");
        // The device tree holds the single device DEV1.
        EXPECT_EQ(modal->findChild<QTreeWidget*>("tv1")->topLevelItemCount(), 1);
        modal->close();
    });
    Window().Actions().Execute("actDeviceManage");
}
