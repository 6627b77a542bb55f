#pragma once

#include <QString>
#include <QStringList>

class IDB;
class IDeviceManager;
class QWidget;
class TfrmMain;

// The main window's device commands: the connection dialog, the device and
// channel settings panels, the controller monitor, clearing errors, the
// version window and the device-status report. Lookup failures are shown
// through the dialog service ("找不到设备:", "找不到通道:",
// "找不到可视化窗体:" followed by the key) and nothing else happens.
namespace DeviceCommands {

// The connection dialog captioned caption, its panels loaded, opened on the
// page of firstDevice (-1: the first page); true when closed with OK.
bool RunConnectDialog(IDeviceManager& devices, const QString& caption, int firstDevice, QWidget* parent);
// actDeviceConn: the dialog; after OK every connected device reconciles its parameters.
void DeviceConn(TfrmMain& window);
// The settings panel of a device channel (device key and channel key joined
// by AddParam) in the container dialog; after OK and a save the window's
// display-refresh event runs.
void ShowDeviceUI(TfrmMain& window, const QString& key);
// actDevParam: the only channel of the only device at once, else the chooser.
void DevParam(TfrmMain& window);
// actChannelParam: the channel of the hint in the container dialog "通道参数".
void ChannelParam(TfrmMain& window, const QString& hint);
// actDevData: the controller monitor of the hint's device, shown not modally.
void DevData(TfrmMain& window, const QString& hint);
// actClearError: every connected device with an error clears it (command and reconnect).
void ClearErrors(IDeviceManager& devices);
// actVersion: the version window, modally.
void ShowVersion(TfrmMain& window);

// The lines of the device-status report for every device, the error
// descriptions read from Dictionary (did "DEVICE", gid the device type).
QStringList DeviceStatusLines(IDeviceManager& devices, IDB& db);
// The device-status window with the report (status panel 1 double-clicked).
void ShowDeviceStatus(TfrmMain& window);
// Closes the controller monitors still open (at shutdown, before the
// plug-ins go), and lets them free themselves.
void CloseDeviceWindows(QWidget& window);

} // namespace DeviceCommands
