// The device commands of the main window: the connection dialog at start-up
// and on command, the device and channel panels, the controller monitor,
// the version window and the device-status report with clearing errors.
#include "tests/support/ShellFixture.h"

#include "tests/support/AdminFixture.h"
#include "tests/support/Screenshot.h"
#include "shell/admin/devices/DeviceCommands.h"
#include "shell/admin/devices/TfrmConnDevice.h"
#include "package/model/DelegateEvent.h"
#include "shell/app/MainActions.h"
#include "shell/app/MainRibbon.h"
#include "shell/services/StatusPanels.h"
#include "shell/services/TfrmShowState.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

using namespace shelltest;

namespace {

// Finds the button by object name among the dialog's descendants and clicks it. The button's
// handler runs before the call returns.
void Click(QWidget* dialog, const char* button)
{
    dialog->findChild<QPushButton*>(button)->click();
}

// The action at the given position in the ribbon menu with the given object name.
QAction* MenuItem(TfrmMain& w, const char* menu, int index)
{
    return w.Ribbon().Menu(menu)->actions().at(index);
}

} // namespace

class DeviceCommandsTest : public ShellTest
{
protected:
    void TearDown() override
    {
        // Closed panels free themselves later; their code goes with the plug-in.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The base teardown runs only after the deferred deletes have been processed.
        ShellTest::TearDown();
    }
    // Writes device/xml/<key>.xml as a DEVICE definition served by ShellFixDevice.so. In these
    // tests "panels" gives a device connection and settings panels, "connect" or "connectcheck"
    // set to "fail" make that step fail, and "channels" sets how many channels there are.
    void Device(const QString& key, const QString& display, const QList<QPair<QString, QString>>& attributes)
    {
        WriteDefinition("device/xml/" + key + ".xml", "DEVICE", key, display, "ShellFixDevice.so", attributes);
    }
    // Logged in; the start-up's connection dialog (if it opens) answered by answer.
    TfrmMain& Start(const std::function<void(QWidget*)>& answer = {})
    {
        // The answer is registered before FormCreate, so it handles the connection dialog that
        // start-up opens.
        AutoLogin();
        if (answer)
            WhenModal(answer);
        Window().FormCreate();
        EXPECT_FALSE(Window().Terminated());
        // Windows closed during start-up are deleted now, which keeps their CloseUI entries inside
        // the start-up's log.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Window();
    }
    // The caption of the connection dialog's current tab, which is a device's display name.
    static QString CurrentPage(QWidget* dialog)
    {
        auto* pages = dialog->findChild<QTabWidget*>("pc1");
        return pages->tabText(pages->currentIndex());
    }
};

// A1 and B2 have connection panels and C3 has none. B2 fails to connect, so the dialog opens on
// B2's page, and btn1 closes it without reconciling.
TEST_F(DeviceCommandsTest, StartupFailureOpensTheDialogOnTheFailingDevicesPage)
{
    InstallDevicePlugin();
    Device("A1", "一号机", {{"panels", "1"}});
    Device("B2", "二号机", {{"panels", "1"}, {"connect", "fail"}});
    Device("C3", "三号机", {});
    QStringList pages;
    Start([&pages](QWidget* connect) {
        EXPECT_EQ(connect->windowTitle(), "联机设置");
        auto* tabs = connect->findChild<QTabWidget*>("pc1");
        for (int i = 0; i < tabs->count(); ++i)
            pages << tabs->tabText(i);
        EXPECT_EQ(CurrentPage(connect), "二号机");
        SaveScreenshot(*connect, QStringLiteral("conn-device"));
        Click(connect, "btn1");
    });
    EXPECT_EQ(pages, QStringList({"一号机", "二号机"})) << "a device without a connection panel has no page";
    // Both devices are connected first. Then both panels load, and both close when the dialog
    // goes.
    EXPECT_EQ(TakeLog(), QStringList({"Connect A1", "Connect B2", "LoadData Connect_A1", "LoadData Connect_B2",
                                      "CloseUI Connect_A1", "CloseUI Connect_B2"}))
        << "the third device is not tried; cancelling reconciles nothing";
    // No message was shown.
    EXPECT_TRUE(dialog.calls.isEmpty());
}

