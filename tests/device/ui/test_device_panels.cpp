// The device panels on a device of the simulator: the connection panel's
// settings texts, the controller monitor's fields and frame log, the bar's
// registration, and the definition editor on the file.
#include "tests/device/VekFixture.h"

#include "plugins/device/model/MonitorList.h"
#include "plugins/device/ui/connection/TfrmUIConnect.h"
#include "plugins/device/ui/connection/TfrmUIController.h"
#include "package/ui/TfrmUnitSelect.h"
#include "plugins/device/ui/connection/TfrmVekBar.h"
#include "plugins/device/ui/params/TfrmVekDeviceManage.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

// PrintTo sits in Qt's namespace so googletest's argument-dependent lookup finds it for
// QStringList, and failures print the texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

// Runs pending deferred deletes now, so widgets closed with CloseUI are really gone before the
// next check.
void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A missing child fails the test with the object's name, and nullptr is returned.
template <class T>
T* Child(QWidget* form, const char* name)
{
    T* child = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(child) << name;
    return child;
}

// Tests on the simulator device of VekFixture, opened by each test with Open.
class DevicePanels : public VekFixture
{
protected:
    void TearDown() override
    {
        // Deletes are flushed before the base teardown, while the plug-in code is still loaded.
        // They are flushed again after it, for objects it leaves to deferred deletion.
        FlushDeletes();
        VekFixture::TearDown();
        FlushDeletes();
    }
    TfrmUIConnect* ConnectPanel()
    {
        // The device's connection UI must be the TfrmUIConnect panel; otherwise the test fails and
        // nullptr is returned.
        auto* panel = dynamic_cast<TfrmUIConnect*>(device->GetConnectUI());
        EXPECT_TRUE(panel);
        return panel;
    }
    // Changes only the device's settings in memory, which the panel's next LoadData reads.
    void SetSerial(const QString& settings, int port)
    {
        device->GetSettings().SetLink(QStringLiteral("COM"));
        device->GetSettings().SetPort(port);
        device->GetSettings().SetSettings(settings);
    }
};

TEST_F(DevicePanels, TheConnectionPanelShowsTheUdpSettingsOfTheDefinition)
{
    Open({}, {}, false);
    TfrmUIConnect* panel = ConnectPanel();
    ASSERT_TRUE(panel->LoadData());
    EXPECT_EQ(Child<QComboBox>(panel, "cbbLink")->currentText(), "UDP");
    EXPECT_FALSE(Child<QGroupBox>(panel, "grpUDP")->isHidden());
    EXPECT_TRUE(Child<QGroupBox>(panel, "grpCOM")->isHidden());
    EXPECT_EQ(Child<QLineEdit>(panel, "tePort")->text(), "5000");
    EXPECT_EQ(Child<QLineEdit>(panel, "teRIP")->text(), "127.0.0.1");
    EXPECT_EQ(Child<QLineEdit>(panel, "teLIP")->text(), "127.0.0.1");
    // Settings() joins the remote and the local address with ';'.
    EXPECT_EQ(panel->Settings(), "127.0.0.1;127.0.0.1");
    EXPECT_FALSE(panel->IsDisplay());
    SaveScreenshot(*panel, QStringLiteral("TfrmUIConnect-udp"));

    // Index 0 switches to the serial page. The UDP group hides, the baud combo is disabled at its
    // standard rate and the parity combo is hidden.
    Child<QComboBox>(panel, "cbbLink")->setCurrentIndex(0);
    EXPECT_TRUE(Child<QGroupBox>(panel, "grpUDP")->isHidden());
    EXPECT_FALSE(Child<QGroupBox>(panel, "grpCOM")->isHidden());
    EXPECT_FALSE(Child<QComboBox>(panel, "cbbBaudRate")->isEnabled());
    EXPECT_EQ(Child<QComboBox>(panel, "cbbBaudRate")->toolTip(), "标配波特率为 9600");
    EXPECT_TRUE(Child<QComboBox>(panel, "cbbChk")->isHidden());
    SaveScreenshot(*panel, QStringLiteral("TfrmUIConnect-com"));

    // A text with one address fills only the remote field. The local field is cleared first, so a
    // stale value cannot pass for a loaded one.
    device->GetSettings().SetSettings(QStringLiteral("192.168.1.20"));
    Child<QLineEdit>(panel, "teLIP")->clear();
    ASSERT_TRUE(panel->LoadData());
    EXPECT_EQ(Child<QLineEdit>(panel, "teRIP")->text(), "192.168.1.20");
    EXPECT_EQ(Child<QLineEdit>(panel, "teLIP")->text(), "") << "no local address in the text";
    panel->CloseUI();
}

