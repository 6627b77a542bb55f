// The main program's start-up with the device plug-in on a copy of the
// program folder, the default installation's device pointed at vek-sim:
// the device connects, its parameters agree with the controller's without a
// window, the controller is initialised, the force channel follows the load
// and zeroes once and for all.
#include "tests/support/ShellFixture.h"

#include "shell/app/MainActions.h"
#include "shell/services/StatusPanels.h"
#include "package/startup/DefinitionManagers.h"

#include "tests/support/AdminFixture.h"
#include "tests/support/DefinitionFiles.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/VekSimProcess.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>

using namespace shelltest;

namespace {

class DeviceStartUp : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        for (const char* name : {"device/Vek.so", "UDPDLL.so"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(OSTRANA_PROGRAM_DIR "/") + QString::fromLatin1(name),
                                    Path(QString::fromLatin1(name))))
                << name;
        file = Path("device/xml/VEK01.xml");
        AutoLogin();
        ASSERT_NO_FATAL_FAILURE(SetTick("0.05"));
    }
    // vek-sim with these options (and a specimen that breaks at 250 kN); the
    // default installation's definition with its port moved to where vek-sim
    // listens, and with DS15 when lostMs is given.
    void StartSim(QStringList options, int lostMs = 0)
    {
        options << "--udp" << QStringLiteral("127.0.0.1:%1").arg(port) << "--failure-load" << "250000";
        sim = std::make_unique<VekSimProcess>(QStringLiteral(VEK_SIM_PATH), options);
        port = sim->UdpPort();
        ASSERT_GT(port, 0) << sim->Where().toStdString();
        if (QFile::exists(file))
            return;
        pugi::xml_document document;
        LoadXMLFile(document, QStringLiteral(OSTRANA_PROGRAM_DIR "/device/xml/VEK01.xml"));
        document.document_element().child("DEVICESETTINGS").attribute("port").set_value(port);
        if (lostMs > 0)
            NodeByKeys(document, QStringLiteral("DEVICESETTINGS/DS15")).attribute("value").set_value(lostMs);
        ASSERT_TRUE(SaveXMLFile(document, file));
    }
    // Saves a picture of the widget under OSTRANA_SCREENSHOT_DIR, when set, to look at.
    static void Picture(QWidget& widget, const QString& name)
    {
        const QString target = qEnvironmentVariable("OSTRANA_SCREENSHOT_DIR");
        if (target.isEmpty())
            return;
        for (int i = 0; i < 20; ++i) {  // mapped and painted
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        const QPixmap shot = QGuiApplication::platformName() == QLatin1String("offscreen")
                                 ? widget.grab()
                                 : widget.screen()->grabWindow(0, widget.x(), widget.y(),
                                                               widget.frameGeometry().width(),
                                                               widget.frameGeometry().height());
        shot.save(target + u'/' + name);
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        sim.reset();
    }

    // The main window's timer ticking (every 50 ms) in the event loop until
    // the condition holds after a tick, at most count ticks.
    bool TickUntil(const std::function<bool()>& condition, int count = 100)
    {
        return TicksUntil(condition, count * 50 + 10000, count);
    }
    IExportChannel* Force()
    {
        IChannelManager* channels = sys().ChannelManager();
        return channels->GetItem(channels->IndexOf(QStringLiteral("VEK01.EC00")));
    }
    bool ForceNear(double value) { return std::abs(Force()->CurrValue() - value) < 0.5; }

    std::unique_ptr<VekSimProcess> sim;
    int port = 0;
    QString file;
};

