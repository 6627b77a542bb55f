#pragma once

#include "model/DelegateEvent.h"
#include "registry/IntfFactory.h"
#include "intf/DBIntf.h"
#include "intf/DeviceIntf.h"
#include "intf/DialogIntf.h"
#include "intf/EncryptionIntf.h"
#include "intf/LogIntf.h"
#include "intf/MainFormIntf.h"
#include "intf/ManagerIntf.h"
#include "intf/OnLineIntf.h"
#include "intf/PrintIntf.h"
#include "intf/SysDataIntf.h"
#include "intf/SysFormIntf.h"
#include "intf/SysRootIntf.h"
#include "intf/TestIntf.h"
#include "intf/WaitFormIntf.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class TCommunication;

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
// tables, the transport loader and the current test.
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
    static void SetSysDataFactory(SysDataFactory factory);

    // The transport loader, owned by TSys and valid as long as it is.
    ICommunication* Communication();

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

    // Tells every device's controller to stop (reset). Every controller is
    // told even when an earlier one fails; the failures are raised together
    // afterwards as one Exception, one line per device.
    void Stop();
    void Reset();

protected:
    // Frees the system tables and drops the cached connections.
    void BeforeHandleIntfLifecycle() override;

private:
    IDB* CachedDB(IDB*& cache);
    void EachController(bool (IController::*command)(), const QString& failedText, const QString& raisedText);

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
    std::unique_ptr<TCommunication> m_communication;
};

// The one TSys of the process, made on the first call.
QUENDA_EXPORT TSys& sys();
// Frees the TSys at the end of the shutdown, before the libraries' static
// destructors run (its transport loader closes links and frees the transport
// libraries). A later sys() makes a new one.
QUENDA_EXPORT void FreeSys();