TEST_F(DevicePanels, SerialSettingsTextsLoadIntoTheCombosAndAreWrittenBackWithoutBlanks)
{
    Open({}, {}, false);
    // Each case gives a settings text and a port, and whether LoadData accepts them. It also gives
    // the combo states they should produce and the text Settings() then writes, or nullptr where
    // nothing is written.
    const struct
    {
        const char* settings;
        int port;
        bool loads;
        int portIndex;
        const char* baud;
        const char* parity;
        const char* written;  // Settings() after the load
    } cases[] = {
        {"9600, N, 8, 1", 3, true, 2, "9600", "无校验", "9600,N,8,1"},
        {"19200,e,7,2", 16, true, 15, "19200", "偶校验", "19200,E,7,2"},
        {"4800,O,8,1.5", 1, true, 0, "4800", "奇校验", "4800,O,8,1.5"},
        {"115200,N,8,1", 2, true, 1, "", "无校验", ",N,8,1"},
        {"9600,X,8,1", 0, true, -1, "9600", "无校验", "9600,N,8,1"},
        {"38400,E", 5, false, 4, "38400", "偶校验", nullptr},
    };
    // The port index is the port minus one, so 3 gives 2, 16 gives 15 and 0 gives -1. Spaces are
    // dropped and parity upper-cased, so "19200,e,7,2" writes "19200,E,7,2". An unlisted baud such
    // as 115200 leaves the combo empty and writes ",N,8,1", parity X falls back to N, and a text
    // of two fields fails.
    for (const auto& c : cases) {
        TfrmUIConnect* panel = ConnectPanel();
        // The link combo is set to UDP first, so the failing case can show that LoadData leaves it
        // there.
        Child<QComboBox>(panel, "cbbLink")->setCurrentIndex(1);
        SetSerial(QString::fromLatin1(c.settings), c.port);
        EXPECT_EQ(panel->LoadData(), c.loads) << c.settings;
        EXPECT_EQ(Child<QComboBox>(panel, "cbbComPort")->currentIndex(), c.portIndex) << c.settings;
        EXPECT_EQ(Child<QComboBox>(panel, "cbbBaudRate")->currentText(), QString::fromLatin1(c.baud)) << c.settings;
        EXPECT_EQ(Child<QComboBox>(panel, "cbbChk")->currentText(), QString::fromUtf8(c.parity)) << c.settings;
        if (c.written) {
            EXPECT_EQ(panel->Link(), "COM");
            EXPECT_EQ(panel->Settings(), QString::fromLatin1(c.written)) << c.settings;
            // Port() is the combo index plus one.
            EXPECT_EQ(panel->Port(), c.portIndex + 1);
        } else {
            EXPECT_EQ(Child<QComboBox>(panel, "cbbLink")->currentIndex(), 1) << "the link is not set";
        }
        panel->CloseUI();
        FlushDeletes();
    }
}

TEST_F(DevicePanels, CheckingConnectsWithTheEnteredValuesAndOfflineAcceptsAnUnreachableController)
{
    Open({}, {}, false);
    TfrmUIConnect* panel = ConnectPanel();
    ASSERT_TRUE(panel->LoadData());
    // A remote address that does not answer; TryResult makes the fixture's link fail the attempt.
    Child<QLineEdit>(panel, "teRIP")->setText(QStringLiteral("10.1.2.3"));
    link->TryResult = false;
    EXPECT_FALSE(panel->CheckData());
    // With offline running checked, CheckData passes without a connection, but the failed attempt
    // writes nothing to the file.
    Child<QCheckBox>(panel, "chkIsIgnore")->setChecked(true);
    EXPECT_TRUE(panel->CheckData()) << "脱机运行";
    EXPECT_EQ(FileValue(file, QStringLiteral("DEVICESETTINGS"), "settings"), "127.0.0.1;127.0.0.1")
        << "a failed connection stores nothing";

    link->TryResult = true;
    Child<QCheckBox>(panel, "chkIsIgnore")->setChecked(false);
    // A successful connection is stored at once: the file's settings become the new remote address
    // and the old local one.
    EXPECT_TRUE(panel->CheckData());
    EXPECT_TRUE(device->IsConnected());
    EXPECT_EQ(FileValue(file, QStringLiteral("DEVICESETTINGS"), "settings"), "10.1.2.3;127.0.0.1");

    Child<QLineEdit>(panel, "tePort")->setText(QStringLiteral("5001"));
    // SaveData updates the device's settings in memory only; the file keeps port 5000.
    ASSERT_TRUE(panel->SaveData());
    EXPECT_EQ(device->GetSettings().GetPort(), 5001) << "in memory";
    EXPECT_EQ(FileValue(file, QStringLiteral("DEVICESETTINGS"), "port"), "5000") << "not in the file";
    panel->CloseUI();
}

