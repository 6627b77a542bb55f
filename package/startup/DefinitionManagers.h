#pragma once

#include "package/registry/IntfObj.h"
#include "package/startup/MainInfo.h"
#include "package/intf/ManagerIntf.h"

#include <functional>
#include <memory>
#include <vector>

// Shows why a definition was not entered (the dialog service by default).
using TDefinitionReporter = std::function<void(const QString& message)>;

// The message for a definition whose key cannot name its files: the file and the key.
QUENDA_EXPORT QString RefusedKeyText(const QString& fileName, const QString& key);

// The entries of a definition manager: keyed by each entry's key (letter case
// ignored, the first wins), in the order of reading; the list owns them.
template <class TInfo>
class QUENDA_EXPORT TMainInfoList
{
public:
    int Count() const { return int(m_items.size()); }
    int IndexOf(const QString& key) const;
    // The entry, owned by the list; raises EListError outside the list.
    TInfo* Item(int index) const;
    void Add(std::unique_ptr<TInfo> info) { m_items.push_back(std::move(info)); }
    std::unique_ptr<TInfo> Take(int index);
    void Clear();

private:
    std::vector<std::unique_ptr<TInfo>> m_items;
};

// The device definitions of the folder device/xml.
class QUENDA_EXPORT TDeviceManager : public TIntfObj, public virtual IDeviceManager
{
public:
    using OwnIntfs = TIntfList<IDeviceManager>;
    using TypeManager = std::function<IDeviceTypeManager*()>;
    // The folder device/xml of the program folder and the device types of sys().
    TDeviceManager();
    // The folder of the definition files and the device types, asked for when
    // needed; refused definitions reported to report.
    TDeviceManager(std::function<QString()> folder, TypeManager types, TDefinitionReporter report = {});
    ~TDeviceManager() override;

    // Reads every packed ".xml" file whose root is "DEVICE"; other files are skipped.
    // A second file with a known key gives a second entry that lookups by key never find.
    // A key that is no plain file name (it names the device's reports and
    // databases) keeps the file out, with RefusedKeyText reported.
    void LoadFromFile() override;
    int Count() const override { return m_items.Count(); }
    int IndexOf(const QString& key) const override { return m_items.IndexOf(key); }
    IMainInfo* GetDeviceInfo(int index) override { return m_items.Item(index); }
    // Raises "not find DeviceType %s" when the definition's type is not registered.
    IDevice* GetDevice(int index) override;
    IUI* GetTestSettings(int index) override;

private:
    IDeviceType* TypeOf(const TDeviceInfo& info);

    std::function<QString()> m_folder;
    TypeManager m_types;
    TDefinitionReporter m_report;
    TMainInfoList<TDeviceInfo> m_items;
};

// The test definitions of the folder test/xml.
class QUENDA_EXPORT TTestManager : public TIntfObj, public virtual ITestManager
{
public:
    using OwnIntfs = TIntfList<ITestManager>;
    using TypeManager = std::function<ITestTypeManager*()>;
    // The folder test/xml of the program folder and the test types of sys().
    TTestManager();
    TTestManager(std::function<QString()> folder, TypeManager types, TDefinitionReporter report = {});
    ~TTestManager() override;

    // Empty: every ".xml" file of the folder; otherwise that file alone. A file
    // whose root is "TEST" enters under its key when the key is new; the same
    // file read again refreshes its entry's texts and value; another file with
    // a known key is ignored. A key that is no plain file name (it names the
    // test's report) keeps the file out, with RefusedKeyText reported.
    void LoadFromFile(const QString& fileName) override;
    // Unloads the test when its type has loaded it, then frees the entry.
    void UnLoadFile(const QString& key) override;
    int Count() const override { return m_items.Count(); }
    int IndexOf(const QString& key) const override { return m_items.IndexOf(key); }
    IMainInfo* GetTestInfo(int index) override { return m_items.Item(index); }
    // Raises "not find TestType %s" when the definition's type is not registered.
    ITest* GetTest(int index) override;
    IUI* GetTestSettings(int index) override;

private:
    void LoadOne(const QString& fileName);
    ITestType* TypeOf(const TTestInfo& info);

    std::function<QString()> m_folder;
    TypeManager m_types;
    TDefinitionReporter m_report;
    TMainInfoList<TTestInfo> m_items;
};
