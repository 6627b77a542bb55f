#pragma once

#include "package/model/DelegateEvent.h"
#include "package/registry/IntfFactory.h"
#include "package/registry/SysClock.h"
#include "package/intf/DBIntf.h"
#include "package/intf/DeviceIntf.h"
#include "package/intf/DialogIntf.h"
#include "package/intf/EncryptionIntf.h"
#include "package/intf/LogIntf.h"
#include "package/intf/MainFormIntf.h"
#include "package/intf/ManagerIntf.h"
#include "package/intf/OnLineIntf.h"
#include "package/intf/PrintIntf.h"
#include "package/intf/SysDataIntf.h"
#include "package/intf/SysFormIntf.h"
#include "package/intf/SysRootIntf.h"
#include "package/intf/TestIntf.h"
#include "package/intf/WaitFormIntf.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class TCommunication;
class TStartupState;

// The sender of TSys::TestChangedState: the state before and after the change.
// One object is reused for every change; a handler reads it during the call
// and keeps nothing of it.
class QUENDA_EXPORT TTCState : public QObject
{
    Q_OBJECT
public:
    TTestState OldState = tsNone;
    TTestState NewState = tsNone;
};

// The system object: the interface registry of the process, with a typed
// accessor for every service, the cached database connections, the system
// tables, the transport loader, the current test, and what the start-up
// keeps until the shutdown (plug-in loader, the main window's registrations,
// the system tables' factory, the program-folder override): all of it goes
// with the system object.
//
// Lifetimes of what the accessors hand out:
// - Dialogs() and SysRoot() (registered ilAuto) return a std::shared_ptr that
//   owns a new object: keep it as long as you use the service.
// - The managers (ilSys) and the main window's services (ilUser) are borrowed
//   raw pointers: the registry owns the managers until HandleIntfLifecycle, the
//   main window owns its services. Do not keep them past BeforeUnLoadPackage.
// - SysDB/DBData/DBIndex/DBRep are owned by the database manager, SysData()
//   and Communication() by TSys, Test() by its test type or device.
// A service that is not registered raises EGetSpecifyIntfException with the
// lookup's error text ("未找到接口%s!", ...).
class QUENDA_EXPORT TSys : public TIntfFactory
{
public:
    TSys();
    ~TSys() override;

    // ---- services
    std::shared_ptr<IDialog> Dialogs() { return GetIntf<IDialog>(); }
    std::shared_ptr<ISysRoot> SysRoot() { return GetIntf<ISysRoot>(); }
    IDBManager* DBManager() { return BorrowIntf<IDBManager>(); }
    IDeviceTypeManager* DeviceTypeManager() { return BorrowIntf<IDeviceTypeManager>(); }
    IDeviceManager* DeviceManager() { return BorrowIntf<IDeviceManager>(); }
    ITestTypeManager* TestTypeManager() { return BorrowIntf<ITestTypeManager>(); }
    ITestManager* TestManager() { return BorrowIntf<ITestManager>(); }
    IChannelManager* ChannelManager() { return BorrowIntf<IChannelManager>(); }
    IControlChannelManager* ControlChannelManager() { return BorrowIntf<IControlChannelManager>(); }
    IUIManager* UIManager() { return BorrowIntf<IUIManager>(); }
    IOnTimeManager* OnTimeManager() { return BorrowIntf<IOnTimeManager>(); }
    IAppConfig* AppConfig() { return BorrowIntf<IAppConfig>(); }
    IMainForm* MainForm() { return BorrowIntf<IMainForm>(); }
    ISysForm* SysForm() { return BorrowIntf<ISysForm>(); }
    IWaitForm* WaitForm() { return BorrowIntf<IWaitForm>(); }
    IPrintReport* PrintReport() { return BorrowIntf<IPrintReport>(); }
    IOnLine* OnLine() { return BorrowIntf<IOnLine>(); }
    // Never registered: these always raise.
    ILog* Log() { return BorrowIntf<ILog>(); }
    IEncryption* Encryption() { return BorrowIntf<IEncryption>(); }

    // ---- database connections, made by the database manager on first use
    // and owned by it; cached until HandleIntfLifecycle
    IDB* SysDB();
    IDB* DBData();
    IDB* DBIndex();
    // The report connection: the data connection unless set otherwise.
    IDB* DBRep();

    // The system tables, made on first use through the factory that the
    // database code installs (SetSysDataFactory) and owned by TSys until
    // HandleIntfLifecycle; raises without one.
    ISysData* SysData();
    using SysDataFactory = std::function<std::unique_ptr<ISysData>()>;
    void SetSysDataFactory(SysDataFactory factory) { m_sysDataFactory = std::move(factory); }

