// The calibration command of the main window: refused during a run, the
// channel chosen in TfrmChannelJZ (a page per device, a button per channel)
// and its device asked for the calibration run under the device-and-channel
// key, which then is the current test.
#include "tests/support/ShellFixture.h"
#include "tests/support/Screenshot.h"

#include "shell/app/MainActions.h"
#include "shell/app/TfrmChannelJZ.h"
#include "package/files/SysFunction.h"
#include "package/intf/DeviceIntf.h"
#include "package/intf/ManagerIntf.h"

#include <QPushButton>
#include <QTabWidget>

using namespace shelltest;

class ChannelCalibration : public ShellTest
{
protected:
    // Sets up the fixture test T1 and the device DEV1, logs in from the stored account and creates
    // the window. T1 must be loaded at that point, and the start-up lines are taken from the log
    // so that later TakeLog calls see only what the command logged.
    TestWindow& Started()
    {
        InstallTestPlugin();
        WriteTest("T1", "一号试验", "");
        InstallDevicePlugin();
        WriteDevice("DEV1", "压力机");
        AutoLogin();
        TestWindow& w = Window();
        w.FormCreate();
        EXPECT_TRUE(sys().Test());
        TakeLog();
        return w;
    }
};

TEST_F(ChannelCalibration, TheChosenChannelsRunBecomesTheTest)
{
    TestWindow& w = Started();
    ASSERT_TRUE(w.Actions().Action("actChannelJZ")->isEnabled());
    QStringList buttons;
    QString page;
    // The chooser runs modally, so it has to be answered from inside the WhenModal handler, which
    // is set before Execute. The page caption and button texts are copied out there and compared
    // once Execute returns.
    WhenModal([&](QWidget* modal) {
        auto* chooser = qobject_cast<TfrmChannelJZ*>(modal);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("设备校准"));
        // One configured device gives exactly one page, whose caption is compared below with that
        // device's GetDisplay.
        ASSERT_EQ(chooser->Pages()->count(), 1);
        page = chooser->Pages()->tabText(0);
        const auto list = chooser->Pages()->widget(0)->findChildren<QPushButton*>();
        for (QPushButton* button : list)
            buttons << button->text();
        SaveScreenshot(*chooser, QStringLiteral("channel-jz"));
        // Clicks the second channel button; the expected GetTest key built from DEV1 and CH1 shows
        // that index 1 stands for channel CH1.
        list.at(1)->click();
    });
    w.Actions().Execute("actChannelJZ");
    EXPECT_EQ(page, sys().DeviceManager()->GetDevice(0)->GetDisplay());
    EXPECT_EQ(buttons, (QStringList{"负荷通道1", "负荷通道2"}));
    const QStringList log = TakeLog();
    // Taking up the calibration run as the current test first closes the test that was loaded.
    EXPECT_TRUE(log.contains(QStringLiteral("close T1")));
    EXPECT_TRUE(log.contains(QStringLiteral("GetTest ") + AddParam("DEV1", "CH1"))) << log.join(", ").toStdString();
}

TEST_F(ChannelCalibration, RefusedDuringARunAndCancelledChoiceKeepsTheTest)
{
    TestWindow& w = Started();
    // tsTest is a running state; the command must refuse it with a message instead of opening the
    // chooser.
    sys().SetTestState(tsTest);
    // Without this the disabled action might never reach the command, and its own state check
    // would go untested.
    w.Actions().Action("actChannelJZ")->setEnabled(true);  // the command itself refuses too
    w.Actions().Execute("actChannelJZ");
    EXPECT_EQ(dialog.calls, QStringList({"message: 请先停止试验!"}));
    // Back in tsNone the command opens the chooser again, and the handler below cancels it.
    sys().SetTestState(tsNone);

    WhenModal([](QWidget* modal) { modal->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); });
    w.Actions().Execute("actChannelJZ");
    // A cancelled choice asks no device for a run, so T1 stays the loaded test.
    ASSERT_TRUE(sys().Test());
    EXPECT_EQ(sys().Test()->GetKey(), "T1");
}