TEST_F(DevicePanels, GetIpFillsTheLocalAddressLookedUpOnce)
{
    Open({}, {}, false);
    TfrmUIConnect* panel = ConnectPanel();
    auto* local = Child<QLineEdit>(panel, "teLIP");
    local->clear();
    // The first click looks up the local IPv4 address and also keeps it as the field's tooltip.
    panel->btnLIPClick();
    EXPECT_EQ(local->text(), LocalIPv4Address());
    EXPECT_EQ(local->toolTip(), LocalIPv4Address());
    // A second click reuses the address kept in the tooltip instead of looking it up again, so
    // this planted value comes back.
    local->setToolTip(QStringLiteral("10.0.0.9"));  // kept from the first lookup
    panel->btnLIPClick();
    EXPECT_EQ(local->text(), "10.0.0.9");
    panel->CloseUI();
}

TEST_F(DevicePanels, TheMonitorShowsTheLinkAndTheRecordAndLogsTheFramesSent)
{
    Open();
    auto* monitor = dynamic_cast<TfrmUIController*>(device->GetController()->GetControllerUI());
    ASSERT_TRUE(monitor);
    // Opening the monitor registers it in the controller's monitor list.
    EXPECT_EQ(device->ControllerObject().GetMonitorList().Count(), 1);
    EXPECT_TRUE(monitor->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // chkLJ, checked, keeps keep-alive frames out of the log; the debug group starts hidden.
    EXPECT_TRUE(Child<QCheckBox>(monitor, "chkLJ")->isChecked());
    EXPECT_TRUE(Child<QGroupBox>(monitor, "grpDebug")->isHidden());

    Ticks(3, 600);  // keep-alives are due every 500 ms
    // Keep-alives fell due during those ticks, yet the filtered log stays empty.
    EXPECT_TRUE(monitor->LogText().isEmpty()) << monitor->LogText().toStdString();
    ASSERT_TRUE(device->GetController()->Stop());
    const QStringList lines = monitor->LogText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QLatin1Char(':')));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("FE "))) << lines[1].toStdString();
    EXPECT_FALSE(lines[1].contains(QStringLiteral("FE 03 00 00 0D")));

    // With the filter off, the keep-alive frame FE 03 00 00 0D appears after the next ticks.
    Child<QCheckBox>(monitor, "chkLJ")->setChecked(false);
    Ticks(2, 600);
    EXPECT_TRUE(monitor->LogText().contains(QStringLiteral("FE 03 00 00 0D"))) << "keep-alives shown";

    Tick();
    const TVekAdapter& adapter = device->ControllerObject().Adapter();
    const TRealtimeRecord record = device->ControllerObject().GetRealtimeRecord();
    // The send sequence is shown in decimal and as two upper-case hex digits, e.g. 10 as "0A".
    EXPECT_EQ(Child<QLineEdit>(monitor, "teSendSeq")->text(), QString::number(adapter.SendSeq()));
    EXPECT_EQ(Child<QLineEdit>(monitor, "teSendSeqHex")->text(),
              QStringLiteral("%1").arg(adapter.SendSeq(), 2, 16, QLatin1Char('0')).toUpper());
    EXPECT_EQ(Child<QLineEdit>(monitor, "teCode0")->text(), QString::number(record.Code0));
    // Code0 in hex is padded to eight digits, as the lost time is, so no lost time shows
    // "00000000".
    EXPECT_EQ(Child<QLineEdit>(monitor, "teCode0Hex")->text().size(), 8);
    EXPECT_EQ(Child<QLineEdit>(monitor, "teTime")->text(), QString::number(record.Time));
    EXPECT_EQ(Child<QLineEdit>(monitor, "teLostTimeHex")->text(), "00000000");
    monitor->resize(760, 460);
    SaveScreenshot(*monitor, QStringLiteral("TfrmUIController"));

    Child<QLineEdit>(monitor, "teIncValve")->setText(QStringLiteral("25"));
    Child<QLineEdit>(monitor, "teIncTime")->setText(QStringLiteral("x"));
    // btn1 takes the increment fields: 25 is stored, and the text "x", not a number, gives 0.
    monitor->btn1Click();
    EXPECT_EQ(device->ControllerObject().Adapter().IncValve, 25);
    EXPECT_EQ(device->ControllerObject().Adapter().IncTime, 0);

    monitor->CloseUI();
    FlushDeletes();
    // Once the closed monitor is deleted it leaves the list, and Stop still succeeds with no
    // monitor to log it.
    EXPECT_EQ(device->ControllerObject().GetMonitorList().Count(), 0);
    EXPECT_TRUE(device->GetController()->Stop()) << "no monitor to show it";
}