TEST_F(DeviceCommandsTest, ConfirmedStartupDialogReconcilesTheConnectedDevices)
{
    InstallDevicePlugin();
    Device("A1", "一号机", {{"panels", "1"}});
    Device("B2", "二号机", {{"panels", "1"}, {"connect", "fail"}});
    // btn3 confirms the dialog. Only A1, which did connect, reconciles its parameters.
    Start([](QWidget* connect) { Click(connect, "btn3"); });
    EXPECT_EQ(TakeLog().filter("CheckParam"), QStringList({"CheckParam A1"}));
}

TEST_F(DeviceCommandsTest, RefusingPanelKeepsTheDialogOnItsPage)
{
    InstallDevicePlugin();
    Device("A1", "一号机", {{"panels", "1"}});
    Device("B2", "二号机", {{"panels", "1"}, {"connectcheck", "fail"}});
    TfrmMain& w = Start();
    TakeLog();
    {
        // The dialog is made directly over the device manager and lives only in this block. It is
        // destroyed before the log is read, which puts the CloseUI entries in the log.
        TfrmConnDevice connect(*sys().DeviceManager(), 0);
        EXPECT_EQ(CurrentPage(&connect), "一号机");
        EXPECT_TRUE(connect.LoadAll());
        // A1 is checked and saved, then B2's check fails. The dialog shows the message, moves to
        // B2's page and stays open rather than accepted.
        connect.btn3Click();
        EXPECT_EQ(dialog.calls, QStringList({"message: 设备连接失败！"}));
        EXPECT_EQ(CurrentPage(&connect), "二号机");
        EXPECT_NE(connect.result(), QDialog::Accepted);
    }
    EXPECT_EQ(TakeLog(), QStringList({"LoadData Connect_A1", "LoadData Connect_B2", "CheckData Connect_A1",
                                      "SaveData Connect_A1", "CheckData Connect_B2", "CloseUI Connect_A1",
                                      "CloseUI Connect_B2"}));
    // The command: after OK every connected device reconciles its parameters.
    WhenModal([](QWidget* connect) { connect->close(); });
    w.Actions().Execute("actDeviceConn");
    EXPECT_TRUE(TakeLog().filter("CheckParam").isEmpty()) << "a cancelled dialog reconciles nothing";
}

TEST_F(DeviceCommandsTest, RunWithADisconnectedDeviceOpensTheDialogOnce)
{
    InstallDevicePlugin();
    InstallTestPlugin();
    // T1 is a test whose run needs A1, and A1 cannot connect.
    WriteTest("T1", "试验一", "TC00");
    Device("A1", "一号机", {{"connect", "fail"}});
    // The connection dialog at start-up is cancelled.
    TfrmMain& w = Start([](QWidget* connect) { Click(connect, "btn1"); });
    TakeLog();
    int dialogs = 0;
    WhenModal([&dialogs](QWidget* connect) {
        ++dialogs;
        EXPECT_EQ(connect->windowTitle(), "联机设置");
        Click(connect, "btn1");
    });
    w.Actions().Execute("actRun");
    // Running opens the connection dialog exactly once. After it is cancelled, the test is not
    // run.
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(TakeLog().filter("Run T1").isEmpty()) << "a cancelled connection does not start the test";
}

// DEV1 has the default two channels, so a chooser opens with one tab for the device and one button
// per channel. Each button's "key" property is device@channel.
TEST_F(DeviceCommandsTest, DeviceSettingsChooseTheChannelUnlessThereIsOnlyOne)
{
    InstallDevicePlugin();
    Device("DEV1", "压力机", {{"panels", "1"}});
    TfrmMain& w = Start();
    TakeLog();
    QStringList buttons;
    WhenModal([&buttons](QWidget* chooser) {
        EXPECT_EQ(chooser->windowTitle(), "设备设置");
        EXPECT_EQ(chooser->findChild<QTabWidget*>("pc1")->count(), 1);
        for (QPushButton* button : chooser->findChild<QTabWidget*>("pc1")->widget(0)->findChildren<QPushButton*>())
            buttons << button->text() + "=" + button->property("key").toString();
        SaveScreenshot(*chooser, QStringLiteral("channel-settings"));
        // Registered from inside the chooser's handler, this answers the channel panel that the
        // click below opens: btn3 confirms it, so CH1 is loaded, checked, saved and closed.
        WhenOtherModal(chooser, [](QWidget* container) {
            EXPECT_EQ(container->windowTitle(), "负荷通道2");
            Click(container, "btn3");
        });
        chooser->findChild<QTabWidget*>("pc1")->widget(0)->findChildren<QPushButton*>().at(1)->click();
    });
    w.Actions().Execute("actDevParam");
    EXPECT_EQ(buttons, QStringList({"负荷通道1=DEV1@CH0", "负荷通道2=DEV1@CH1"}));
    EXPECT_EQ(TakeLog(), QStringList({"LoadData Channel_CH1", "CheckData Channel_CH1", "SaveData Channel_CH1",
                                      "CloseUI Channel_CH1"}));
}

