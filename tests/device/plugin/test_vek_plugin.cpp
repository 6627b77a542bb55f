// The plug-in Vek.so as the system loads it: the library's start-up loads it
// from a scratch program folder, the device of the default definition is
// activated and connected to vek-sim through UDPDLL.so. The reconciliation
// window is the plug-in's own, answered here as an operator would.
#include "tests/support/DefinitionFiles.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/RecordingDialog.h"
#include "tests/support/VekSimProcess.h"

#include "package/db/DB.h"
#include "package/files/SysFunction.h"
#include "plugins/device/link/VekAdapter.h"
#include "package/registry/IntfObj.h"
#include "package/registry/Sys.h"
#include "package/startup/Startup.h"

#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Lists print as their texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}
// PrintTo is declared in Qt's namespace so googletest's argument-dependent lookup finds it for
// QStringList.
QT_END_NAMESPACE

namespace {

// The build's program folder, ending in a separator, because names are appended to it directly.
const QString kProgram = QStringLiteral(OSTRANA_PROGRAM_DIR);

// The rows of a reconciliation window whose sides differ, as "channel key" (the hidden column 1).
QStringList DifferingRows(QDialog& window)
{
    // Each channel tab holds grids for CTRL, MASTER and PID. Column 3 is the program's value and
    // column 4 the device's, so a row differs when their texts differ, giving e.g. "300kN通道
    // CTRL00". A missing tab widget or grid yields no rows.
    QStringList rows;
    auto* channels = window.findChild<QTabWidget*>(QStringLiteral("pgcChannels"));
    for (int c = 0; channels && c < channels->count(); ++c)
        for (const char* name : {"grdCTRL", "grdMASTER", "grdPID"}) {
            auto* grid = channels->widget(c)->findChild<QTableWidget*>(QString::fromLatin1(name));
            for (int r = 0; grid && r < grid->rowCount(); ++r)
                if (grid->item(r, 3)->text() != grid->item(r, 4)->text())
                    rows << channels->tabText(c) + u' ' + grid->item(r, 1)->text();
        }
    return rows;
}

// Finds the button by object name and clicks it, running its handler as an operator's click would.
void Click(QDialog& window, const char* button)
{
    window.findChild<QPushButton*>(QString::fromLatin1(button))->click();
}

// SetUp only prepares the folder. Each test calls Start with its own simulator options and
// connects the device itself.
class VekPlugin : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    fakes::FakeMainWindow window; // puts its recording dialog service in place at the start-up
    fakes::RecordingDialog& dialog = window.dialog;
    std::unique_ptr<VekSimProcess> sim;
    int port = 0;
    QString file;
    IDevice* device = nullptr;
    // The device's connection, set by Start.
    IDeviceConnect* link = nullptr;
    // Set once the system is started, so TearDown unloads only a started system.
    bool started = false;

    void SetUp() override
    {
        RenewSys();
        QDir root(dir.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("device/xml")));
        // No COMDLL.so: these tests stay on UDP.
        for (const char* name : {"device/Vek.so", "UDPDLL.so", "SysData.mdb"})
            ASSERT_TRUE(QFile::copy(kProgram + QString::fromLatin1(name), dir.filePath(QString::fromLatin1(name))))
                << name;
        TSysRootIntfObj::SetProgramFolder(dir.path() + u'/');
    }
    void TearDown() override
    {
        if (started)
            BeforeUnLoadPackage();
        window.dialogReg.Release();
        RenewSys();
        sim.reset();
    }

    void StartSim(QStringList options)
    {
        options << QStringLiteral("--udp") << QStringLiteral("127.0.0.1:%1").arg(port);
        sim = std::make_unique<VekSimProcess>(QStringLiteral(VEK_SIM_PATH), options);
        port = sim->UdpPort();
        ASSERT_GT(port, 0) << sim->Where().toStdString();
    }

    // vek-sim with these options; the default definition pointed at it; the
    // system started and the device activated, not yet connected.
    void Start(const QStringList& simOptions, int lostMs = 10000)
    {
        StartSim(simOptions);
        pugi::xml_document document;
        LoadXMLFile(document, kProgram + QStringLiteral("device/xml/VEK01.xml"));
        document.document_element().child("DEVICESETTINGS").attribute("port").set_value(port);
        // The lost-contact test passes 500 here instead of the default 10000.
        FastTiming(document, lostMs);
        file = dir.filePath(QStringLiteral("device/xml/VEK01.xml"));
        ASSERT_TRUE(SaveXMLFile(document, file));

        // Set before AfterLoadPackage, so a failed assertion after start-up still leaves TearDown
        // to unload the system.
        started = true;
        AfterLoadPackage(&window);
        ASSERT_TRUE(sys().SysDB()->Connect(GetAccessStrConn(dir.filePath(QStringLiteral("SysData.mdb")))));
        IDeviceManager* devices = sys().DeviceManager();
        ASSERT_EQ(devices->Count(), 1);
        devices->GetDeviceInfo(0)->SetActivate(true);
        device = devices->GetDevice(0);
        ASSERT_TRUE(device);
        link = device->GetConnect();
        // Start-up and activation alone must show no dialog.
        EXPECT_TRUE(dialog.calls.isEmpty()) << dialog.calls.join("; ").toStdString();
    }

    // One tick of the main window's timer after ms of real time.
    void Tick(int ms = 50)
    {
        QThread::msleep(ms);
        // Refreshes the sample index, then runs the time manager's handler with no sender, as a
        // tick of that timer would.
        sys().RefreshSampleIndex();
        sys().OnTimeManager()->OnTime(nullptr);
    }
    // Ticks until the condition holds, at most count times.
    bool TickUntil(const std::function<bool()>& condition, int count = 100)
    {
        // The condition is checked before each tick and once more after the last. At most count
        // ticks of at least 50 ms are waited, about 5 seconds for the default 100.
        for (int i = 0; i < count; ++i) {
            if (condition())
                return true;
            Tick();
        }
        return condition();
    }

    // Builds the channel name from the number, so 0 gives "VEK01.EC00".
    IExportChannel* Force(int channel)
    {
        IChannelManager* channels = sys().ChannelManager();
        return channels->GetItem(channels->IndexOf(QStringLiteral("VEK01.EC0%1").arg(channel)));
    }

    // A second link to vek-sim, for reading what the controller holds.
    qint64 Query(bool (TVekAdapter::*read)(int, qint64&), int channel)
    {
        TVekAdapter adapter(sys().Communication(), dir.path() + u'/');
        EXPECT_TRUE(adapter.OpenConnection(QStringLiteral("UDP"), port, QStringLiteral("127.0.0.1;127.0.0.1")));
        // Starts at -1, so a read that fails without setting the value shows as -1 rather than a
        // plausible 0.
        qint64 value = -1;
        // read is a member-function pointer such as &TVekAdapter::GetMaxValve, called for the
        // channel.
        EXPECT_TRUE((adapter.*read)(channel, value)) << adapter.LastError().toStdString();
        return value;
    }
};

