// The panels of Vek.so as the main program gets them, against vek-sim
// through the transport libraries: a changed MASTER and CALI group saved
// into the definition and sent, then read back from the controller by
// query; a calibration table that is not monotonic refused; the connection
// panel moving the device to a serial link (a pseudo-terminal through
// COMDLL.so) and back to UDP; the monitor showing the frames of a stop.
#include "tests/support/DefinitionFiles.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/RecordingDialog.h"
#include "tests/support/VekSimProcess.h"

#include "package/db/DB.h"
#include "package/files/SysFunction.h"
#include "plugins/device/link/VekAdapter.h"
#include "package/registry/IntfObj.h"
#include "package/registry/Sys.h"
#include "package/startup/Startup.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The build's program folder. Names are appended to it with no separator, so it must end with one.
// The plug-in, both transport libraries, the system database and the default definition are copied
// from it.
const QString kProgram = QStringLiteral(OSTRANA_PROGRAM_DIR);

// Before each test body runs, there is a scratch program folder and a simulator on a UDP port of
// its own choosing. The default definition is pointed at that port, and the one device of that
// definition is activated, connected and checked.
class VekPanelsUdp : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    fakes::FakeMainWindow window; // puts its recording dialog service in place at the start-up
    fakes::RecordingDialog& dialog = window.dialog;
    // Owned here and reset last in TearDown, after the system has been unloaded.
    std::unique_ptr<VekSimProcess> sim;
    // Zero until the simulator reports the port it bound.
    int port = 0;
    // The definition copy inside the scratch folder; the panels save into it and FileValue reads
    // it back.
    QString file;
    // Not owned: it comes from the system's device manager and goes with the system.
    IDevice* device = nullptr;

    void SetUp() override
    {
        // Starts from a fresh system, so nothing loaded by an earlier test is seen here.
        RenewSys();
        QDir root(dir.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("device/xml")));
        // COMDLL.so is copied as well because the connection-panel test moves the device to a
        // serial link.
        for (const char* name : {"device/Vek.so", "UDPDLL.so", "COMDLL.so", "SysData.mdb"})
            ASSERT_TRUE(QFile::copy(kProgram + QString::fromLatin1(name), dir.filePath(QString::fromLatin1(name))))
                << name;
        // The start-up below then works on the scratch folder and its copies, not on the build's
        // folder.
        TSysRootIntfObj::SetProgramFolder(dir.path() + u'/');
        // Port 0 lets the simulator pick a free UDP port. UdpPort returns the one it took, and
        // Where describes where it listens, for the failure message.
        sim = std::make_unique<VekSimProcess>(QStringLiteral(VEK_SIM_PATH),
                                              QStringList({QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0")}));
        port = sim->UdpPort();
        ASSERT_GT(port, 0) << sim->Where().toStdString();
        pugi::xml_document document;
        // Read from the build's copy. Only the port attribute of DEVICESETTINGS is replaced before
        // the result is saved into the scratch folder.
        LoadXMLFile(document, kProgram + QStringLiteral("device/xml/VEK01.xml"));
        document.document_element().child("DEVICESETTINGS").attribute("port").set_value(port);
        FastTiming(document);
        // Saved before AfterLoadPackage, so at start-up the device manager finds this definition
        // and only it.
        file = dir.filePath(QStringLiteral("device/xml/VEK01.xml"));
        ASSERT_TRUE(SaveXMLFile(document, file));

        AfterLoadPackage(&window);
        // Connects to the scratch copy of the database rather than the build's.
        ASSERT_TRUE(sys().SysDB()->Connect(GetAccessStrConn(dir.filePath(QStringLiteral("SysData.mdb")))));
        IDeviceManager* devices = sys().DeviceManager();
        ASSERT_EQ(devices->Count(), 1);
        devices->GetDeviceInfo(0)->SetActivate(true);
        device = devices->GetDevice(0);
        ASSERT_TRUE(device);
        // Connect gets an empty address and port; the device reaches the simulator through the
        // port written into the definition. CheckParam then compares the controller's parameters
        // with the definition's.
        ASSERT_TRUE(device->GetConnect()->Connect(QString(), 0, QString()));
        ASSERT_TRUE(device->GetConnect()->CheckParam());
    }
    void TearDown() override
    {
        // Panels closed with CloseUI may still wait as deferred deletes. They are run here, while
        // the plug-in whose code they use is still loaded. The variable set by the serial test is
        // cleared next so it cannot reach the following test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ::unsetenv("OSTRANA_COM_PORTS");
        // The simulator outlives the unloaded system and is stopped only at the end.
        BeforeUnLoadPackage();
        window.dialogReg.Release();
        RenewSys();
        sim.reset();
    }

    // A second link to vek-sim, for reading what the controller holds.
    std::unique_ptr<TVekAdapter> Reader()
    {
        // A separate adapter on the system's communication object and the scratch folder, so
        // values are read from the controller itself rather than through the device's own link.
        auto adapter = std::make_unique<TVekAdapter>(sys().Communication(), dir.path() + u'/');
        EXPECT_TRUE(adapter->OpenConnection(QStringLiteral("UDP"), port, QStringLiteral("127.0.0.1;127.0.0.1")));
        // A failed open is only an EXPECT, so the adapter is still returned and the read that
        // follows fails with its LastError.
        return adapter;
    }

    // Looks up the group's editor form by object name, then its grid named "gb". Returns nullptr
    // when the form is missing, or when the form has no such grid.
    static QTableWidget* Grid(QWidget* panel, const char* editor)
    {
        QWidget* form = panel->findChild<QWidget*>(QString::fromLatin1(editor));
        return form ? form->findChild<QTableWidget*>(QStringLiteral("gb")) : nullptr;
    }
};

TEST_F(VekPanelsUdp, ChangedMasterAndCaliGroupsAreSavedSentAndReadBack)
{
    // Sample-list panel 0 edits the first channel, whose values the file keeps under
    // SAMPLELIST/SP00.
    IUI* ui = device->GetSampleList()->GetUI(0);
    ASSERT_TRUE(ui);
    QWidget* panel = ui->GetControl();
    // LoadData fills the grids from the definition before any cell is changed.
    ASSERT_TRUE(ui->LoadData());
    QTableWidget* master = Grid(panel, "TfrmUISPMASTER");
    QTableWidget* cali = Grid(panel, "TfrmUISPCALI");
    ASSERT_TRUE(master && cali);
    // Column 3 holds the value: row 0 is MASTER00 and row 1 is MASTER01 in the file.
    master->item(0, 3)->setText(QStringLiteral("280"));
    master->item(1, 3)->setText(QStringLiteral("2"));
    // A sixth point, added through the grid's menu.
    panel->findChild<QAction*>(QStringLiteral("mniN1"))->trigger();
    ASSERT_EQ(cali->rowCount(), 6);
    // Column 2 takes the point's value and column 3 its code, saved as the CALI05 text and its
    // code attribute.
    cali->item(5, 2)->setText(QStringLiteral("320"));
    cali->item(5, 3)->setText(QStringLiteral("3200000"));

    // CheckData must pass first; if it fails, the dialog calls it made are printed.
    ASSERT_TRUE(ui->CheckData()) << dialog.calls.join("; ").toStdString();
    ASSERT_TRUE(ui->SaveData());
    // Saving sends the channel's values to the controller under a wait text naming the channel.
    EXPECT_TRUE(window.waits.contains(QStringLiteral("下发300kN通道")));
    EXPECT_TRUE(dialog.calls.isEmpty()) << dialog.calls.join("; ").toStdString();
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/MASTER/MASTER00")), "280");
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/MASTER/MASTER01")), "2");
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/CALI/CALI05")), "320");
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/CALI/CALI05"), "code"), "3200000");

    // The controller holds panel values times 1000: 280 becomes 280000, 2 becomes 2000 and 320
    // becomes 320000. Codes are sent as entered, so 3200000 stays 3200000.
    auto reader = Reader();
    qint64 value = 0;
    ASSERT_TRUE(reader->GetMaxValue(0, value)) << reader->LastError().toStdString();
    EXPECT_EQ(value, 280000);
    ASSERT_TRUE(reader->GetEntryValue(0, value));
    EXPECT_EQ(value, 2000);
    Vek::TCaliTable table{};
    ASSERT_TRUE(reader->GetCALI(0, table));
    EXPECT_EQ(table[5].Code, 3200000);
    EXPECT_EQ(table[5].Value, 320000);
    // The earlier points are kept: point 4 still reads 300000, from the definition's 300.
    EXPECT_EQ(table[4].Value, 300000);
    // Slot 6 exists in the table, but no seventh point was sent, so its code reads 0.
    EXPECT_EQ(table[6].Code, 0) << "no seventh point";
    ui->CloseUI();
}

TEST_F(VekPanelsUdp, ATableThatIsNotMonotonicIsRefusedAndNothingIsSent)
{
    IUI* ui = device->GetSampleList()->GetUI(0);
    QWidget* panel = ui->GetControl();
    ASSERT_TRUE(ui->LoadData());
    QTableWidget* cali = Grid(panel, "TfrmUISPCALI");
    // Row 2 goes from 180 to 100, so the values rise, fall and rise again.
    cali->item(2, 2)->setText(QStringLiteral("100"));  // 60, 120, 100, 240, 300
    EXPECT_FALSE(ui->CheckData());
    // Exactly one error is shown, and no other dialog.
    EXPECT_EQ(dialog.calls, QStringList({"error: 校准点必须连续递增或递减!"}));
    EXPECT_EQ(panel->findChild<QTabWidget*>(QStringLiteral("pc1"))->currentIndex(), 0) << "the table's tab";
    // The refusal comes before SaveData, so the file still holds 180 and the controller still
    // 180000.
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/CALI/CALI02")), "180");
    Vek::TCaliTable table{};
    ASSERT_TRUE(Reader()->GetCALI(0, table));
    EXPECT_EQ(table[2].Value, 180000);
    ui->CloseUI();
}

TEST_F(VekPanelsUdp, TheConnectionPanelMovesTheDeviceToASerialLinkAndBack)
{
    // A second simulator on a pseudo-terminal. Where reports it as "PTY /dev/...", and mid(4)
    // drops the "PTY " prefix to leave the device path.
    VekSimProcess serial(QStringLiteral(VEK_SIM_PATH), QStringList({QStringLiteral("--pty")}));
    ASSERT_TRUE(serial.Where().startsWith(QStringLiteral("PTY /dev/"))) << serial.Where().toStdString();
    // The environment variable maps serial port number 3 to that terminal. Port 3 is what the
    // combo's index 2 selects, the index plus one.
    const QString pty = serial.Where().mid(4);
    ::setenv("OSTRANA_COM_PORTS", ("3=" + pty.toStdString()).c_str(), 1);

    IUI* ui = device->GetConnect()->GetConnectUI();
    ASSERT_TRUE(ui);
    QWidget* panel = ui->GetControl();
    ASSERT_TRUE(ui->LoadData());
    // In cbbLink, index 0 is the serial link and index 1 is UDP.
    panel->findChild<QComboBox*>(QStringLiteral("cbbLink"))->setCurrentIndex(0);
    panel->findChild<QComboBox*>(QStringLiteral("cbbComPort"))->setCurrentIndex(2);
    // CheckData opens the link with the entered values, and a successful connection is also stored
    // in the definition.
    ASSERT_TRUE(ui->CheckData()) << "connected through COMDLL.so";
    ASSERT_TRUE(ui->SaveData());
    EXPECT_EQ(FileValue(file, QStringLiteral("DEVICESETTINGS"), "link"), "COM");
    EXPECT_EQ(FileValue(file, QStringLiteral("DEVICESETTINGS"), "port"), "3");
    // 9600,N,8,1 is stored although only the link and the port were chosen here.
    EXPECT_EQ(FileValue(file, QStringLiteral("DEVICESETTINGS"), "settings"), "9600,N,8,1");
    // Stop is a round trip to the controller, so its success shows that the serial simulator
    // answers.
    EXPECT_TRUE(device->GetController()->Stop()) << "the serial controller answers";

    panel->findChild<QComboBox*>(QStringLiteral("cbbLink"))->setCurrentIndex(1);
    // Only CheckData runs, with no SaveData: the successful connection alone writes link, port and
    // settings back to the file.
    ASSERT_TRUE(ui->CheckData());
    EXPECT_EQ(FileValue(file, QStringLiteral("DEVICESETTINGS"), "link"), "UDP");
    EXPECT_EQ(FileValue(file, QStringLiteral("DEVICESETTINGS"), "port"), QString::number(port));
    EXPECT_EQ(FileValue(file, QStringLiteral("DEVICESETTINGS"), "settings"), "127.0.0.1;127.0.0.1");
    EXPECT_TRUE(device->GetController()->Stop()) << "the UDP controller answers again";
    ui->CloseUI();
}

TEST_F(VekPanelsUdp, TheMonitorShowsTheFramesOfAStop)
{
    IUI* ui = device->GetController()->GetControllerUI();
    ASSERT_TRUE(ui);
    // mSendData is the monitor's frame log.
    auto* log = ui->GetControl()->findChild<QPlainTextEdit*>(QStringLiteral("mSendData"));
    ASSERT_TRUE(log);
    ASSERT_TRUE(device->GetController()->Stop());
    const QStringList lines = log->toPlainText().split(QLatin1Char('\n'));
    // One stop gives one header line ending in ':' and one line of hex bytes beginning with FE.
    ASSERT_EQ(lines.size(), 2) << log->toPlainText().toStdString();
    EXPECT_TRUE(lines[0].endsWith(QLatin1Char(':')));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("FE "))) << lines[1].toStdString();
    // Keep-alive frames stay out of the log while the monitor's filter box is checked, as it is by
    // default.
    EXPECT_FALSE(lines[1].contains(QStringLiteral("FE 03 00 00 0D"))) << "no keep-alive";
    ui->CloseUI();
}

}  // namespace
