/*
 * The two fake types load a definition's root under "TEST" or "DEVICE" and check it with
 * RaiseWhenAsked before counting the load or storing the entry, so a raised load leaves counts and
 * lists unchanged. Both write into a TypeLog that the test owns and that they hold by reference.
 * It must outlive the types, because each destructor increments freed. Loads return the new
 * entry's index, unloads erase by index and shift later entries down, and key lookups ignore case.
 */
#pragma once

// Small test and device types for the manager tests: they load definitions by
// their root key and count what they are asked. A root attribute "raise"
// makes the load raise a conversion error with its text, as a bad value
// deep in a real definition does.
#include "package/model/ParamAttrItem.h"
#include "package/registry/SysException.h"
#include "package/files/SysFunction.h"
#include "tests/support/FakeSysServices.h"
#include "package/intf/DeviceIntf.h"
#include "package/intf/TestIntf.h"

#include <QStringList>

#include <memory>
#include <vector>

using fakes::FakeTest;

inline void RaiseWhenAsked(const TParamAttrItem& root)
{
    // An absent or empty attribute means no error is raised.
    if (!root.GetAttrValue(QStringLiteral("raise")).isEmpty())
        throw EConvertError(root.GetAttrValue(QStringLiteral("raise")));
}

// Counts of what the types were asked, shared with the test.
struct TypeLog
{
    int loads = 0;
    int unloads = 0;
    int freed = 0;
    QStringList settingsFiles;
};

class FakeTestType : public TKeyDisplayValue, public virtual ITestType
{
public:
    explicit FakeTestType(TypeLog& log) : m_log(log) {}
    ~FakeTestType() override { ++m_log.freed; }
    int LoadTest(const QString& fileName) override
    {
        TParamAttrItem root;
        GetRootParam(fileName, QStringLiteral("TEST"), root);
        RaiseWhenAsked(root);
        ++m_log.loads;
        m_tests.push_back(std::make_unique<FakeTest>(root.GetKey()));
        // This is the index of the entry just appended: after two loads it is 1, and after index 0
        // is unloaded the remaining test moves to index 0.
        return int(m_tests.size()) - 1;
    }
    void UnloadTest(int index) override
    {
        ++m_log.unloads;
        m_tests.erase(m_tests.begin() + index);
    }
    int Count() const override { return int(m_tests.size()); }
    int IndexOf(const QString& key) const override
    {
        for (int i = 0; i < Count(); ++i)
            if (m_tests[size_t(i)]->GetKey().compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // at throws std::out_of_range for an index outside the loaded tests.
    ITest* GetTest(int index) override { return m_tests.at(size_t(index)).get(); }
    IUI* GetTestSettings(const QString& fileName) override
    {
        // Only the requested file name is recorded; no settings UI is made.
        m_log.settingsFiles.append(fileName);
        return nullptr;
    }

private:
    TypeLog& m_log;
    std::vector<std::unique_ptr<FakeTest>> m_tests;
};

class FakeDeviceType : public TKeyDisplayValue, public virtual IDeviceType
{
public:
    explicit FakeDeviceType(TypeLog& log) : m_log(log) {}
    ~FakeDeviceType() override { ++m_log.freed; }
    int LoadDevice(const QString& fileName) override
    {
        TParamAttrItem root;
        GetRootParam(fileName, QStringLiteral("DEVICE"), root);
        RaiseWhenAsked(root);
        ++m_log.loads;
        // Only the root key is kept per loaded device.
        m_keys.append(root.GetKey());
        return int(m_keys.size()) - 1;
    }
    void UnloadDevice(int index) override
    {
        ++m_log.unloads;
        m_keys.removeAt(index);
    }
    int Count() const override { return int(m_keys.size()); }
    int IndexOf(const QString& key) const override
    {
        for (int i = 0; i < m_keys.size(); ++i)
            if (m_keys[i].compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // Returns null for every index, since no device objects are made.
    IDevice* GetDevice(int) override { return nullptr; }
    IUI* GetDeviceSettings(const QString& fileName) override
    {
        m_log.settingsFiles.append(fileName);
        return nullptr;
    }

private:
    TypeLog& m_log;
    QStringList m_keys;
};
