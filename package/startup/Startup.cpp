/*
 * Runs the system's start and end for the main program. AfterLoadPackage fills sys() with its
 * services, hands the main window to the startup state, and loads plug-ins and definitions.
 * BeforeUnLoadPackage lets the startup state unload before sys() ends its interfaces.
 */
#include "package/startup/Startup.h"

#include "package/db/DBManager.h"
#include "package/db/SysData.h"
#include "package/registry/IntfObj.h"
#include "package/registry/Sys.h"
#include "package/startup/DefinitionManagers.h"
#include "package/startup/OnTimeManager.h"
#include "package/startup/QueryManagers.h"
#include "package/startup/StartupState.h"
#include "package/startup/TypeManagers.h"
#include "package/ui/Dialogs.h"

void AfterLoadPackage(IMainForm* mainForm)
{
    // Checked before any service is registered, so a missing window leaves no registration behind.
    if (!mainForm)
        throw Exception(QStringLiteral("AfterLoadPackage: no main window"));
    TSys& s = sys();
    TSysData::Install();

    TIntfObj::RegistryIntf<TSysRootIntfObj>(ilAuto);
    TIntfObj::RegistryIntf<TDialogs>(ilAuto);

    // The ilSys services end last registered first, so this order ends the on-time manager first
    // and the database manager last.
    TIntfObj::RegistryIntf<TDBManager>(ilSys);
    TIntfObj::RegistryIntf<TDeviceTypeManager>(ilSys);
    TIntfObj::RegistryIntf<TDeviceManager>(ilSys);
    TIntfObj::RegistryIntf<TTestTypeManager>(ilSys);
    TIntfObj::RegistryIntf<TTestManager>(ilSys);
    TIntfObj::RegistryIntf<TChannelManager>(ilSys);
    TIntfObj::RegistryIntf<TControlChannelManager>(ilSys);
    TIntfObj::RegistryIntf<TUIManager>(ilSys);
    TIntfObj::RegistryIntf<TOnTimeManager>(ilSys);

    TStartupState& state = s.StartupState();
    state.RegMainForm(mainForm);

    mainForm->Initialize();

    // Plug-in types register while their libraries load, so each folder is loaded before the
    // definitions read after it.
    state.Loader().LoadFolder(s.SysRoot()->DevicePath(), mainForm);
    s.DeviceManager()->LoadFromFile();
    state.Loader().LoadFolder(s.SysRoot()->TestPath(), mainForm);
    s.TestManager()->LoadFromFile(QString());
}

void LoadDllFromFile(const QString& fileName, IMainForm* mainForm)
{
    sys().StartupState().Loader().LoadDllFromFile(fileName, mainForm);
}

void BeforeUnLoadPackage()
{
    TSys& s = sys();
    // Plug-ins and the window's registrations go while the ilSys services still exist.
    s.StartupState().Unload();
    s.HandleIntfLifecycle();
}