// Freed with its controller, before the plug-in that holds its code can go.
TEST_F(DevicePanels, AMonitorOutlivedByItsControllerIsFreedWithIt)
{
    Open();
    IUI* monitor = device->GetController()->GetControllerUI();
    ASSERT_TRUE(monitor);
    // The QPointer becomes null when the widget is deleted, showing that the monitor went with its
    // controller.
    QPointer<QWidget> window = monitor->GetControl();
    type.reset();  // the device and its controller go
    EXPECT_TRUE(window.isNull());
}

TEST_F(DevicePanels, TheBarIsRegisteredWhileItIsOpenAndTickedWithTheDevice)
{
    Open();
    // A channel name gives no UI. The bar's name matches in either letter case, and each request
    // counts as one more open bar.
    EXPECT_EQ(device->GetUI(QStringLiteral("VEK01.EC00")), nullptr);
    IUI* bar = device->GetUI(QStringLiteral("vek01.kdvuibar"));
    ASSERT_TRUE(dynamic_cast<TfrmVekBar*>(bar));
    EXPECT_TRUE(bar->IsDisplay());
    EXPECT_TRUE(bar->LoadData() && bar->CheckData() && bar->SaveData());
    bar->GetControl()->resize(200, 120);
    SaveScreenshot(*bar->GetControl(), QStringLiteral("TfrmVekBar"));
    IUI* second = device->GetUI(QStringLiteral("VEK01.KDVUIBAR"));
    EXPECT_EQ(device->BarCount(), 2);
    Ticks(2);
    bar->CloseUI();
    FlushDeletes();
    EXPECT_EQ(device->BarCount(), 1);
    type.reset();  // the device goes first: the open bar lets go of it
    second->CloseUI();
    FlushDeletes();
}

class DeviceManage : public DevicePanels
{
protected:
    // The editor comes from the device type for a definition file and must be a
    // TfrmVekDeviceManage.
    TfrmVekDeviceManage* Editor(const QString& fileName)
    {
        auto* editor = dynamic_cast<TfrmVekDeviceManage*>(type->GetDeviceSettings(fileName));
        EXPECT_TRUE(editor);
        return editor;
    }
    // Empty for a cell with no item.
    static QString Cell(QTableWidget* grid, int row, int column)
    {
        QTableWidgetItem* item = grid->item(row, column);
        return item ? item->text() : QString();
    }
};

TEST_F(DeviceManage, ShowsTheSettingsAndChannelsOfTheFile)
{
    Open({}, {}, false);
    TfrmVekDeviceManage* editor = Editor(file);
    EXPECT_EQ(editor->GetKDV(), static_cast<IKeyDisplayValue*>(type.get()));
    EXPECT_EQ(editor->Pages()->tabText(0), "联机参数");
    EXPECT_EQ(editor->Pages()->tabText(1), "通道");
    EXPECT_EQ(editor->Pages()->currentIndex(), 0);
    QTableWidget* settings = editor->SettingsGrid();
    // Seven settings rows: column 0 numbers them, column 2 names them and column 3 holds the
    // values, with column 1 hidden.
    ASSERT_EQ(settings->rowCount(), 7);
    EXPECT_EQ(QStringList({Cell(settings, 1, 0), Cell(settings, 1, 2), Cell(settings, 1, 3)}),
              QStringList({"2", "最短应答等待(ms)", "100"}));
    EXPECT_TRUE(settings->isColumnHidden(1));
    QTableWidget* channels = editor->ChannelGrid();
    // One row per channel, with key, number, name and unit name; columns 3 and 4 are hidden.
    ASSERT_EQ(channels->rowCount(), 2);
    EXPECT_EQ(QStringList({Cell(channels, 1, 0), Cell(channels, 1, 1), Cell(channels, 1, 2), Cell(channels, 1, 5)}),
              QStringList({"SP01", "1", "3000kN通道", "kN(千牛)"}));
    EXPECT_TRUE(channels->isColumnHidden(3) && channels->isColumnHidden(4));
    // An unknown unit gives a message naming its type and unit as TYPE@UNIT.
    EXPECT_EQ(editor->UnitName(QStringLiteral("FORCE"), QStringLiteral("XX")), "单位不可识别:FORCE@XX");
    editor->resize(520, 380);
    SaveScreenshot(*editor, QStringLiteral("TfrmVekDeviceManage"));
    editor->Pages()->setCurrentIndex(1);
    SaveScreenshot(*editor, QStringLiteral("TfrmVekDeviceManage-channels"));
    editor->CloseUI();
}

