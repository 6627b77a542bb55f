#pragma once

// Small stand-ins for the managers, devices, controllers and tests that the
// system object drives, recording what was asked of them.

#include "package/model/KeyDisplayValue.h"
#include "package/registry/SysException.h"
#include "package/intf/DBIntf.h"
#include "package/intf/DeviceIntf.h"
#include "package/intf/ManagerIntf.h"
#include "package/intf/TestIntf.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace fakes {

// A shared list of what happened, in order.
using Log = QStringList;

class FakeTest : public TKeyDisplayValue, public virtual ITest
{
public:
    explicit FakeTest(const QString& key) { SetKey(key); }
    bool LoadFromFile(const QString&) override { return true; }
    bool CloseTest() override { return true; }
    QString GetFileName() const override { return {}; }
    void Reserved1() override {}
    IUI* GetCustomParamUI() override { return nullptr; }
    IUI* GetTestParamUI() override { return nullptr; }
    bool NewTest() override { return true; }
    bool Run() override { return true; }
    bool Stop() override { return true; }
    bool Up() override { return true; }
    bool Position() override { return true; }
    bool EndTest() override { return true; }
    bool EndGroup() override { return true; }
    bool Execute() override { return true; }
    bool QueryReport() override { return true; }
    bool PrintReport() override { return true; }
    bool ReportSettings() override { return true; }
    bool OnLineLink() override { return true; }
    bool OnLineUpload() override { return true; }
    bool SendProtect(const QString&) override { return true; }
};

// A test definition entry: activating it logs "activate <key>"/"deactivate <key>".
class FakeMainInfo : public TKeyDisplayValue, public virtual IMainInfo
{
public:
    FakeMainInfo(const QString& key, Log* log) : m_log(log) { SetKey(key); }
    QString FileName() const override { return {}; }
    void SetActivate(bool active) override
    {
        m_log->append((active ? QStringLiteral("activate ") : QStringLiteral("deactivate ")) + GetKey());
        if (!active && failDeactivate)
            throw Exception(QStringLiteral("deactivate failed"));
        m_active = active;
    }
    bool GetActivate() const override { return m_active; }
    QString GetAddValue(const QString&) const override { return {}; }
    bool failDeactivate = false;

private:
    Log* m_log;
    bool m_active = false;
};

// How a controller answers Stop and Reset.
enum class Answer { Done, Refused, Raises };

class FakeController : public TKeyDisplayValue, public virtual IController
{
public:
    explicit FakeController(Answer answer) : m_answer(answer) {}
    int stops = 0;
    int resets = 0;
    IUI* GetControllerUI() override { return nullptr; }
    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    bool IsConnected() override { return true; }
    void Start() override {}
    bool Up(int) override { return true; }
    bool Position(int) override { return true; }
    bool Stop() override { ++stops; return Respond(); }
    bool Reset() override { ++resets; return Respond(); }
    void Keep() override {}
    IStepRule* GetStepRule() override { return nullptr; }
    bool RunStep(const TStepValue&) override { return true; }
    void SendStep() override {}
    int Reserved3() override { return 0; }
    int GetStepKind() override { return 0; }
    void Reserved4() override {}
    bool SetProtect(int, const TProtectValue&) override { return true; }
    TDeviceState GetDeviceState() override { return dsNone; }
    int GetValve() override { return 0; }

private:
    bool Respond()
    {
        if (m_answer == Answer::Raises)
            throw std::runtime_error("no echo");
        return m_answer == Answer::Done;
    }
    Answer m_answer;
};

