#include "startup/Startup.h"

#include "db/DBManager.h"
#include "ui/Dialogs.h"
#include "registry/IntfObj.h"
#include "startup/DefinitionManagers.h"
#include "startup/QueryManagers.h"
#include "startup/TypeManagers.h"
#include "registry/Sys.h"
#include "db/SysData.h"
#include "registry/SysException.h"
#include "files/SysFunction.h"
#include "intf/ManagerIntf.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

QString g_pluginLoadError;

QString DlError()
{
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

QStringList NewKeys(const QStringList& before, const QStringList& after)
{
    QStringList keys;
    for (const QString& key : after) {
        if (!before.contains(key, Qt::CaseInsensitive))
            keys.append(key);
    }
    return keys;
}

template <class Manager>
Manager* Ask(const std::function<Manager*()>& get)
{
    try {
        return get ? get() : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

template <class Manager>
QStringList KeysOf(Manager* manager)
{
    QStringList keys;
    for (int i = 0; manager && i < manager->Count(); ++i)
        keys.append(manager->GetItem(i)->GetKey());
    return keys;
}

} // namespace

void SetPluginLoadError(const QString& message)
{
    g_pluginLoadError = message;
}

QString ModuleFileName(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
}

TPluginLoader::TPluginLoader(THost host)
    : m_host(std::move(host))
{
}

TPluginLoader::~TPluginLoader() = default;

QStringList TPluginLoader::TypeKeys(int index) const
{
    const TRecord& r = m_records.at(size_t(index));
    return r.deviceTypes + r.testTypes;
}

void TPluginLoader::Report(const QString& format, const QVariantList& args) const
{
    if (m_host.showError)
        m_host.showError(format, args);
}

TPluginLoader::TKeys TPluginLoader::CurrentKeys() const
{
    return {KeysOf(Ask(m_host.deviceTypes)), KeysOf(Ask(m_host.testTypes))};
}

void TPluginLoader::UnregisterTypes(const QStringList& device, const QStringList& test)
{
    if (IDeviceTypeManager* types = Ask(m_host.deviceTypes)) {
        for (const QString& key : device)
            types->UnReg(key);
    }
    if (ITestTypeManager* types = Ask(m_host.testTypes)) {
        for (const QString& key : test)
            types->UnReg(key);
    }
}

void TPluginLoader::LoadDllFromFile(const QString& fileName, IMainForm* mainForm)
{
    const QFileInfo file(fileName);
    if (!file.isFile())
        return;
    const QString name = file.fileName();
    const TKeys before = CurrentKeys();
    g_pluginLoadError.clear();
    dlerror();
    void* handle = dlopen(QFile::encodeName(file.absoluteFilePath()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        Report(QStringLiteral("load Package [%s] error:%s"), {name, DlError()});
        return;
    }
    if (!g_pluginLoadError.isEmpty()) {
        const QString error = g_pluginLoadError;
        g_pluginLoadError.clear();
        const TKeys after = CurrentKeys();
        UnregisterTypes(NewKeys(before.device, after.device), NewKeys(before.test, after.test));
        dlclose(handle);
        Report(QStringLiteral("load Package [%s] error:%s"), {name, error});
        return;
    }

    TRecord record;
    record.handle = handle;
    record.fileName = fileName.left(255);
    record.afterLoad = reinterpret_cast<TAfterLoadDll>(dlsym(handle, "AfterLoadDll"));
    const QString missing = record.afterLoad ? QString() : DlError();
    record.beforeUnLoad = reinterpret_cast<TBeforeUnLoadDll>(dlsym(handle, "BeforeUnLoadDll"));
    m_records.push_back(record);

    QString failure = missing;
    if (record.afterLoad) {
        try {
            record.afterLoad(mainForm);
        } catch (const std::exception& e) {
            failure = ExceptionMessage(e);
        } catch (...) {
            failure = QStringLiteral("unknown exception");
        }
    }
    // The types of this library: those registered by its initialization or its AfterLoadDll.
    const TKeys after = CurrentKeys();
    m_records.back().deviceTypes = NewKeys(before.device, after.device);
    m_records.back().testTypes = NewKeys(before.test, after.test);
    if (!failure.isEmpty())
        Report(QStringLiteral("not find [AfterLoadDll] from [%s] error:%s"), {name, failure});
}

void TPluginLoader::LoadFolder(const QString& folder, IMainForm* mainForm)
{
    QStringList names;
    FindFiles(folder, QStringLiteral(".so"), names);
    for (const QString& name : names)
        LoadDllFromFile(QDir(folder).filePath(name), mainForm);
}

void TPluginLoader::UnloadAll()
{
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
        if (!it->beforeUnLoad)
            continue;
        try {
            it->beforeUnLoad();
        } catch (const std::exception& e) {
            Report(QStringLiteral("not find [BeforeUnLoadDll] from [%s], error:%s"),
                   {QFileInfo(it->fileName).fileName(), ExceptionMessage(e)});
        } catch (...) {
            Report(QStringLiteral("not find [BeforeUnLoadDll] from [%s], error:%s"),
                   {QFileInfo(it->fileName).fileName(), QStringLiteral("unknown exception")});
        }
    }
    while (!m_records.empty()) {
        const TRecord record = m_records.back();
        m_records.pop_back();
        UnregisterTypes(record.deviceTypes, record.testTypes);
        dlclose(record.handle);
    }
}

// ---- the start-up ----------------------------------------------------------------------------

namespace {

struct TStartupState
{
    std::unique_ptr<TPluginLoader> loader;
    std::vector<TIntfUserReg> mainFormRegs;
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

TPluginLoader& Loader()
{
    std::unique_ptr<TPluginLoader>& loader = State().loader;
    if (!loader) {
        loader = std::make_unique<TPluginLoader>(TPluginLoader::THost{
            ShowLoadError,
            [] { return sys().DeviceTypeManager(); },
            [] { return sys().TestTypeManager(); },
        });
    }
    return *loader;
}

template <class I>
void RegMainForm(TSys& s, IInterface* window)
{
    State().mainFormRegs.emplace_back(s, TIntfId::Of<I>(), window);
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

// ---- type registration of a plug-in ---------------------------------------------------------

TDeviceTypeReg::TDeviceTypeReg(const TDeviceTypeClass& typeClass)
    : m_key(ModuleFileName(this))
{
    try {
        sys().DeviceTypeManager()->Reg(m_key, typeClass);
    } catch (const std::exception& e) {
        SetPluginLoadError(ExceptionMessage(e));
    }
}

TTestTypeReg::TTestTypeReg(const TTestTypeClass& typeClass)
    : m_key(ModuleFileName(this))
{
    try {
        sys().TestTypeManager()->Reg(m_key, typeClass);
    } catch (const std::exception& e) {
        SetPluginLoadError(ExceptionMessage(e));
    }
}