TEST_F(DeviceManage, RefusesValuesThatAreNoWholeNumberOrOutOfTheTimingRange)
{
    Open({}, {}, false);
    TfrmVekDeviceManage* editor = Editor(file);
    QTableWidget* settings = editor->SettingsGrid();
    const struct
    {
        int row;
        const char* value;
        bool ok;
    } cases[] = {
        {0, "12.5", false}, {0, "12", true}, {0, "-", false}, {0, "", false},
        {2, "5", false},  // DS11: at least 10 ms
        {2, "3000", true}, {6, "99999999999", false},
    };
    // Row 0 takes only whole numbers, row 2 nothing under 10 ms, and row 6 refuses a number too
    // large. Each bad value gives exactly one error naming the row's setting and selects that row.
    // The cell is set back to 1000 after each case, so each case sees only its own bad value.
    for (const auto& c : cases) {
        stand.dialog.calls.clear();
        settings->item(c.row, 3)->setText(QString::fromLatin1(c.value));
        EXPECT_EQ(editor->CheckData(), c.ok) << c.row << ' ' << c.value;
        if (!c.ok) {
            ASSERT_EQ(stand.dialog.calls.size(), 1);
            EXPECT_TRUE(stand.dialog.calls[0].startsWith(QStringLiteral("error: ") + Cell(settings, c.row, 2)
                                                         + QStringLiteral(" 输入有误!")))
                << stand.dialog.calls[0].toStdString();
            EXPECT_EQ(settings->currentRow(), c.row);
        }
        settings->item(c.row, 3)->setText(QStringLiteral("1000"));
    }
    editor->CloseUI();
}

TEST_F(DeviceManage, SavesSettingsNamesAndUnitsIntoTheFileAndNothingElse)
{
    Open({}, {}, false);
    TfrmVekDeviceManage* editor = Editor(file);
    // Replaces the unit dialog with a chooser that always picks FORCE and N.
    editor->SetUnitChooser([](QString& unitType, QString& unit) {
        unitType = QStringLiteral("FORCE");
        unit = QStringLiteral("N");
        return true;
    });
    editor->SettingsGrid()->item(5, 3)->setText(QStringLiteral("600"));
    editor->ChannelGrid()->item(0, 2)->setText(QStringLiteral("小量程"));
    // Clicking row 0's unit button runs the chooser and shows the chosen unit's name.
    editor->gbcCUnitNamePropertiesButtonClick(0);
    EXPECT_EQ(Cell(editor->ChannelGrid(), 0, 5), "N(牛)");
    ASSERT_TRUE(editor->CheckData());
    ASSERT_TRUE(editor->SaveData());
    // Row 5 is DS14, and the channel's name and unit are saved as chs and usedunit. SP01, the
    // calibration codes and the link stay as they were.
    EXPECT_EQ(FileValue(file, QStringLiteral("DEVICESETTINGS/DS14")), "600");
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00"), "chs"), "小量程");
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00"), "usedunit"), "N");
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP01"), "usedunit"), "KN");
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/CALI/CALI04"), "code"), "3000000");
    EXPECT_EQ(FileValue(file, QStringLiteral("DEVICESETTINGS"), "link"), "UDP");
    EXPECT_EQ(device->GetSettings().GetChildValue(QStringLiteral("DS14")), "500") << "the loaded device is untouched";
    editor->CloseUI();
}

