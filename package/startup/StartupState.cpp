/*
 * Keeps the plug-in loader and the main window's registrations for sys(). The loader reaches sys()
 * only through the callbacks set up here, and load reports go to the dialog service or the log.
 * Unload and the destructor tear the two down in opposite orders.
 */
#include "package/startup/StartupState.h"

#include "package/files/SysFunction.h"
#include "package/registry/Sys.h"
#include "package/startup/TypeManagers.h"

namespace {

// The keys the types are registered under: the manager's own record of them.
template <class Concrete, class Manager>
QStringList TypeKeys(Manager* manager)
{
    // A null manager yields an empty list, and a manager of another class is asked item by item.
    if (auto* ours = dynamic_cast<Concrete*>(manager))
        return ours->Keys();
    QStringList keys;
    for (int i = 0; manager && i < manager->Count(); ++i)
        keys.append(manager->GetItem(i)->GetKey());
    return keys;
}

} // namespace

// Each callback looks the managers up in m_sys when it runs, not here, so managers registered
// later in start-up are found.
TStartupState::TStartupState(TSys& sys)
    : m_sys(sys)
    , m_loader(TPluginLoader::THost{
          [this](const QString& format, const QVariantList& args) { ShowLoadError(format, args); },
          [this] { return TypeKeys<TDeviceTypeManager>(m_sys.DeviceTypeManager()); },
          [this] { return TypeKeys<TTestTypeManager>(m_sys.TestTypeManager()); },
          [this](const QString& key) { m_sys.DeviceTypeManager()->UnReg(key); },
          [this](const QString& key) { m_sys.TestTypeManager()->UnReg(key); },
      })
{
}

TStartupState::~TStartupState()
{
    // Set first, so from here every load error goes only to the log.
    m_quiet = true;
    m_mainFormRegs.clear();
    m_loader.UnloadAll();
}

void TStartupState::ShowLoadError(const QString& format, const QVariantList& args) const
{
    if (!m_quiet) {
        // When the dialog itself throws, its message is logged and the report still reaches the
        // log below.
        try {
            m_sys.Dialogs()->ShowErrorFmt(format, args);
            return;
        } catch (const std::exception& e) {
            qWarning("%s", qUtf8Printable(ExceptionMessage(e)));
        }
    }
    qWarning("%s", qUtf8Printable(Format(format, args)));
}

void TStartupState::RegMainForm(IMainForm* window)
{
    IInterface* object = window;
    m_mainFormRegs.push_back(RegUser(m_sys, TIntfId::Of<IAppConfig>(), object));
    m_mainFormRegs.push_back(RegUser(m_sys, TIntfId::Of<IMainForm>(), object));
    m_mainFormRegs.push_back(RegUser(m_sys, TIntfId::Of<ISysForm>(), object));
    m_mainFormRegs.push_back(RegUser(m_sys, TIntfId::Of<IWaitForm>(), object));
    m_mainFormRegs.push_back(RegUser(m_sys, TIntfId::Of<IPrintReport>(), object));
    m_mainFormRegs.push_back(RegUser(m_sys, TIntfId::Of<IOnLine>(), object));
}

void TStartupState::Unload()
{
    m_loader.UnloadAll();
    // The main window goes right after: its registrations go first.
    m_mainFormRegs.clear();
}