TEST_F(DeviceStartUp, TheDeviceConnectsAgreesAndMeasuresInNewtons)
{
    // The cells read 5000 counts at no force: 500 N on the 300 kN channel.
    StartSim({"--sensor-offset", "5000"});
    ModalDriver windows;
    TestWindow& w = Window();
    w.FormCreate();
    EXPECT_EQ(dialog.calls, QStringList()) << "nothing reported";
    EXPECT_EQ(windows.titles, QStringList()) << "the parameters agree: no reconciliation window";

    IDeviceManager* devices = sys().DeviceManager();
    ASSERT_EQ(devices->Count(), 1);
    IDevice* device = devices->GetDevice(0);
    ASSERT_TRUE(device) << "activated by the start-up";
    IDeviceConnect* link = device->GetConnect();
    EXPECT_TRUE(link->IsConnected());
    EXPECT_EQ(link->GetVersion(), "1.0");

    double first = -1, later = -1;
    ASSERT_TRUE(TickUntil([&] { return device->GetChannelValue(-1, first) && first > 0; }))
        << "the initialisation turned the controller's upload on";
    ASSERT_TRUE(TickUntil([&] { return device->GetChannelValue(-1, later) && later > first; }));
    EXPECT_EQ(link->GetErrorCode(), 0);
    EXPECT_EQ(link->GetLostTime(), 0);
    EXPECT_TRUE(ForceNear(500)) << Force()->CurrValue();

    Force()->Zero();
    ASSERT_TRUE(TickUntil([&] { return ForceNear(0); }, 3));
    Force()->Zero();
    EXPECT_FALSE(TickUntil([&] { return !ForceNear(0); }, 5)) << "a second zeroing at the same load";
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/CALI")), "5000") << "the zero code is kept";

    ASSERT_TRUE(link->Connect(QString(), 0, QString()));
    ASSERT_TRUE(link->CheckParam()) << "the reconnection sends the kept zero code again";
    EXPECT_FALSE(TickUntil([&] { return !ForceNear(0); }, 10)) << "and the force stays at 0";

    IControlChannelManager* controls = sys().ControlChannelManager();
    TStepValue step;
    step.SpeedChannel = controls->GetItem(controls->IndexOf(QStringLiteral("VEK01.ECC00")));
    step.Speed = 100000;
    step.TargetChannel = step.SpeedChannel;
    step.Target = 100000;
    step.Hold = 65535;
    ASSERT_TRUE(device->GetController()->RunStep(step));
    ASSERT_TRUE(TickUntil([&] { return device->GetController()->GetDeviceState() == dsKeep; }));
    EXPECT_TRUE(TickUntil([&] { return ForceNear(100000); }, 3)) << Force()->CurrValue();

    device->ShowStatus(0);
    w.resize(1024, 700);
    w.show();
    Picture(w, QStringLiteral("main-connected.png"));
    EXPECT_EQ(dialog.calls, QStringList()) << "nothing reported";
}

