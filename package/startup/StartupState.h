#pragma once

#include "package/modules/PluginLoader.h"
#include "package/registry/Registration.h"

#include <memory>
#include <vector>

class IMainForm;
class TSys;

// What the start-up keeps until the shutdown: the plug-in loader and the
// main window's registrations. The system object owns it, so that it goes
// with the system object however the program ends, and nothing of it is
// left for the libraries' static destructors.
class QUENDA_EXPORT TStartupState
{
public:
    explicit TStartupState(TSys& sys);
    // What is still there ends as FreeSys needs it when BeforeUnLoadPackage
    // did not run: the main window's registrations first (the window may be
    // gone already), then the plug-ins, their failures only logged.
    ~TStartupState();
    TStartupState(const TStartupState&) = delete;
    TStartupState& operator=(const TStartupState&) = delete;

    // The plug-in loader; its errors go to the dialog service.
    TPluginLoader& Loader() { return m_loader; }
    // Registers the main window (borrowed) as ilUser under its six interfaces.
    void RegMainForm(IMainForm* window);
    // The shutdown of BeforeUnLoadPackage: the plug-ins are told and freed,
    // last loaded first, then the main window's registrations are withdrawn.
    void Unload();

private:
    void ShowLoadError(const QString& format, const QVariantList& args) const;

    TSys& m_sys;
    bool m_quiet = false; // reports go to the log only
    TPluginLoader m_loader;
    std::vector<TRegistration> m_mainFormRegs;
};