TEST_F(VekPlugin, TheDefaultInstallationConnectsFollowsTheLoadAndZeroesOnce)
{
    // The simulator's sensor reports 5000 counts at no load.
    Start({QStringLiteral("--sensor-offset"), QStringLiteral("5000")});
    // No handler: the driver only records the titles of the modal windows that open.
    ModalDriver driver;
    ASSERT_TRUE(link->Connect(QString(), 0, QString()));
    EXPECT_TRUE(link->CheckParam());
    EXPECT_TRUE(driver.titles.isEmpty()) << "nothing differs: no window";
    // Connecting and checking show these two waits, in this order.
    EXPECT_EQ(window.waits, QStringList({"读取压力试验机", "初始化参数"}));
    // Ticks are needed before the first reading, since the force only appears once the upload
    // runs.
    ASSERT_TRUE(TickUntil([this] { return Force(0)->CurrValue() > 0; })) << "the upload is on";
    EXPECT_NEAR(Force(0)->CurrValue(), 500, 0.01) << "5000 counts of offset at 10 counts/N";

    // Zeroing at the offset drops the reading to 0, and a second zeroing at the same load keeps it
    // there. The zero code stored in the file is the 5000-count offset.
    Force(0)->Zero();
    Tick();
    EXPECT_NEAR(Force(0)->CurrValue(), 0, 0.01);
    Force(0)->Zero();
    Tick();
    EXPECT_NEAR(Force(0)->CurrValue(), 0, 0.01) << "a second zeroing at the same load";
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/CALI")), "5000");

    // A new connection must not lose the zero. CheckParam sends the stored code again, then the
    // test waits until contact is back and the force reads 0.
    ASSERT_TRUE(link->Connect(QString(), 0, QString()));
    EXPECT_TRUE(link->CheckParam()) << "sends the stored zero code again";
    ASSERT_TRUE(TickUntil([this] { return link->GetLostTime() == 0 && Force(0)->CurrValue() == 0; }));
    Tick();
    EXPECT_NEAR(Force(0)->CurrValue(), 0, 0.01) << "after a reconnection";

    IControlChannelManager* controls = sys().ControlChannelManager();
    TStepValue step;
    step.SpeedChannel = controls->GetItem(controls->IndexOf(QStringLiteral("VEK01.ECC00")));
    // Speed and target of 100000 on control channel ECC00, with Hold 65535. The step counts as
    // done when the controller's state turns dsKeep.
    step.Speed = 100000;
    step.TargetChannel = step.SpeedChannel;
    step.Target = 100000;
    step.Hold = 65535;
    ASSERT_TRUE(device->GetController()->RunStep(step));
    ASSERT_TRUE(TickUntil([this] { return device->GetController()->GetDeviceState() == dsKeep; }));
    Tick();
    EXPECT_NEAR(Force(0)->CurrValue(), 100000, 1) << "in N, the base unit";
    EXPECT_TRUE(dialog.calls.isEmpty()) << dialog.calls.join("; ").toStdString();
}