TEST_F(DeviceStartUp, DifferencesAtTheStartAreShownAndTheProgramSideWins)
{
    StartSim({"--set", "0:MaxValve=25000", "--set", "1:EntryValue=20000"});
    ModalDriver windows([this](QDialog& window) {
        EXPECT_EQ(window.parentWidget(), &Window()) << "centred on the main window";
        window.resize(720, 600);
        window.show();
        Picture(window, QStringLiteral("TfrmVekCheckParam-startup.png"));
        QStringList rows;
        auto* channels = window.findChild<QTabWidget*>(QStringLiteral("pgcChannels"));
        for (int c = 0; c < channels->count(); ++c)
            for (auto* grid : channels->widget(c)->findChildren<QTableWidget*>())
                for (int r = 0; grid->objectName() != QLatin1String("grdCALI") && r < grid->rowCount(); ++r)
                    if (grid->item(r, 3)->text() != grid->item(r, 4)->text())
                        rows << grid->item(r, 1)->text();
        EXPECT_EQ(rows, QStringList({"CTRL00", "MASTER01"}));
        window.findChild<QPushButton*>(QStringLiteral("btn2"))->click();
        window.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    Window().FormCreate();
    EXPECT_EQ(windows.titles, QStringList({"参数核对"})) << "the start-up reconciles";
    EXPECT_EQ(dialog.calls, QStringList());
    IDeviceConnect* link = sys().DeviceManager()->GetDevice(0)->GetConnect();
    EXPECT_TRUE(link->CheckParam()) << "read again from the controller: it holds the definition's values";
    EXPECT_EQ(windows.titles.size(), 1);
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/CTRL/CTRL00")), "30000");
}

TEST_F(DeviceStartUp, TheControllerKeepsWhatTheProgramSentAcrossItsRestart)
{
    // The definition holds a calibration table corrected since: the fresh
    // controller differs in its last point, the program side is taken.
    const QString state = Path("vek-sim.state");
    StartSim({"--state", state});
    pugi::xml_document document;
    ASSERT_TRUE(LoadXMLFile(document, file));
    NodeByKeys(document, QStringLiteral("SAMPLELIST/SP00/CALI/CALI04")).attribute("code").set_value("3015000");
    ASSERT_TRUE(SaveXMLFile(document, file));
    ModalDriver windows([](QDialog& window) {
        window.findChild<QPushButton*>(QStringLiteral("btn2"))->click();
        window.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    Window().FormCreate();
    ASSERT_EQ(windows.titles, QStringList({"参数核对"}));
    EXPECT_EQ(dialog.calls, QStringList());

    // The simulator ends and starts again on its state file, as at the next
    // start of scripts/run: the program finds nothing to reconcile.
    sim.reset();
    StartSim({"--state", state});
    IDeviceConnect* link = sys().DeviceManager()->GetDevice(0)->GetConnect();
    ASSERT_TRUE(link->Connect(QString(), 0, QString()));
    EXPECT_TRUE(link->CheckParam());
    EXPECT_EQ(windows.titles, QStringList({"参数核对"})) << "no second reconciliation";
    EXPECT_EQ(dialog.calls, QStringList());
}

TEST_F(DeviceStartUp, AControllerThatGoesAwayIsReportedAndReconnectedBeforeARun)
{
    StartSim({}, 1000);
    Window().FormCreate();
    IDevice* device = sys().DeviceManager()->GetDevice(0);
    ASSERT_TRUE(device);
    IDeviceConnect* link = device->GetConnect();
    ASSERT_TRUE(TickUntil([&] { return link->GetErrorCode() == 0 && link->GetLostTime() == 0; }));

    sim.reset();
    ASSERT_TRUE(TickUntil([&] { return link->GetErrorCode() == 255; }));
    EXPECT_EQ(link->GetErrorText(255), "与控制器失去联系");
    device->ShowStatus(0);
    EXPECT_EQ(Window().StatusPanels().PanelText(1), "联机状态:保护255");

    StartSim({});
    EXPECT_TRUE(device->CheckReady()) << "reconnects and reconciles";
    EXPECT_TRUE(TickUntil([&] { return link->GetErrorCode() == 0 && link->GetLostTime() == 0; }));
    EXPECT_EQ(dialog.calls, QStringList());
}

// Channel settings confirmed with OK while the device definition cannot be
// written (a folder stands where the file was): the operator reads
// "保存参数时失败!" with the file and the cause in the operator's words, the
// screen takes the settings all the same, and the folder is left as it is.
TEST_F(DeviceStartUp, ASettingsSaveThatCannotWriteTheDefinitionIsReportedAndTheScreenRefreshed)
{
    StartSim({});
    TestWindow& w = Window();
    w.FormCreate();
    ASSERT_EQ(dialog.calls, QStringList());
    int refreshes = 0;
    TRegistration handler = AppendHandler(w.GetEvent(2), TNotifyEvent(&refreshes, [&refreshes](QObject*) { ++refreshes; }));
    QString caption;
    WhenModal([&](QWidget* chooser) {
        WhenOtherModal(chooser, [&](QWidget* settings) {
            caption = settings->windowTitle();
            EXPECT_TRUE(QFile::remove(file));
            EXPECT_TRUE(QDir().mkdir(file));
            settings->findChild<QPushButton*>(QStringLiteral("btn3"))->click();
        });
        chooser->findChild<QTabWidget*>(QStringLiteral("pc1"))->currentWidget()->findChildren<QAbstractButton*>().value(0)->click();
    });
    w.Actions().Execute(QStringLiteral("actDevParam"));
    EXPECT_FALSE(caption.isEmpty()) << "the channel's settings were shown";
    ASSERT_EQ(dialog.calls.size(), 1) << dialog.calls.join(" | ").toStdString();
    EXPECT_TRUE(dialog.calls[0].startsWith("error: 保存参数时失败!\n" + file + ": 是一个文件夹 ("))
        << dialog.calls[0].toStdString();
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(QFileInfo(file).isDir());
}

// The default definition less one setting: the start-up stops with a
// message that says which file and which key, not only the bad value.
TEST_F(DeviceStartUp, AMissingSettingIsNamedWithItsFileAndKey)
{
    pugi::xml_document document;
    LoadXMLFile(document, QStringLiteral(OSTRANA_PROGRAM_DIR "/device/xml/VEK01.xml"));
    pugi::xml_node ds14 = NodeByKeys(document, QStringLiteral("DEVICESETTINGS/DS14"));
    ASSERT_TRUE(ds14);
    ds14.parent().remove_child(ds14);
    ASSERT_TRUE(SaveXMLFile(document, file));
    Window().FormCreate();
    EXPECT_EQ(dialog.calls,
              QStringList({"error: LOAD ERROR: " + file + ": DEVICESETTINGS/DS14: '' is not a valid integer value"}));
}

// A device whose key would lead its report and databases out of the
// program folder is not loaded; the operator is told which file it is, and
// the rest of the start-up goes on.
TEST_F(DeviceStartUp, AKeyLeavingTheFolderKeepsTheDefinitionOut)
{
    pugi::xml_document document;
    LoadXMLFile(document, QStringLiteral(OSTRANA_PROGRAM_DIR "/device/xml/VEK01.xml"));
    document.document_element().attribute("key").set_value("../../../../../../tmp/x");
    ASSERT_TRUE(SaveXMLFile(document, file));
    TestWindow& w = Window();
    w.FormCreate();
    EXPECT_EQ(dialog.calls, QStringList({"error: " + RefusedKeyText(file, "../../../../../../tmp/x")}));
    EXPECT_EQ(sys().DeviceManager()->Count(), 0);
    EXPECT_TRUE(w.tmr1()->isActive()) << "the start-up went on";
    ASSERT_TRUE(Ticks(1));
    EXPECT_TRUE(w.StatusPanels().PanelText(1).endsWith("设备未配置")) << w.StatusPanels().PanelText(1).toStdString();
}

}  // namespace