TEST_F(DeviceManage, AMissingFileOrChannelAttributeSavesNothing)
{
    Open({}, [](pugi::xml_document& d) {
        // SP01 loses its unittype attribute before the device is opened.
        NodeByKeys(d, QStringLiteral("SAMPLELIST/SP01")).remove_attribute("unittype");
    }, false);
    // An editor on a file that does not exist neither loads nor saves.
    TfrmVekDeviceManage missing(type.get());
    missing.SetFileName(stand.Folder() + QStringLiteral("/none.xml"));
    EXPECT_FALSE(missing.LoadData());
    EXPECT_FALSE(missing.SaveData());

    TfrmVekDeviceManage* editor = Editor(file);
    editor->SettingsGrid()->item(5, 3)->setText(QStringLiteral("600"));
    // The missing attribute makes SaveData throw, and DS14 in the file keeps 500: nothing was
    // written.
    EXPECT_THROW(editor->SaveData(), Exception);
    EXPECT_EQ(FileValue(file, QStringLiteral("DEVICESETTINGS/DS14")), "500");
    editor->CloseUI();
}

// A definition file cut off half way (or missing) gets no editor: asking for
// one raises the error naming the file, and no editor window is left.
TEST_F(DeviceManage, ADefinitionThatCannotBeReadGetsNoEditor)
{
    Open({}, {}, false);
    QFile definition(file);
    ASSERT_TRUE(definition.open(QIODevice::ReadWrite));
    // Cuts the file to half its length, so it is no longer complete XML.
    ASSERT_TRUE(definition.resize(definition.size() / 2));
    definition.close();
    // Both the cut file and a missing one are tried. The message starts with the error text, then
    // the path in native separators and a newline.
    for (const QString& broken : {file, stand.Folder() + QStringLiteral("/none.xml")}) {
        const auto editors = [] {
            int count = 0;
            for (QWidget* window : QApplication::topLevelWidgets())
                count += dynamic_cast<TfrmVekDeviceManage*>(window) ? 1 : 0;
            return count;
        };
        // Top-level editors are counted before and after, with deferred deletes flushed, to show
        // that the failed request left none behind.
        const int before = editors();
        try {
            type->GetDeviceSettings(broken);
            ADD_FAILURE() << "an editor for " << broken.toStdString();
        } catch (const std::exception& e) {
            EXPECT_TRUE(ExceptionMessage(e).startsWith(QStringLiteral("读取设备定义文件出错!\n")
                                                       + QDir::toNativeSeparators(broken) + QLatin1Char('\n')))
                << ExceptionMessage(e).toStdString();
        }
        FlushDeletes();
        EXPECT_EQ(editors(), before) << "no editor left behind";
    }
    EXPECT_TRUE(stand.dialog.calls.isEmpty()) << "the caller shows the error";
}

TEST_F(DeviceManage, TheUnitChooserFindsUnitsByTypeAndTextWithTheOperatorsWildcardsAsText)
{
    Open({}, {}, false);
    TfrmUnitSelect chooser;
    chooser.show();
    QTableWidget* grid = chooser.Grid();
    // With no filter all 17 units show; the type combo's first, empty entry stands for any type.
    EXPECT_EQ(grid->rowCount(), 17) << "every unit";
    auto* type = Child<QComboBox>(&chooser, "cbbType");
    EXPECT_EQ(type->itemText(0), "");
    // Filtering to 力 leaves 3 units, and adding 千 to the name leaves only KN of FORCE.
    type->setCurrentIndex(type->findText(QStringLiteral("力")));
    chooser.btnQueryClick();
    EXPECT_EQ(grid->rowCount(), 3);
    Child<QLineEdit>(&chooser, "teName")->setText(QStringLiteral("千"));
    chooser.btnQueryClick();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(chooser.UnitId(), "KN");
    EXPECT_EQ(chooser.UnitTypeId(), "FORCE");
    SaveScreenshot(chooser, QStringLiteral("TfrmUnitSelect"));
    // %, _ and a quote followed by SQL text are searched for as plain text. They match no unit
    // name and raise no error.
    for (const char* wildcard : {"%", "_", "' OR 1=1 --"}) {
        Child<QLineEdit>(&chooser, "teName")->setText(QString::fromLatin1(wildcard));
        chooser.btnQueryClick();
        EXPECT_EQ(grid->rowCount(), 0) << wildcard;
    }
    EXPECT_TRUE(stand.dialog.calls.isEmpty()) << stand.dialog.calls.join("; ").toStdString();
}

}  // namespace