TEST_F(DeviceCommandsTest, OneDeviceWithOneChannelOpensItsPanelAtOnce)
{
    InstallDevicePlugin();
    // With a single channel the chooser is skipped and the channel panel opens straight away. btn1
    // cancels it, so nothing is saved.
    Device("DEV1", "压力机", {{"panels", "1"}, {"channels", "1"}});
    TfrmMain& w = Start();
    WhenModal([](QWidget* container) {
        EXPECT_EQ(container->windowTitle(), "负荷通道1");
        Click(container, "btn1");
    });
    w.Actions().Execute("actDevParam");
    EXPECT_EQ(TakeLog().filter("SaveData"), QStringList()) << "cancelled";
}

// Counts the main window's display-refresh events.
struct RefreshCounter
{
    int count = 0;
    // Matches the QObject* parameter of TNotifyEvent.
    void Refreshed(QObject*) { ++count; }
};

TEST_F(DeviceCommandsTest, DeviceSettingsRefreshTheScreenAfterOkWhetherOrNotTheSaveSucceeds)
{
    InstallDevicePlugin();
    // Saving the only channel always fails here.
    Device("DEV1", "压力机", {{"panels", "1"}, {"channels", "1"}, {"save", "fail"}});
    TfrmMain& w = Start();
    RefreshCounter refreshes;
    // The registration is kept in a local variable for the whole test.
    TRegistration handler = AppendHandler(w.GetEvent(2), TNotifyEvent(&refreshes, &RefreshCounter::Refreshed));
    dialog.calls.clear();
    const struct
    {
        const char* button;
        int refreshes;
        QStringList errors;
    } cases[] = {
        {"btn3", 1, {"error: 保存参数时失败!"}}, // OK: the failed save is shown, the screen refreshed all the same
        {"btn1", 0, {}},                       // cancel: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // The count and the messages are reset so each button is judged on its own.
        refreshes.count = 0;
        dialog.calls.clear();
        WhenModal([&c](QWidget* container) { Click(container, c.button); });
        w.Actions().Execute("actDevParam");
        EXPECT_EQ(refreshes.count, c.refreshes);
        EXPECT_EQ(dialog.calls, c.errors);
    }
}

TEST_F(DeviceCommandsTest, ChannelParametersAndTheirLookupFailures)
{
    InstallDevicePlugin();
    Device("DEV1", "压力机", {{"panels", "1"}});
    Device("DEV2", "二号机", {});
    TfrmMain& w = Start();
    WhenModal([](QWidget* container) {
        EXPECT_EQ(container->windowTitle(), "通道参数");
        Click(container, "btn3");
    });
    // Item 0 opens DEV1's first channel, and confirming it saves that channel.
    MenuItem(w, "bbtnChannelParam", 0)->trigger();
    EXPECT_TRUE(TakeLog().contains("SaveData Channel_CH0"));

    // DEV1's two channels take items 0 and 1, so item 2 is DEV2's first channel. DEV2 has no
    // panel.
    QAction* item = MenuItem(w, "bbtnChannelParam", 2);
    ASSERT_EQ(TMainActions::Hint(item), "DEV2@CH0");
    item->trigger();
    // The hint is rewritten to name a device that does not exist, then a channel that does not
    // exist. Each trigger gives its own error, in the order shown.
    TMainActions::SetHint(item, "DEVX@CH0");
    item->trigger();
    TMainActions::SetHint(item, "DEV1@CHX");
    item->trigger();
    EXPECT_EQ(dialog.calls, QStringList({"error: 找不到可视化窗体:DEV2@CH0", "error: 找不到设备:DEVX@CH0",
                                         "error: 找不到通道:DEV1@CHX"}));
}

