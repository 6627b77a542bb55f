/*
 * Keeps the device and test definitions read from the definition folders, each entry owned by a
 * TMainInfoList in reading order. A load walks the folder's ".xml" files, reads each root into a
 * new info object, and drops that object when the root is not of the manager's kind or its key
 * cannot serve as a file name. A refusal goes to the reporter given to the constructor, or else to
 * the dialog service. A lookup goes from an entry's value to its registered type, through the type
 * manager asked for at that moment, and from the entry's key to the device or test that type has
 * loaded. Folder and type manager are functions, so the default constructors reach sys() only when
 * a load or lookup runs.
 */
#include "package/startup/DefinitionManagers.h"

#include "package/registry/Sys.h"
#include "package/registry/SysException.h"
#include "package/files/SysFunction.h"

#include <QDir>
#include <QFileInfo>

// A linear scan that ignores letter case; with duplicate keys the first entry wins, so "abc" read
// after "ABC" is never found.
template <class TInfo>
int TMainInfoList<TInfo>::IndexOf(const QString& key) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_items[size_t(i)]->GetKey().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

template <class TInfo>
TInfo* TMainInfoList<TInfo>::Item(int index) const
{
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    return m_items[size_t(index)].get();
}

template <class TInfo>
std::unique_ptr<TInfo> TMainInfoList<TInfo>::Take(int index)
{
    // Called only for its range check, so an index outside the list raises before the vector is
    // touched.
    Item(index);
    std::unique_ptr<TInfo> info = std::move(m_items[size_t(index)]);
    // Later entries move down one place, so any index held elsewhere past this one now points at
    // the next entry.
    m_items.erase(m_items.begin() + index);
    return info;
}

template <class TInfo>
void TMainInfoList<TInfo>::Clear()
{
    while (!m_items.empty()) {
        // The entry is destroyed at the end of the iteration, after pop_back, so code running in
        // its destructor sees a list that no longer holds it.
        std::unique_ptr<TInfo> gone = std::move(m_items.back());
        m_items.pop_back();
    }
}

// The member definitions live only in this file, so these two element types are the only ones that
// link.
template class TMainInfoList<TDeviceInfo>;
template class TMainInfoList<TTestInfo>;

namespace {

// The packed ".xml" files of the folder, by full name, in name order.
QStringList DefinitionFiles(const QString& folder)
{
    QStringList names;
    FindFiles(folder, QStringLiteral(".xml"), names);
    QStringList files;
    for (const QString& name : names)
        files.append(QDir(folder).filePath(name));
    return files;
}

// The dialog service of sys(), for the managers of the running system.
void ShowRefusal(const QString& message)
{
    sys().Dialogs()->ShowError(message);
}

// True when the key of the entry read from the file can name files; otherwise reported.
bool KeyNamesFiles(const TMainInfo& info, const QString& fileName, const TDefinitionReporter& report)
{
    if (IsPlainFileName(info.GetKey()))
        return true;
    const QString message = RefusedKeyText(fileName, info.GetKey());
    // When the manager was given a reporter, the dialog is not shown at all.
    if (report)
        report(message);
    else
        ShowRefusal(message);
    return false;
}

} // namespace

QString RefusedKeyText(const QString& fileName, const QString& key)
{
    // toNativeSeparators shows the path in the platform's own form, for example with backslashes
    // on Windows.
    return QStringLiteral("配置文件 %1 未加载: 编号 \"%2\" 只能是一个文件名(不能含有 / \\ : * ? \" < > | 或 \"..\")!")
        .arg(QDir::toNativeSeparators(fileName), key);
}

// ---- TDeviceManager ----------------------------------------------------------------------

TDeviceManager::TDeviceManager()
    : TDeviceManager([] { return sys().SysRoot()->DevicePath() + QStringLiteral("xml"); },
                     [] { return sys().DeviceTypeManager(); })
{
}

// Both functions are stored, not called, so the folder and the type manager are taken afresh at
// each load or lookup.
TDeviceManager::TDeviceManager(std::function<QString()> folder, TypeManager types, TDefinitionReporter report)
    : m_folder(std::move(folder))
    , m_types(std::move(types))
    , m_report(std::move(report))
{
}

TDeviceManager::~TDeviceManager()
{
    m_items.Clear();
}

