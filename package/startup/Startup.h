#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QString>

class IMainForm;

// The start-up and shutdown of the system, called by the main program.

// Once, after the main window is made: registers the services in sys()
// (TSysRootIntfObj and TDialogs ilAuto; the database, device-type, device,
// test-type, test, channel, control-channel, user-interface and on-time
// managers ilSys, in this order), registers the main window (borrowed: it
// must stay until BeforeUnLoadPackage) under its six interfaces, calls its
// Initialize, loads the plug-ins of the folder "device", reads the device
// definitions, loads the plug-ins of "test" and reads the test definitions.
// A failing plug-in is reported and skipped; any other exception ends the
// routine and reaches the caller.
QUENDA_EXPORT void AfterLoadPackage(IMainForm* mainForm);
// Loads one plug-in library (see TPluginLoader::LoadDllFromFile).
QUENDA_EXPORT void LoadDllFromFile(const QString& fileName, IMainForm* mainForm);
// Once, when the main window goes: BeforeUnLoadDll of every plug-in, last
// loaded first; frees the libraries, last loaded first, their types
// unregistered; withdraws the main window's registrations; ends the ilSys
// services, last registered first.
QUENDA_EXPORT void BeforeUnLoadPackage();