TEST_F(DeviceCommandsTest, MonitorIsShownNotModallyAndClosedAtTheEnd)
{
    InstallDevicePlugin();
    Device("DEV1", "压力机", {{"panels", "1"}});
    TfrmMain& w = Start();
    TakeLog();
    // Opens DEV1's monitor as a visible top-level window that is a child of the main window. No
    // modal dialog is open while it shows.
    MenuItem(w, "bbtnDevData", 0)->trigger();
    QWidget* monitor = w.findChild<QWidget*>("Monitor_DEV1");
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_TRUE(monitor->isWindow());
    EXPECT_EQ(monitor->windowTitle(), "设备监控");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    QAction* item = MenuItem(w, "bbtnDevData", 0);
    TMainActions::SetHint(item, "NONE");
    item->trigger();
    EXPECT_EQ(dialog.calls, QStringList({"error: 找不到设备:NONE"}));

    // Destroying the main window closes the monitor and frees it before the plug-in is unloaded.
    w.FormDestroy();
    EXPECT_TRUE(TakeLog().contains("CloseUI Monitor_DEV1"));
    EXPECT_EQ(w.findChild<QWidget*>("Monitor_DEV1"), nullptr) << "freed before the plug-in goes";
}

TEST_F(DeviceCommandsTest, VersionWindowListsTheProgramAndEachController)
{
    InstallDevicePlugin();
    Device("DEV1", "压力机", {});
    TfrmMain& w = Start();
    QStringList rows;
    WhenModal([&rows](QWidget* version) {
        auto* grid = version->findChild<QTableWidget*>("grdVersion");
        for (int r = 0; r < grid->rowCount(); ++r)
            rows << grid->item(r, 0)->text() + "=" + grid->item(r, 1)->text();
        EXPECT_EQ(version->windowTitle(), "版本信息");
        SaveScreenshot(*version, QStringLiteral("version"));
        Click(version, "btn1");
    });
    w.Actions().Execute("actVersion");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith("软件版本="));
    // After the program's own row there is one row per device: its display name and the version
    // the plug-in reports.
    EXPECT_EQ(rows[1], "压力机=V-DEV1");
}

TEST_F(DeviceCommandsTest, StatusReportDescribesEachDeviceAndItsOkButtonClearsErrors)
{
    InstallDevicePlugin();
    Device("A1", "一号机", {{"error", "7"}});
    Device("B2", "二号机", {{"error", "255"}, {"connect", "fail"}});
    // A description of error 7 for ShellFixDevice.so, with title and text bound to the two
    // placeholders. Error 255 has no entry.
    Sql({"INSERT INTO Dictionary (did, gid, id, title, value) VALUES ('DEVICE', 'ShellFixDevice.so', '7', ?, ?)"},
        {"过载", "负荷超过保护值"});
    TfrmMain& w = Start([](QWidget* connect) { Click(connect, "btn1"); });
    TakeLog();
    // Double-clicking status panel 1 opens the state window without a modal loop.
    emit w.StatusPanels().PanelDoubleClicked(1);
    TfrmShowState* state = &w.StateWindow();
    EXPECT_EQ(state->windowTitle(), "联机状态");
    EXPECT_TRUE(state->isVisible());
    // For each device the report gives its connection state, its protection state with the error
    // number and its lost-packet count. Then come a dashed line and the dictionary's title and
    // text, or "找不到详细信息" when the error has no entry.
    EXPECT_EQ(state->Lines(), QStringList({"一号机:联机", "一号机保护状态[7]错误7", "一号机丢包(s):3",
                                           "--------------------", "过载", "负荷超过保护值", "二号机:脱机",
                                           "二号机保护状态[255]错误255", "二号机丢包(s):3", "--------------------",
                                           "找不到详细信息"}));
    auto* ok = state->findChild<QPushButton*>("btnOK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "清除");
    SaveScreenshot(*state, QStringLiteral("device-state"));
    ok->click();
    // B2 is disconnected, so only A1 has its error cleared, and the window is hidden.
    EXPECT_EQ(TakeLog(), QStringList({"ClearError A1 1 1"})) << "only a connected device with an error";
    EXPECT_FALSE(state->isVisible());
}
