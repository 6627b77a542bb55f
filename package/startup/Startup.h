#pragma once

#include "registry/QuendaGlobal.h"
#include "intf/ManagerIntf.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <vector>

class IMainForm;
class IDeviceTypeManager;
class ITestTypeManager;

// Entry points a plug-in library exports by name (extern "C"):
//   void AfterLoadDll(IMainForm* mainForm);  called once right after loading
//   void BeforeUnLoadDll();                  called once before freeing; optional
using TAfterLoadDll = void (*)(IMainForm* mainForm);
using TBeforeUnLoadDll = void (*)();

// Loads plug-in libraries and frees them again, last loaded first.
//
// A plug-in registers its device or test type while its library loads. The
// loader notes which type keys appeared during the load (and its
// AfterLoadDll) and unregisters them itself before it frees the library, so
// the type objects, whose code lives in the library, always go while the
// library is still mapped, even when dlclose keeps it mapped or a plug-in's
// own unregistration never runs.
class QUENDA_EXPORT TPluginLoader
{
public:
    struct THost
    {
        // Shows an error box (IDialog::ShowErrorFmt); loading goes on.
        std::function<void(const QString& format, const QVariantList& args)> showError;
        // The type managers; nullptr (or an exception) when there is none.
        std::function<IDeviceTypeManager*()> deviceTypes;
        std::function<ITestTypeManager*()> testTypes;
    };

    explicit TPluginLoader(THost host);
    // Forgets the records without freeing anything: the owner calls UnloadAll
    // while the type managers are still there.
    ~TPluginLoader();
    TPluginLoader(const TPluginLoader&) = delete;
    TPluginLoader& operator=(const TPluginLoader&) = delete;

    // Loads one library and calls its AfterLoadDll with the main window. A
    // missing file does nothing. A library that cannot be loaded, or whose
    // initialization reported an error, is reported as "load Package [%s]
    // error:%s" and not kept; a missing or failing AfterLoadDll is reported as
    // "not find [AfterLoadDll] from [%s] error:%s" and the library stays.
    void LoadDllFromFile(const QString& fileName, IMainForm* mainForm);
    // Loads every ".so" file of the folder in name order; a missing folder loads nothing.
    void LoadFolder(const QString& folder, IMainForm* mainForm);
    // Calls every BeforeUnLoadDll, last loaded first (a failure is reported as
    // "not find [BeforeUnLoadDll] from [%s], error:%s"), then frees every
    // library, last loaded first, after unregistering the types it registered.
    void UnloadAll();

    int Count() const { return int(m_records.size()); }
    // The full file name (at most 255 characters kept) of the library at the position.
    QString FileName(int index) const { return m_records.at(size_t(index)).fileName; }
    // The type keys the library at the position registered.
    QStringList TypeKeys(int index) const;

private:
    struct TRecord
    {
        void* handle = nullptr;
        QString fileName;
        TAfterLoadDll afterLoad = nullptr;
        TBeforeUnLoadDll beforeUnLoad = nullptr;
        QStringList deviceTypes;
        QStringList testTypes;
    };
    struct TKeys
    {
        QStringList device;
        QStringList test;
    };
    TKeys CurrentKeys() const;
    void UnregisterTypes(const QStringList& device, const QStringList& test);
    void Report(const QString& format, const QVariantList& args) const;

    THost m_host;
    std::vector<TRecord> m_records;
};

// For a plug-in's initialization: records an error that the loader then
// reports as "load Package [%s] error:%s" (an exception must not leave a
// library's initialization).
QUENDA_EXPORT void SetPluginLoadError(const QString& message);

// The file name, without folder, of the library that holds the address.
QUENDA_EXPORT QString ModuleFileName(const void* address);

// ---- the start-up and shutdown of the system, called by the main program ------------

// Once, after the main window is made: registers the services in sys()
// (TSysRootIntfObj and TDialogs ilAuto; the database, device-type, device,
// test-type, test, channel, control-channel, user-interface and on-time
// managers ilSys, in this order), registers the main window under its six
// interfaces, calls its Initialize, loads the plug-ins of the folder
// "device", reads the device definitions, loads the plug-ins of "test" and
// reads the test definitions. A failing plug-in is reported and skipped;
// any other exception ends the routine and reaches the caller.
QUENDA_EXPORT void AfterLoadPackage(IMainForm* mainForm);
// Loads one plug-in library (see TPluginLoader::LoadDllFromFile).
QUENDA_EXPORT void LoadDllFromFile(const QString& fileName, IMainForm* mainForm);
// Once, when the main window goes: BeforeUnLoadDll of every plug-in, last
// loaded first; frees the libraries, last loaded first, their types
// unregistered; withdraws the main window's registrations; ends the ilSys
// services, last registered first.
QUENDA_EXPORT void BeforeUnLoadPackage();

// ---- for plug-ins ------------------------------------------------------------------------

// A plug-in makes itself known with one static object of its library:
//   static TDeviceTypeReg registration([] { return std::make_unique<TVekDeviceType>(); });
// It registers the type in sys() under the library's own file name while the
// library loads; a failure is handed to the loader instead of escaping the
// library's initialization. The loader unregisters the type before it frees
// the library.
//
// Whatever a plug-in hands to the rest of the system and is kept after the
// library is freed must not point into it: a QStringLiteral's text, for one,
// lives in the library (build such texts with QString::fromUtf8).
class QUENDA_EXPORT TDeviceTypeReg
{
public:
    explicit TDeviceTypeReg(const TDeviceTypeClass& typeClass);
    const QString& Key() const { return m_key; }

private:
    QString m_key;
};

class QUENDA_EXPORT TTestTypeReg
{
public:
    explicit TTestTypeReg(const TTestTypeClass& typeClass);
    const QString& Key() const { return m_key; }

private:
    QString m_key;
};
