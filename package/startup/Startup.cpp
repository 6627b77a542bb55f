#include "startup/Startup.h"

#include "db/DBManager.h"
#include "db/SysData.h"
#include "registry/IntfObj.h"
#include "registry/Sys.h"
#include "startup/DefinitionManagers.h"
#include "startup/OnTimeManager.h"
#include "startup/QueryManagers.h"
#include "startup/StartupState.h"
#include "startup/TypeManagers.h"
#include "ui/Dialogs.h"

void AfterLoadPackage(IMainForm* mainForm)
{
    if (!mainForm)
        throw Exception(QStringLiteral("AfterLoadPackage: no main window"));
    TSys& s = sys();
    TSysData::Install();

    TIntfObj::RegistryIntf<TSysRootIntfObj>(ilAuto);
    TIntfObj::RegistryIntf<TDialogs>(ilAuto);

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
    s.StartupState().Unload();
    s.HandleIntfLifecycle();
}
