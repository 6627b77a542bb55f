#include "startup/Startup.h"

#include "db/DBManager.h"
#include "db/SysData.h"
#include "files/SysFunction.h"
#include "modules/PluginLoader.h"
#include "registry/IntfObj.h"
#include "registry/Sys.h"
#include "startup/DefinitionManagers.h"
#include "startup/OnTimeManager.h"
#include "startup/QueryManagers.h"
#include "startup/TypeManagers.h"
#include "ui/Dialogs.h"

// ---- the start-up ----------------------------------------------------------------------------

namespace {

struct TStartupState
{
    std::unique_ptr<TPluginLoader> loader;
    std::vector<TRegistration> mainFormRegs;
};

TStartupState& State()
{
    static TStartupState state;
    return state;
}

void ShowLoadError(const QString& format, const QVariantList& args)
{
    try {
        sys().Dialogs()->ShowErrorFmt(format, args);
    } catch (const std::exception& e) {
        qWarning("%s (%s)", qUtf8Printable(Format(format, args)), qUtf8Printable(ExceptionMessage(e)));
    }
}

template <class Manager>
QStringList TypeKeys(Manager* manager)
{
    QStringList keys;
    for (int i = 0; manager && i < manager->Count(); ++i)
        keys.append(manager->GetItem(i)->GetKey());
    return keys;
}

TPluginLoader& Loader()
{
    std::unique_ptr<TPluginLoader>& loader = State().loader;
    if (!loader) {
        loader = std::make_unique<TPluginLoader>(TPluginLoader::THost{
            ShowLoadError,
            [] { return TypeKeys(sys().DeviceTypeManager()); },
            [] { return TypeKeys(sys().TestTypeManager()); },
            [](const QString& key) { sys().DeviceTypeManager()->UnReg(key); },
            [](const QString& key) { sys().TestTypeManager()->UnReg(key); },
        });
    }
    return *loader;
}

template <class I>
void RegMainForm(TSys& s, IInterface* window)
{
    State().mainFormRegs.push_back(RegUser(s, TIntfId::Of<I>(), window));
}

} // namespace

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

    IInterface* window = mainForm;
    RegMainForm<IAppConfig>(s, window);
    RegMainForm<IMainForm>(s, window);
    RegMainForm<ISysForm>(s, window);
    RegMainForm<IWaitForm>(s, window);
    RegMainForm<IPrintReport>(s, window);
    RegMainForm<IOnLine>(s, window);

    mainForm->Initialize();

    Loader().LoadFolder(s.SysRoot()->DevicePath(), mainForm);
    s.DeviceManager()->LoadFromFile();
    Loader().LoadFolder(s.SysRoot()->TestPath(), mainForm);
    s.TestManager()->LoadFromFile(QString());
}

void LoadDllFromFile(const QString& fileName, IMainForm* mainForm)
{
    Loader().LoadDllFromFile(fileName, mainForm);
}

void BeforeUnLoadPackage()
{
    TStartupState& state = State();
    if (state.loader) {
        state.loader->UnloadAll();
        state.loader.reset();
    }
    // The main window goes right after: its registrations go first.
    state.mainFormRegs.clear();
    sys().HandleIntfLifecycle();
}