TEST_F(VekPlugin, DifferencesAreListedAndTheProgramSideIsWrittenToTheController)
{
    // The simulator starts with two values off the default definition: channel 0's MaxValve at
    // 25000 and channel 1's EntryValue at 20000.
    Start({QStringLiteral("--set"), QStringLiteral("0:MaxValve=25000"), QStringLiteral("--set"),
           QStringLiteral("1:EntryValue=20000")});
    QStringList rows;
    // The driver answers the window as an operator would: it records the differing rows, takes the
    // program's side with btn2 and confirms with btnOK.
    ModalDriver driver([&rows](QDialog& window) {
        rows = DifferingRows(window);
        Click(window, "btn2");
        Click(window, "btnOK");
    });
    ASSERT_TRUE(link->Connect(QString(), 0, QString()));
    EXPECT_TRUE(link->CheckParam());
    EXPECT_EQ(driver.titles, QStringList({"参数核对"}));
    // MaxValve appears in channel 0's CTRL group and EntryValue as MASTER01 of channel 1.
    EXPECT_EQ(rows, QStringList({"300kN通道 CTRL00", "3000kN通道 MASTER01"}));
    // The controller now holds the definition's values, 30000 and 10000 for the 10 kN entry value,
    // while the file keeps 30000.
    EXPECT_EQ(Query(&TVekAdapter::GetMaxValve, 0), 30000);
    EXPECT_EQ(Query(&TVekAdapter::GetEntryValue, 1), 10000);
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/CTRL/CTRL00")), "30000");
}

TEST_F(VekPlugin, TheDeviceSideIsStoredInTheDefinition)
{
    // Taking the device's side with btn3 stores 25000 in the file, and the controller keeps its
    // 25000.
    Start({QStringLiteral("--set"), QStringLiteral("0:MaxValve=25000")});
    ModalDriver driver([](QDialog& window) {
        Click(window, "btn3");
        Click(window, "btnOK");
    });
    ASSERT_TRUE(link->Connect(QString(), 0, QString()));
    EXPECT_TRUE(link->CheckParam());
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/CTRL/CTRL00")), "25000");
    EXPECT_EQ(Query(&TVekAdapter::GetMaxValve, 0), 25000);
}

TEST_F(VekPlugin, AControllerThatDropsTheFirstReplyOpensTheWindowWithTheReason)
{
    // The simulator drops its first reply, so the first read, GetMaxValve, fails.
    Start({QStringLiteral("--drop-reply-first"), QStringLiteral("1")});
    QString firstDeviceCell = QStringLiteral("unread");
    // "unread" would remain only if the handler never ran. After the handler runs, the first
    // device cell is empty because nothing was read.
    ModalDriver driver([&firstDeviceCell](QDialog& window) {
        firstDeviceCell = window.findChild<QTableWidget*>(QStringLiteral("grdCTRL"))->item(0, 4)->text();
        Click(window, "btn5");
    });
    ASSERT_TRUE(link->Connect(QString(), 0, QString()));
    // Cancelling with btn5 makes CheckParam fail, after the read error has been reported and the
    // window shown.
    EXPECT_FALSE(link->CheckParam());
    EXPECT_EQ(dialog.calls, QStringList({"message: 读取参数失败:GetMaxValve"}));
    EXPECT_EQ(driver.titles, QStringList({"参数核对"}));
    EXPECT_EQ(firstDeviceCell, QString()) << "nothing was read";
}

TEST_F(VekPlugin, ContactLostIsReportedAndTheReadinessCheckReconnects)
{
    // Contact counts as lost after 500 ms, so the test does not wait ten seconds.
    Start({}, 500);
    ASSERT_TRUE(link->Connect(QString(), 0, QString()));
    ASSERT_TRUE(link->CheckParam());
    // Waits until the device is idle and connected with no error before the simulator goes.
    ASSERT_TRUE(TickUntil([this] { return device->GetController()->GetDeviceState() == dsNone
                                          && link->GetLostTime() == 0 && link->GetErrorCode() == 0; }));
    // With the simulator stopped the link gets no replies, and error code 255 follows once contact
    // counts as lost.
    sim.reset();
    ASSERT_TRUE(TickUntil([this] { return link->GetErrorCode() == 255; }));
    EXPECT_EQ(link->GetErrorText(link->GetErrorCode()), "与控制器失去联系");
    // ShowStatus(0) writes four status lines into the window's log; the first carries the error
    // code 255.
    device->ShowStatus(0);
    ASSERT_EQ(window.statusLog.size(), 4);
    EXPECT_EQ(window.statusLog[0], "1 保护255 *");
    EXPECT_EQ(window.statusLog[1], "2 自动");

    // The new simulator takes the same port. CheckReady can then reconnect without any dialog, and
    // the error clears on later ticks.
    StartSim({});
    EXPECT_TRUE(device->CheckReady());
    EXPECT_TRUE(dialog.calls.isEmpty()) << dialog.calls.join("; ").toStdString();
    ASSERT_TRUE(TickUntil([this] { return link->GetErrorCode() == 0 && link->GetLostTime() == 0; }));
}

}  // namespace
