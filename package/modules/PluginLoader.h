#pragma once

#include "package/modules/SharedLibrary.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <vector>

class IMainForm;

// Entry points a plug-in library exports by name (extern "C"):
//   void AfterLoadDll(IMainForm* mainForm);  called once right after loading
//   void BeforeUnLoadDll();                  called once before freeing; optional
using TAfterLoadDll = void (*)(IMainForm* mainForm);
using TBeforeUnLoadDll = void (*)();

// Loads plug-in libraries and frees them again, last loaded first.
//
// A plug-in registers its device or test type while its library loads. The
// loader notes the keys under which types were registered during the load
// (and its AfterLoadDll) and unregisters them itself before it frees the
// library, so the type objects, whose code lives in the library, always go
// while the library is still mapped, even when a plug-in's own
// unregistration never runs.
class QUENDA_EXPORT TPluginLoader
{
public:
    // What the loader needs of the system. Every function may be empty; one
    // that raises counts as answering nothing.
    struct THost
    {
        // Shows an error box (IDialog::ShowErrorFmt); loading goes on.
        std::function<void(const QString& format, const QVariantList& args)> showError;
        // The keys the device (test) types are registered under, in order.
        std::function<QStringList()> deviceTypeKeys;
        std::function<QStringList()> testTypeKeys;
        // Unregisters and frees the device (test) type of the key.
        std::function<void(const QString& key)> unregDeviceType;
        std::function<void(const QString& key)> unregTestType;
    };

    explicit TPluginLoader(THost host);
    // Unloads what is still loaded (UnloadAll).
    ~TPluginLoader();
    TPluginLoader(const TPluginLoader&) = delete;
    TPluginLoader& operator=(const TPluginLoader&) = delete;

    // Loads one library and calls its AfterLoadDll with the main window
    // (borrowed for the call). A missing file does nothing. A library that
    // cannot be loaded, or whose initialization reported an error, is
    // reported as "load Package [%s] error:%s" and not kept; a missing or
    // failing AfterLoadDll is reported as "not find [AfterLoadDll] from [%s]
    // error:%s" and the library stays.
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
    // The keys of the types the library at the position registered.
    QStringList TypeKeys(int index) const;

private:
    struct TRecord
    {
        TSharedLibrary library;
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
    void CallBeforeUnLoad(const TRecord& record);
    void Report(const QString& format, const QVariantList& args) const;

    THost m_host;
    std::vector<TRecord> m_records;
};

// For a plug-in's initialization: records an error that the loader then
// reports as "load Package [%s] error:%s" (an exception must not leave a
// library's initialization).
QUENDA_EXPORT void SetPluginLoadError(const QString& message);