// A device that supplies the tests "<key>@..." and logs unloading them.
class FakeDevice : public TKeyDisplayValue, public virtual IDevice
{
public:
    FakeDevice(const QString& key, Log* log, std::unique_ptr<FakeController> controller = nullptr)
        : m_log(log), m_controller(std::move(controller)) { SetKey(key); }
    FakeController* Controller() { return m_controller.get(); }
    bool CheckReady() override { return true; }
    bool CheckChannel(int) override { return true; }
    bool LoadFromFile(const QString&) override { return true; }
    void Reserved1() override {}
    IUIList* GetSampleList() override { return nullptr; }
    IUI* GetParamUI() override { return nullptr; }
    IDeviceConnect* GetConnect() override { return nullptr; }
    IController* GetController() override { return m_controller.get(); }
    ITest* GetTest(const QString& key) override
    {
        m_log->append(QStringLiteral("device test ") + key);
        m_test = std::make_unique<FakeTest>(key);
        return m_test.get();
    }
    bool UnloadTest(const QString& key) override
    {
        m_log->append(QStringLiteral("unload device test ") + key);
        m_test.reset();
        return true;
    }
    void Backup() override {}
    void Restore() override {}
    int Reserved2() override { return 0; }
    void ShowStatus(int) override {}
    bool GetChannelValue(int, double&) override { return false; }

private:
    Log* m_log;
    std::unique_ptr<FakeController> m_controller;
    std::unique_ptr<FakeTest> m_test;
};

class FakeTestManager : public virtual ITestManager
{
public:
    explicit FakeTestManager(Log* log) : m_log(log) {}
    FakeMainInfo* Add(const QString& key)
    {
        m_infos.push_back(std::make_unique<FakeMainInfo>(key, m_log));
        m_tests.push_back(std::make_unique<FakeTest>(key));
        return m_infos.back().get();
    }
    void LoadFromFile(const QString&) override {}
    void UnLoadFile(const QString&) override {}
    int Count() const override { return int(m_infos.size()); }
    int IndexOf(const QString& key) const override
    {
        for (size_t i = 0; i < m_infos.size(); ++i)
            if (m_infos[i]->GetKey().compare(key, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    IMainInfo* GetTestInfo(int index) override { return m_infos.at(size_t(index)).get(); }
    ITest* GetTest(int index) override { return m_tests.at(size_t(index)).get(); }
    IUI* GetTestSettings(int) override { return nullptr; }

private:
    Log* m_log;
    std::vector<std::unique_ptr<FakeMainInfo>> m_infos;
    std::vector<std::unique_ptr<FakeTest>> m_tests;
};

class FakeDeviceManager : public virtual IDeviceManager
{
public:
    explicit FakeDeviceManager(Log* log) : m_log(log) {}
    // A device entry; loaded = false leaves it without a device object.
    FakeDevice* Add(const QString& key, std::unique_ptr<FakeController> controller = nullptr, bool loaded = true)
    {
        m_keys << key;
        m_devices.push_back(loaded ? std::make_unique<FakeDevice>(key, m_log, std::move(controller)) : nullptr);
        return m_devices.back().get();
    }
    void LoadFromFile() override {}
    int Count() const override { return int(m_devices.size()); }
    int IndexOf(const QString& key) const override
    {
        for (int i = 0; i < m_keys.size(); ++i)
            if (m_keys[i].compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    IMainInfo* GetDeviceInfo(int) override { return nullptr; }
    IDevice* GetDevice(int index) override { return m_devices.at(size_t(index)).get(); }
    IUI* GetTestSettings(int) override { return nullptr; }

private:
    Log* m_log;
    QStringList m_keys;
    std::vector<std::unique_ptr<FakeDevice>> m_devices;
};

class FakeDB : public virtual IDB
{
public:
    bool Connect(const QString&) override { return true; }
    void DisConnect() override {}
    int BeginTrans() override { return 1; }
    void CommitTrans() override {}
    void RollbackTrans() override {}
    QString ADOConnection() const override { return {}; }
    bool OpenSQL(TDataSet*) override { return false; }
    int ExecSQL(const QString&, const QVariantList&) override { return 0; }
    int ExecSQLRef(TDataSet*) override { return 0; }
    bool GetValue(const QString&, QVariant&, const QVariantList&) override { return false; }
};

// Makes and owns connection objects.
class FakeDBManager : public virtual IDBManager
{
public:
    IDB* CreateDB() override
    {
        m_made.push_back(std::make_unique<FakeDB>());
        return m_made.back().get();
    }
    void DeleteDB(IDB*) override {}
    int Made() const { return int(m_made.size()); }

private:
    std::vector<std::unique_ptr<FakeDB>> m_made;
};

} // namespace fakes
