#pragma once

#include <QString>

#include <functional>

class IDeviceManager;

// Steps of the main window's start-up and shutdown that work on the
// system's managers and tables rather than on the window.

// Activates every device definition, then connects the devices in index
// order. The first device that does not connect is reported through report
// ("设备[%s]联机失败!") and ends the connecting, and then no device's
// parameters are reconciled; otherwise every connected device reconciles its
// parameters with its controller. With no device nothing is reconciled.
void ConnectDevices(IDeviceManager& devices, const std::function<void(const QString& message)>& report);

// Writes the value into the SysParam row of the id in the shared system
// tables, appending the row (id and chs both the id) when it is missing.
void UpdateSysParamRow(const QString& id, const QString& value);