    // The folder that stands for the program folder (tests, relocated
    // installations; see TSysRootIntfObj::ProgramFolder); empty for the
    // program's own folder.
    const QString& ProgramFolderOverride() const { return m_programFolder; }
    void SetProgramFolderOverride(const QString& folder) { m_programFolder = folder; }

    // What the start-up keeps until the shutdown, made on first use.
    TStartupState& StartupState();

    // The transport loader, owned by TSys and valid as long as it is.
    ICommunication* Communication();

    // The millisecond clock since the program started, owned by TSys.
    ISysClock& Clock() { return *m_clock; }
    // Puts another clock in its place (tests); nullptr returns to the program's clock.
    void SetClock(std::unique_ptr<ISysClock> clock);

    // ---- the current test
    // Owned by its test type or device; valid until the next RunTest or UnRunTest.
    ITest* Test() const { return m_test; }
    // The three events, owned by TSys and valid as long as it is.
    IDelegateEvent* AfterLoadTest() { return &m_afterLoadTest; }
    IDelegateEvent* BeforeUnLoadTest() { return &m_beforeUnLoadTest; }
    // Sender: the TTCState of the change.
    IDelegateEvent* TestChangedState() { return &m_testChangedState; }

    // Unloads the current test, then loads the test of the key: a test
    // definition of the test manager, else the test that the device named by
    // the part before the first "@" supplies. Exceptions reach the caller.
    void RunTest(const QString& key);
    // Unloads the current test (the argument is not used). BeforeUnLoadTest
    // fires first. A failing step still leaves no current test and raises.
    void UnRunTest(const QString& key = QString());
    // One part of the current test key split at "@", counted from 0 (the
    // part before the first "@"); empty for a negative index or one past the parts.
    QString GetTestParams(int index) const;

    TTestState TestState() const { return m_testState; }
    // Changes the state and fires TestChangedState; the same state does nothing.
    void SetTestState(TTestState state);

    // The account of the logged-in operator.
    const QString& UserID() const { return m_userID; }
    void SetUserID(const QString& userID) { m_userID = userID; }

    // Counts the main window's timer ticks.
    qint32 SampleIndex() const { return m_sampleIndex; }
    void RefreshSampleIndex();

    // Tells every device's controller to stop (reset), in device order, each
    // one even when an earlier one failed, and raises nothing. The answer has
    // one line per failure ("设备[%1]停止失败!" for a controller that answered
    // False, "设备[%1]停止失败：<reason>" for one that raised, likewise
    // "复位"; the lookup's error when there is no device manager); empty when
    // every controller did it. Callers set their own state first and then
    // report the failures, so that a failing device never stops them half way
    // and a failed stop is never shown as done.
    [[nodiscard]] QStringList Stop();
    [[nodiscard]] QStringList Reset();

protected:
    // Frees the system tables and drops the cached connections.
    void BeforeHandleIntfLifecycle() override;

private:
    friend void FreeSys();
    IDB* CachedDB(IDB*& cache);
    QStringList EachController(bool (IController::*command)(), const QString& failedText, const QString& raisedText);

    IDB* m_sysDB = nullptr;
    IDB* m_dbData = nullptr;
    IDB* m_dbIndex = nullptr;
    IDB* m_dbRep = nullptr;
    std::unique_ptr<ISysData> m_sysData;
    ITest* m_test = nullptr;
    qint32 m_sampleIndex = 0;
    QStringList m_testParams;
    TDelegateEvent m_afterLoadTest;
    TDelegateEvent m_beforeUnLoadTest;
    TTCState m_tcState;
    TDelegateEvent m_testChangedState;
    TTestState m_testState = tsNone;
    QString m_userID;
    SysDataFactory m_sysDataFactory;
    std::unique_ptr<ISysClock> m_clock;
    QString m_programFolder;
    std::unique_ptr<TCommunication> m_communication;
    std::unique_ptr<TStartupState> m_startup;
};

// The one TSys of the process, made on the first call. After FreeSys it
// raises instead of making another: nothing may reach the system object once
// the shutdown freed it (a late static destructor would otherwise build a
// second one at exit).
QUENDA_EXPORT TSys& sys();
// True while the system object exists.
QUENDA_EXPORT bool SysAlive();
// Frees the TSys at the end of the shutdown, before the libraries' static
// destructors run: what the start-up left is ended first (when
// BeforeUnLoadPackage did not run: the main window's registrations, then the
// plug-ins), then the ilSys services; the transport loader closes links and
// frees the transport libraries. Last, the resource container dmRes() goes.
// Harmless when there is none.
QUENDA_EXPORT void FreeSys();
// Frees the system object, when there is one, and lets sys() make a new one:
// for the tests, which start every case on a fresh system.
QUENDA_EXPORT void RenewSys();
