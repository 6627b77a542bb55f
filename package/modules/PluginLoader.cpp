/*
 * Loads plug-in libraries and records, for each one, the device and test types it registered,
 * found by comparing the host's type keys before and after loading. A plug-in's initialization can
 * report failure through SetPluginLoadError; then its new types are unregistered and the library
 * is closed without being recorded. UnloadAll calls every BeforeUnLoadDll, newest first, before
 * unregistering any type or closing any library. Host callbacks are std::functions in THost;
 * errors from them are reported or logged instead of propagating.
 */
#include "package/modules/PluginLoader.h"

#include "package/registry/SysException.h"
#include "package/files/SysFunction.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Set by a plug-in's initialization while its library loads.
QString& PluginLoadError()
{
    // One text for the whole process; LoadDllFromFile clears it before each open and reads it
    // right after.
    static QString error;
    return error;
}

QStringList NewKeys(const QStringList& before, const QStringList& after)
{
    // Keys of the later list missing from the earlier, in their later order: before {"A"}, after
    // {"a", "B"} gives {"B"}.
    QStringList keys;
    for (const QString& key : after) {
        if (!before.contains(key, Qt::CaseInsensitive))
            keys.append(key);
    }
    return keys;
}

QStringList Ask(const std::function<QStringList()>& keys)
{
    try {
        // An empty callback or one that raises gives an empty list, so that key set adds no types.
        return keys ? keys() : QStringList();
    } catch (const std::exception&) {
        return {};
    }
}

void Unregister(const std::function<void(const QString&)>& unreg, const QStringList& keys)
{
    for (const QString& key : keys) {
        // Each key is tried on its own; a failure is logged and the rest still go.
        try {
            if (unreg)
                unreg(key);
        } catch (const std::exception& e) {
            qWarning("type %s not unregistered: %s", qUtf8Printable(key), qUtf8Printable(ExceptionMessage(e)));
        }
    }
}

} // namespace

void SetPluginLoadError(const QString& message)
{
    PluginLoadError() = message;
}

TPluginLoader::TPluginLoader(THost host)
    : m_host(std::move(host))
{
}

TPluginLoader::~TPluginLoader()
{
    UnloadAll();
}

QStringList TPluginLoader::TypeKeys(int index) const
{
    // at() raises std::out_of_range for a position outside the records.
    const TRecord& r = m_records.at(size_t(index));
    return r.deviceTypes + r.testTypes;
}

void TPluginLoader::Report(const QString& format, const QVariantList& args) const
{
    try {
        // When the host's showError raises, the exception is logged and the formatted text goes to
        // the log as well.
        if (m_host.showError) {
            m_host.showError(format, args);
            return;
        }
    } catch (const std::exception& e) {
        qWarning("%s", qUtf8Printable(ExceptionMessage(e)));
    }
    qWarning("%s", qUtf8Printable(Format(format, args)));
}

TPluginLoader::TKeys TPluginLoader::CurrentKeys() const
{
    return {Ask(m_host.deviceTypeKeys), Ask(m_host.testTypeKeys)};
}

void TPluginLoader::UnregisterTypes(const QStringList& device, const QStringList& test)
{
    Unregister(m_host.unregDeviceType, device);
    Unregister(m_host.unregTestType, test);
}

void TPluginLoader::LoadDllFromFile(const QString& fileName, IMainForm* mainForm)
{
    const QFileInfo file(fileName);
    if (!file.isFile())
        return;
    const QString name = file.fileName();
    // Taken before opening, so types registered by the library's initialization count as its own.
    const TKeys before = CurrentKeys();
    PluginLoadError().clear();
    TRecord record;
    if (!record.library.Open(file.absoluteFilePath())) {
        Report(QStringLiteral("load Package [%s] error:%s"), {name, record.library.ErrorText()});
        return;
    }
    if (!PluginLoadError().isEmpty()) {
        // Taken and cleared at once, so it does not carry over to the next library.
        const QString error = std::exchange(PluginLoadError(), QString());
        const TKeys after = CurrentKeys();
        UnregisterTypes(NewKeys(before.device, after.device), NewKeys(before.test, after.test));
        record.library.Close();
        Report(QStringLiteral("load Package [%s] error:%s"), {name, error});
        return;
    }

    // The file name is kept to at most 255 characters.
    record.fileName = fileName.left(255);
    record.afterLoad = record.library.Entry<TAfterLoadDll>("AfterLoadDll");
    // Read right after the failed lookup, before the next Entry call can replace the error text.
    const QString missing = record.afterLoad ? QString() : record.library.ErrorText();
    record.beforeUnLoad = record.library.Entry<TBeforeUnLoadDll>("BeforeUnLoadDll");
    // Copied out because the record is moved into the list on the next line.
    const TAfterLoadDll afterLoad = record.afterLoad;
    // Recorded before AfterLoadDll runs, so a library whose AfterLoadDll raises is still recorded
    // and unloaded later.
    m_records.push_back(std::move(record));

    QString failure = missing;
    if (afterLoad) {
        try {
            afterLoad(mainForm);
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
    // No report when AfterLoadDll ran without error, or was missing while its error text was
    // empty.
    if (!failure.isEmpty())
        Report(QStringLiteral("not find [AfterLoadDll] from [%s] error:%s"), {name, failure});
}

void TPluginLoader::LoadFolder(const QString& folder, IMainForm* mainForm)
{
    QStringList names;
    // FindFiles gives names that are joined to the folder.
    FindFiles(folder, QStringLiteral(".so"), names);
    for (const QString& name : names)
        LoadDllFromFile(QDir(folder).filePath(name), mainForm);
}

void TPluginLoader::CallBeforeUnLoad(const TRecord& record)
{
    if (!record.beforeUnLoad)
        return;
    QString failure;
    // Failures are reported, never propagated, so unloading goes on.
    try {
        record.beforeUnLoad();
        return;
    } catch (const std::exception& e) {
        failure = ExceptionMessage(e);
    } catch (...) {
        failure = QStringLiteral("unknown exception");
    }
    Report(QStringLiteral("not find [BeforeUnLoadDll] from [%s], error:%s"),
           {QFileInfo(record.fileName).fileName(), failure});
}

void TPluginLoader::UnloadAll()
{
    // Every BeforeUnLoadDll runs before any type is unregistered or any library closed.
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
        CallBeforeUnLoad(*it);
    while (!m_records.empty()) {
        TRecord record = std::move(m_records.back());
        m_records.pop_back();
        // A library's types go before the library itself is closed.
        UnregisterTypes(record.deviceTypes, record.testTypes);
        record.library.Close();
    }
}
