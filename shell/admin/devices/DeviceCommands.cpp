/*
 * Implements the main window's device commands on the device manager taken from sys(). Keys are
 * joined with AddParam and split with GetParam: index -1 gives the device key and 0 the channel
 * key. Settings panels come from a device's sample list and run through TfrmUIContainer::Execute.
 * The controller monitor becomes a free window tagged with the deviceMonitor property, which
 * CloseDeviceWindows later uses to find and close it. DeviceStatusLines builds the report text,
 * and ShowDeviceStatus feeds it into the window's state window.
 */
#include "shell/admin/devices/DeviceCommands.h"

#include "shell/admin/devices/TfrmChannelSettings.h"
#include "shell/admin/devices/TfrmConnDevice.h"
#include "shell/admin/TfrmUIContainer.h"
#include "shell/admin/devices/TfrmVersion.h"
#include "shell/app/MainActions.h"
#include "shell/app/StartupSteps.h"
#include "shell/app/TfrmMain.h"
#include "shell/services/TfrmShowState.h"

#include "package/db/SysDataRows.h"
#include "package/files/SysFunction.h"
#include "package/intf/ManagerIntf.h"
#include "package/registry/Sys.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>

namespace DeviceCommands {

namespace {

// Property name that marks a monitor form; its value is the monitor's IUI pointer stored as void*.
const char* const kMonitor = "deviceMonitor";

// A device of the manager by key; nullptr when there is none or it is not loaded.
IDevice* FindDevice(IDeviceManager& devices, const QString& key)
{
    const int index = devices.IndexOf(key);
    return index < 0 ? nullptr : devices.GetDevice(index);
}

void ShowError(const QString& text)
{
    sys().Dialogs()->ShowError(text);
}

// The panel of the device channel the key names, made for the caller; a
// missing device, channel or panel is reported with the whole key.
IUI* ChannelPanel(const QString& key)
{
    IDevice* device = FindDevice(*sys().DeviceManager(), GetParam(key, -1));
    if (!device) {
        ShowError(QStringLiteral("找不到设备:") + key);
        return nullptr;
    }
    IUIList* samples = device->GetSampleList();
    // A device without a sample list is reported as a missing channel.
    const int item = samples ? samples->IndexOf(GetParam(key, 0)) : -1;
    if (item < 0) {
        ShowError(QStringLiteral("找不到通道:") + key);
        return nullptr;
    }
    IUI* panel = samples->GetUI(item);
    // The null panel is still returned; the caller tests it.
    if (!panel)
        ShowError(QStringLiteral("找不到可视化窗体:") + key);
    return panel;
}

QString Caption(TfrmMain& window, const char* command)
{
    return window.Actions().Action(QString::fromLatin1(command))->text();
}

} // namespace

bool RunConnectDialog(IDeviceManager& devices, const QString& caption, int firstDevice, QWidget* parent)
{
    TfrmConnDevice dialog(devices, firstDevice, parent);
    dialog.setWindowTitle(caption);
    dialog.LoadAll();
    return dialog.exec() == QDialog::Accepted;
}

void DeviceConn(TfrmMain& window)
{
    IDeviceManager& devices = *sys().DeviceManager();
    // -1 opens the dialog on its first page; connected devices check their parameters only after
    // OK.
    if (RunConnectDialog(devices, Caption(window, "actDeviceConn"), -1, &window))
        CheckConnectedParams(devices);
}

void ShowDeviceUI(TfrmMain& window, const QString& key)
{
    const QString deviceKey = GetParam(key, -1);
    const QString itemKey = GetParam(key, 0);
    IDevice* device = FindDevice(*sys().DeviceManager(), deviceKey);
    if (!device) {
        ShowError(QStringLiteral("找不到设备:") + deviceKey);
        return;
    }
    IUIList* samples = device->GetSampleList();
    const int item = samples ? samples->IndexOf(itemKey) : -1;
    // A missing channel and a missing panel share one message here, naming only the channel key,
    // unlike ChannelPanel, which names the whole key.
    IUI* panel = item < 0 ? nullptr : samples->GetUI(item);
    if (!panel) {
        ShowError(QStringLiteral("找不到可视化窗体:") + itemKey);
        return;
    }
    IKeyDisplayValue* descriptor = panel->GetKDV();
    // The caption comes from the panel's own descriptor, else from the sample-list item's display
    // text.
    const QString caption = descriptor ? descriptor->GetDisplay() : samples->GetItem(item)->GetDisplay();
    // After OK the test screen takes the device's settings, whether they
    // were saved or their failure was shown.
    if (TfrmUIContainer::Execute(panel, caption, &window))
        window.GetEvent(2)->Exec(nullptr);
}

void DevParam(TfrmMain& window)
{
    IDeviceManager& devices = *sys().DeviceManager();
    // Example: one device with one channel skips the chooser and opens that channel at once; any
    // other count goes through TfrmChannelSettings.
    if (devices.Count() == 1) {
        IDevice* device = devices.GetDevice(0);
        IUIList* samples = device ? device->GetSampleList() : nullptr;
        if (samples && samples->Count() == 1) {
            ShowDeviceUI(window, AddParam(devices.GetDeviceInfo(0)->GetKey(), samples->GetItem(0)->GetKey()));
            return;
        }
    }
    TfrmChannelSettings chooser(devices, &window);
    chooser.setWindowTitle(Caption(window, "actDevParam"));
    // An empty chosen key opens nothing, even after OK.
    if (chooser.exec() == QDialog::Accepted && !chooser.ChosenKey().isEmpty())
        ShowDeviceUI(window, chooser.ChosenKey());
}

void ChannelParam(TfrmMain& window, const QString& hint)
{
    // Lookup failures were already shown by ChannelPanel; the result of Execute is not used.
    if (IUI* panel = ChannelPanel(hint))
        TfrmUIContainer::Execute(panel, QStringLiteral("通道参数"), &window);
}

void DevData(TfrmMain& window, const QString& hint)
{
    IDevice* device = FindDevice(*sys().DeviceManager(), hint);
    if (!device) {
        ShowError(QStringLiteral("找不到设备:") + hint);
        return;
    }
    IController* controller = device->GetController();
    IUI* monitor = controller ? controller->GetControllerUI() : nullptr;
    QWidget* form = monitor ? monitor->GetControl() : nullptr;
    // A device without a controller, monitor or form does nothing and shows no error.
    if (!form)
        return;
    // A window of its own above the main window; it frees itself when closed.
    form->setParent(&window, Qt::Window);
    // Tags the form so CloseDeviceWindows can find it among the window's direct children and reach
    // the panel to close.
    form->setProperty(kMonitor, QVariant::fromValue(static_cast<void*>(monitor)));
    form->setWindowTitle(QStringLiteral("设备监控"));
    form->show();
}

void ClearErrors(IDeviceManager& devices)
{
    for (int i = 0; i < devices.Count(); ++i) {
        IDevice* device = devices.GetDevice(i);
        IDeviceConnect* link = device ? device->GetConnect() : nullptr;
        // Only connected devices with a non-zero error code are cleared; the rest are left alone.
        if (link && link->IsConnected() && link->GetErrorCode() != 0)
            link->ClearError(true, true);
    }
}

void ShowVersion(TfrmMain& window)
{
    TfrmVersion version(*sys().DeviceManager(), &window);
    version.setWindowTitle(Caption(window, "actVersion"));
    version.exec();
}

QStringList DeviceStatusLines(IDeviceManager& devices, IDB& db)
{
    QStringList lines;
    for (int i = 0; i < devices.Count(); ++i) {
        IMainInfo* info = devices.GetDeviceInfo(i);
        // GetDeviceInfo is dereferenced unchecked, so every index below Count must have its info.
        const QString name = info->GetDisplay();
        IDevice* device = devices.GetDevice(i);
        IDeviceConnect* link = device ? device->GetConnect() : nullptr;
        if (!link) {
            // Without a connection object the device gets a single offline line and no error
            // details.
            lines << name + QStringLiteral(":脱机");
            continue;
        }
        const int code = link->GetErrorCode();
        lines << name + (link->IsConnected() ? QStringLiteral(":联机") : QStringLiteral(":脱机"));
        // Example: code 3 on a device named A gives "A保护状态[3]" followed by that code's error text.
        lines << name + QStringLiteral("保护状态[") + QString::number(code) + QLatin1Char(']') + link->GetErrorText(code);
        lines << name + QStringLiteral("丢包(s):") + QString::number(link->GetLostTime());
        lines << QStringLiteral("--------------------");
        TDictionaryItem entry;
        entry.did = QStringLiteral("DEVICE");
        // The id is the error code as decimal text, so code 0 looks up the entry "0".
        entry.gid = info->GetValue();
        entry.id = QString::number(code);
        // When found, the entry's title and value each take a line of their own.
        if (entry.LoadByKey(db))
            lines << entry.title << entry.value;
        else
            lines << QStringLiteral("找不到详细信息");
    }
    return lines;
}

void ShowDeviceStatus(TfrmMain& window)
{
    TfrmShowState& state = window.StateWindow();
    // Cleared first, so each opening shows only the current report.
    state.ClearLines();
    for (const QString& line : DeviceStatusLines(*sys().DeviceManager(), *sys().SysDB()))
        state.AddLine(line);
    state.ShowCentred();
}

void CloseDeviceWindows(QWidget& window)
{
    // Only direct children are scanned, which is where DevData parents each monitor.
    for (QWidget* form : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QVariant monitor = form->property(kMonitor);
        // Forms without the property are ordinary children and are skipped.
        if (monitor.isValid())
            static_cast<IUI*>(monitor.value<void*>())->CloseUI();
    }
    // The monitors' code leaves with the device plug-in right after.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace DeviceCommands
