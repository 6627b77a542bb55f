#pragma once

#include <QString>

#include <functional>

class IDeviceManager;

// Steps of the main window's start-up and shutdown that work on the
// system's managers and tables rather than on the window.

// Activates every device definition, then connects the devices in index
// order. The first device that does not connect opens the connection dialog
// on its page (connectDialog with its index; true when closed with OK) and
// ends the connecting. When every device connected or the dialog was
// confirmed, every connected device reconciles its parameters with its
// controller; otherwise none does. With no device nothing is reconciled.
void ConnectDevices(IDeviceManager& devices, const std::function<bool(int failedDevice)>& connectDialog);
// Every connected device, in index order, reconciles its parameters with its controller.
void CheckConnectedParams(IDeviceManager& devices);

// Writes the value into the SysParam row of the id in the shared system
// tables, appending the row (id and chs both the id) when it is missing.
void UpdateSysParamRow(const QString& id, const QString& value);
