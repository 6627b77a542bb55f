#pragma once

// Small stand-ins for the managers, devices, controllers and tests that the
// system object and the test plug-ins drive, recording what was asked of
// them: one double per interface.

#include "package/model/KeyDisplayValue.h"
#include "package/registry/SysException.h"
#include "package/intf/DBIntf.h"
#include "package/intf/DeviceIntf.h"
#include "package/intf/ManagerIntf.h"
#include "package/intf/TestIntf.h"
#include "tests/support/RecordingController.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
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

// The device's link as the case sets it: connected, its error code
// (255: the controller stopped answering; 1: idle protection).
class FakeConnect : public TKeyDisplayValue, public virtual IDeviceConnect
{
public:
    bool connected = true;
    int errorCode = 0;
    QStringList clears; // "ClearError <send> <reconnect>"

    bool Connect(const QString&, int, const QString&) override { return true; }
    QString GetVersion() override { return {}; }
    bool CheckParam() override { return true; }
    IUI* GetConnectUI() override { return nullptr; }
    bool IsConnected() override { return connected; }
    int GetErrorCode() override { return errorCode; }
    bool ClearError(bool send, bool reconnect) override
    {
        clears << QStringLiteral("ClearError %1 %2").arg(send).arg(reconnect);
        errorCode = 0;
        return true;
    }
    QString GetErrorText(int code) override
    {
        return code == 255 ? QString::fromUtf8("与控制器失去联系") : QString::number(code);
    }
    int GetLostTime() override { return 0; }
};

// A device with a recording controller and a link the case sets. It
// supplies the tests "<key>@..." (logged as "device test <key>" and
// "unload device test <key>" when it has a log), tells the time stamp of
// its last real-time record when one is set, and records the channels whose
// status it was asked to show.
class FakeDevice : public TKeyDisplayValue, public virtual IDevice
{
public:
    explicit FakeDevice(const QString& key = QString(), Log* log = nullptr) : m_log(log) { SetKey(key); }
    RecordingController controller;
    FakeConnect connect;
    bool hasController = true;              // false: the device has no controller
    IController* realController = nullptr;  // answers in place of the recording one when set
    QList<int> shownChannels;               // ShowStatus calls
    std::optional<double> recordTime;       // s: the record's time stamp (GetChannelValue code -1)

    RecordingController* Controller() { return &controller; }
    bool CheckReady() override { return true; }
    bool CheckChannel(int) override { return true; }
    bool LoadFromFile(const QString&) override { return true; }
    void Reserved1() override {}
    IUIList* GetSampleList() override { return nullptr; }
    IUI* GetParamUI() override { return nullptr; }
    IDeviceConnect* GetConnect() override { return &connect; }
    IController* GetController() override
    {
        if (!hasController)
            return nullptr;
        return realController ? realController : &controller;
    }
    ITest* GetTest(const QString& key) override
    {
        Note(QStringLiteral("device test ") + key);
        m_test = std::make_unique<FakeTest>(key);
        return m_test.get();
    }
    bool UnloadTest(const QString& key) override
    {
        Note(QStringLiteral("unload device test ") + key);
        m_test.reset();
        return true;
    }
    void Backup() override {}
    void Restore() override {}
    int Reserved2() override { return 0; }
    void ShowStatus(int channel) override { shownChannels << channel; }
    bool GetChannelValue(int code, double& value) override
    {
        if (code != -1 || !recordTime)
            return false;
        value = *recordTime;
        return true;
    }

private:
    void Note(const QString& line)
    {
        if (m_log)
            m_log->append(line);
    }
    Log* m_log;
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

// The device manager: entries with fake devices of its own, entries
// without a device object, and devices it only borrows (a real one).
class FakeDeviceManager : public virtual IDeviceManager
{
public:
    explicit FakeDeviceManager(Log* log = nullptr) : m_log(log) {}
    // The manager of one borrowed device.
    explicit FakeDeviceManager(IDevice* device) { Add(device); }
    // A device entry with a fake device; loaded = false leaves it without a device object.
    FakeDevice* Add(const QString& key, bool loaded = true)
    {
        m_owned.push_back(loaded ? std::make_unique<FakeDevice>(key, m_log) : nullptr);
        m_entries.push_back({key, m_owned.back().get()});
        return m_owned.back().get();
    }
    // A device entry the manager borrows.
    void Add(IDevice* device) { m_entries.push_back({device->GetKey(), device}); }
    void LoadFromFile() override {}
    int Count() const override { return int(m_entries.size()); }
    int IndexOf(const QString& key) const override
    {
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].key.compare(key, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    IMainInfo* GetDeviceInfo(int) override { return nullptr; }
    IDevice* GetDevice(int index) override { return m_entries.at(size_t(index)).device; }
    IUI* GetTestSettings(int) override { return nullptr; }

private:
    struct TEntry
    {
        QString key;
        IDevice* device;
    };
    Log* m_log = nullptr;
    std::vector<TEntry> m_entries;
    std::vector<std::unique_ptr<FakeDevice>> m_owned;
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