void TDeviceManager::LoadFromFile()
{
    // The folder function is evaluated once per load, before the first file is read.
    for (const QString& file : DefinitionFiles(m_folder())) {
        auto info = std::make_unique<TDeviceInfo>(m_types);
        // The key is checked only after the root was read; a refused info object is freed at the
        // continue.
        if (!GetRootParam(file, QStringLiteral("DEVICE"), *info) || !KeyNamesFiles(*info, file, m_report))
            continue;
        info->SetFileName(file);
        // No duplicate check here: a second file with a known key is appended behind the first.
        m_items.Add(std::move(info));
    }
}

IDeviceType* TDeviceManager::TypeOf(const TDeviceInfo& info)
{
    // A type that is not registered raises rather than returning null, so GetDevice and
    // GetTestSettings never call through a missing type.
    IDeviceTypeManager* types = m_types();
    const int index = types->IndexOf(info.GetValue());
    if (index < 0)
        throw Exception(Format(QStringLiteral("not find DeviceType %s"), {info.GetValue()}));
    return types->GetItem(index);
}

IDevice* TDeviceManager::GetDevice(int index)
{
    TDeviceInfo* info = m_items.Item(index);
    IDeviceType* type = TypeOf(*info);
    const int device = type->IndexOf(info->GetKey());
    // Null when the type holds no device of that key, for example before the entry was activated.
    return device < 0 ? nullptr : type->GetDevice(device);
}

IUI* TDeviceManager::GetTestSettings(int index)
{
    TDeviceInfo* info = m_items.Item(index);
    return TypeOf(*info)->GetDeviceSettings(info->FileName());
}

// ---- TTestManager ------------------------------------------------------------------------

TTestManager::TTestManager()
    : TTestManager([] { return sys().SysRoot()->TestPath() + QStringLiteral("xml"); },
                   [] { return sys().TestTypeManager(); })
{
}

TTestManager::TTestManager(std::function<QString()> folder, TypeManager types, TDefinitionReporter report)
    : m_folder(std::move(folder))
    , m_types(std::move(types))
    , m_report(std::move(report))
{
}

TTestManager::~TTestManager()
{
    m_items.Clear();
}

void TTestManager::LoadFromFile(const QString& fileName)
{
    // A given name is read alone, even when it lies outside the definition folder.
    if (!fileName.isEmpty()) {
        LoadOne(fileName);
        return;
    }
    for (const QString& file : DefinitionFiles(m_folder()))
        LoadOne(file);
}

void TTestManager::LoadOne(const QString& fileName)
{
    // The file is read once, whole root element, whatever becomes of it.
    auto info = std::make_unique<TTestInfo>(m_types);
    if (!GetRootParam(fileName, QStringLiteral("TEST"), *info) || !KeyNamesFiles(*info, fileName, m_report))
        return;
    // Only a new key makes an entry; otherwise the freshly read info is discarded at the end of
    // the method.
    const int index = m_items.IndexOf(info->GetKey());
    if (index < 0) {
        info->SetFileName(fileName);
        m_items.Add(std::move(info));
        return;
    }
    TTestInfo* entry = m_items.Item(index);
    // Absolute paths compared without letter case, so "xml/A.xml" relative to the working folder
    // and its full path count as the same file.
    if (QFileInfo(entry->FileName()).absoluteFilePath().compare(QFileInfo(fileName).absoluteFilePath(),
                                                                Qt::CaseInsensitive)
        == 0) {
        // Texts and value again; attributes and active flag stay.
        const TKeyDisplayValue& root = *info;
        entry->AssignKDV(&root);
    }
}

void TTestManager::UnLoadFile(const QString& key)
{
    // An unknown key is ignored without a message.
    const int index = m_items.IndexOf(key);
    if (index < 0)
        return;
    // A test its type still holds would outlive its definition: unload it first.
    m_items.Item(index)->SetActivate(false);
    // The taken entry is not kept and is freed here, after its unload.
    m_items.Take(index);
}

ITestType* TTestManager::TypeOf(const TTestInfo& info)
{
    ITestTypeManager* types = m_types();
    const int index = types->IndexOf(info.GetValue());
    if (index < 0)
        throw Exception(Format(QStringLiteral("not find TestType %s"), {info.GetValue()}));
    return types->GetItem(index);
}

ITest* TTestManager::GetTest(int index)
{
    TTestInfo* info = m_items.Item(index);
    ITestType* type = TypeOf(*info);
    const int test = type->IndexOf(info->GetKey());
    // Null when the type has not loaded a test of that key.
    return test < 0 ? nullptr : type->GetTest(test);
}

IUI* TTestManager::GetTestSettings(int index)
{
    TTestInfo* info = m_items.Item(index);
    return TypeOf(*info)->GetTestSettings(info->FileName());
}
