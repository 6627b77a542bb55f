// The system object: service accessors, the current test, the test state,
// Stop/Reset over the controllers, cached connections and the end of the process.
#include "package/registry/Sys.h"

#include "package/registry/DmRes.h"
#include "package/registry/IntfObj.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/Raised.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <functional>

using namespace fakes;

namespace {

// Every test starts and ends with a fresh system object, so registrations, hooks and overrides do
// not leak between tests.
class SysTest : public ::testing::Test
{
protected:
    void SetUp() override { RenewSys(); }
    void TearDown() override { RenewSys(); }
};

// A system with fake test and device managers registered as the caller's objects.
class SysWithManagers : public SysTest
{
protected:
    // The fake managers are the test's own objects, registered directly. The load and unload
    // events append their names to the same log, so tests can check the order of manager calls and
    // events together.
    void SetUp() override
    {
        SysTest::SetUp();
        sys().RegIntf(TIntfId::Of<ITestManager>(), &tests);
        sys().RegIntf(TIntfId::Of<IDeviceManager>(), &devices);
        after = AppendHandler(sys().AfterLoadTest(), TNotifyEvent(this, [this](QObject*) { log << "AfterLoadTest"; }));
        before = AppendHandler(sys().BeforeUnLoadTest(),
                               TNotifyEvent(this, [this](QObject*) { log << "BeforeUnLoadTest"; }));
    }
    void TearDown() override
    {
        // The handles are released before RenewSys, while the system object that holds the events
        // still exists.
        after.Release();
        before.Release();
        SysTest::TearDown();
    }
    // Declared before the fake managers, which are built with its address.
    Log log;
    FakeTestManager tests{&log};
    FakeDeviceManager devices{&log};
    TRegistration after, before;
};

// An ilSys manager class made by the registry.
class TSysDeviceManager : public TIntfObj, public FakeDeviceManager
{
public:
    using OwnIntfs = TIntfList<IDeviceManager>;
    TSysDeviceManager() : FakeDeviceManager(&m_log) {}

private:
    Log m_log;
};

} // namespace

TEST_F(SysTest, UnregisteredServicesRaiseWithTheirIdentifier)
{
    // Each accessor paired with the identifier it must name when nothing is registered.
    const std::vector<std::pair<const char*, std::function<void()>>> accessors = {
        {IDialog::IID, [] { sys().Dialogs(); }},
        {ISysRoot::IID, [] { sys().SysRoot(); }},
        {IDBManager::IID, [] { sys().DBManager(); }},
        {IDeviceTypeManager::IID, [] { sys().DeviceTypeManager(); }},
        {IDeviceManager::IID, [] { sys().DeviceManager(); }},
        {ITestTypeManager::IID, [] { sys().TestTypeManager(); }},
        {ITestManager::IID, [] { sys().TestManager(); }},
        {IChannelManager::IID, [] { sys().ChannelManager(); }},
        {IControlChannelManager::IID, [] { sys().ControlChannelManager(); }},
        {IUIManager::IID, [] { sys().UIManager(); }},
        {IOnTimeManager::IID, [] { sys().OnTimeManager(); }},
        {IAppConfig::IID, [] { sys().AppConfig(); }},
        {IMainForm::IID, [] { sys().MainForm(); }},
        {ISysForm::IID, [] { sys().SysForm(); }},
        {IWaitForm::IID, [] { sys().WaitForm(); }},
        {IPrintReport::IID, [] { sys().PrintReport(); }},
        {IOnLine::IID, [] { sys().OnLine(); }},
        {ILog::IID, [] { sys().Log(); }},
        {IEncryption::IID, [] { sys().Encryption(); }},
    };
    for (const auto& [iid, accessor] : accessors) {
        // Checks both the exception type and the text, which carries the identifier.
        EXPECT_THROW(accessor(), EGetSpecifyIntfException) << iid;
        EXPECT_EQ(RaisedText(accessor), QStringLiteral("未找到接口%1!").arg(QLatin1String(iid)));
    }
}

TEST_F(SysTest, ManagersAreGoneAfterHandleIntfLifecycle)
{
    // The root is registered ilAuto and the device manager ilSys, so HandleIntfLifecycle drops
    // only the manager.
    TIntfObj::RegistryIntf<TSysRootIntfObj>(ilAuto);
    TIntfObj::RegistryIntf<TSysDeviceManager>(ilSys);
    // Repeated lookups of an ilSys service answer the same object.
    IDeviceManager* manager = sys().DeviceManager();
    EXPECT_EQ(sys().DeviceManager(), manager);

    sys().HandleIntfLifecycle();
    EXPECT_EQ(RaisedText([] { sys().DeviceManager(); }),
              QStringLiteral("未找到接口%1!").arg(QLatin1String(IDeviceManager::IID)));
    EXPECT_NE(sys().SysRoot(), nullptr) << "ilAuto services stay";
}

TEST_F(SysTest, SysRootGivesTheFoldersOfTheProgramFolder)
{
    TIntfObj::RegistryIntf<TSysRootIntfObj>(ilAuto);
    // The program folder fixes every path: each is a subfolder that ends in a slash.
    TSysRootIntfObj::SetProgramFolder(QStringLiteral("/opt/ostrana"));
    std::shared_ptr<ISysRoot> root = sys().SysRoot();
    EXPECT_EQ(root->AppPath(), QStringLiteral("/opt/ostrana/"));
    EXPECT_EQ(root->ErrPath(), QStringLiteral("/opt/ostrana/error/"));
    EXPECT_EQ(root->DevicePath(), QStringLiteral("/opt/ostrana/device/"));
    EXPECT_EQ(root->TestPath(), QStringLiteral("/opt/ostrana/test/"));
    EXPECT_EQ(root->TestDataPath(), QStringLiteral("/opt/ostrana/data/"));
    // With an empty folder the path falls back to another folder, still ending in a slash. root
    // was taken before the change yet answers the new value, so the paths are computed on each
    // call.
    TSysRootIntfObj::SetProgramFolder(QString());
    EXPECT_TRUE(root->AppPath().endsWith(QLatin1Char('/')));
    EXPECT_NE(root->AppPath(), QStringLiteral("/opt/ostrana/"));
}

// The resource container: one, empty, made when first asked for and freed
// with what it holds at the end of the shutdown.
TEST_F(SysTest, TheResourceContainerIsOneAndGoesWithTheSystem)
{
    // dmRes answers the same container on every call.
    TdmRes& res = dmRes();
    EXPECT_EQ(&dmRes(), &res);
    EXPECT_TRUE(res.children().isEmpty());
    // A QPointer turns null when its object is destroyed, which shows that FreeSys destroyed the
    // container and its child.
    QPointer<QObject> resource = new QObject(&res);
    QPointer<TdmRes> container = &res;
    FreeSys();
    EXPECT_TRUE(container.isNull());
    EXPECT_TRUE(resource.isNull());
    RenewSys();
    EXPECT_TRUE(dmRes().children().isEmpty()) << "a new one after the shutdown";
}

// A static destructor that runs after the shutdown must not build a second
// system object at exit.
TEST_F(SysTest, AfterFreeSysNoSystemObjectIsMadeAgain)
{
    // The first call builds the system object.
    sys();
    EXPECT_TRUE(SysAlive());
    FreeSys();
    EXPECT_FALSE(SysAlive());
    // After FreeSys, sys raises instead of building a new object. Only RenewSys allows one again.
    EXPECT_THROW(sys(), Exception);
    FreeSys(); // twice is harmless
    RenewSys();
    EXPECT_NO_THROW(sys());
}

// The hooks and overrides that the start-up and the tests set go with the
// system object that holds them.
TEST_F(SysTest, HooksAndOverridesGoWithTheSystemObject)
{
    // The folder override and the tables factory belong to the system object. After RenewSys both
    // are gone: the folder no longer matches and SysData reports that no factory is installed.
    TSysRootIntfObj::SetProgramFolder(QStringLiteral("/opt/ostrana"));
    sys().SetSysDataFactory([]() -> std::unique_ptr<ISysData> { return nullptr; });
    RenewSys();
    EXPECT_NE(TSysRootIntfObj::ProgramFolder(), QStringLiteral("/opt/ostrana/"));
    EXPECT_EQ(RaisedText([] { sys().SysData(); }), QStringLiteral("系统数据表对象未安装!"));
}

TEST_F(SysTest, SetTestStateFiresOnlyOnAChangeWithTheStateAlreadySet)
{
    QStringList seen;
    // The handler reads the old and new states from the sender and the current state from sys.
    // This proves the new state is already set when the event fires.
    TRegistration connection = AppendHandler(sys().TestChangedState(), TNotifyEvent(this, [&](QObject* sender) {
                                                 auto* change = qobject_cast<TTCState*>(sender);
                                                 ASSERT_NE(change, nullptr);
                                                 seen << QStringLiteral("%1>%2 now %3")
                                                             .arg(change->OldState)
                                                             .arg(change->NewState)
                                                             .arg(sys().TestState());
                                             }));
    // Setting the current state again fires nothing. The expected texts show tsBefore as 2 and
    // tsTest as 4.
    sys().SetTestState(tsNone);
    EXPECT_TRUE(seen.isEmpty());
    sys().SetTestState(tsBefore);
    sys().SetTestState(tsBefore);
    sys().SetTestState(tsTest);
    EXPECT_EQ(seen, QStringList({QStringLiteral("0>2 now 2"), QStringLiteral("2>4 now 4")}));
}

TEST_F(SysTest, SampleIndexCountsTicks)
{
    // Starts at 0, and each refresh adds one.
    EXPECT_EQ(sys().SampleIndex(), 0);
    sys().RefreshSampleIndex();
    sys().RefreshSampleIndex();
    EXPECT_EQ(sys().SampleIndex(), 2);
}

TEST_F(SysTest, ConnectionsAreMadeOnceAndReportsUseTheDataConnection)
{
    FakeDBManager manager;
    // Connections are cached per role. Repeated SysDB calls reuse one connection, and the report
    // connection is the data connection, so the manager makes three: system, data and index.
    sys().RegIntf(TIntfId::Of<IDBManager>(), &manager);
    IDB* sysDB = sys().SysDB();
    EXPECT_EQ(sys().SysDB(), sysDB);
    EXPECT_EQ(sys().DBRep(), sys().DBData());
    EXPECT_NE(sys().DBIndex(), sys().DBData());
    EXPECT_EQ(manager.Made(), 3);

    // HandleIntfLifecycle drops the cached connections, so the next SysDB asks the manager again.
    sys().HandleIntfLifecycle();
    sys().SysDB();
    EXPECT_EQ(manager.Made(), 4) << "the cache was dropped";
}

TEST_F(SysTest, SystemTablesComeFromTheInstalledFactory)
{
    // With no factory installed, SysData raises.
    sys().SetSysDataFactory(nullptr);
    EXPECT_THROW(sys().SysData(), Exception);

    class TSysDataStub : public ISysData
    {
    public:
        explicit TSysDataStub(int* alive) : m_alive(alive) { ++*m_alive; }
        ~TSysDataStub() override { --*m_alive; }
        TDataSet* Power() override { return nullptr; }
        TDataSet* Role() override { return nullptr; }
        TDataSet* SysParam() override { return nullptr; }
        TDataSet* UnitList() override { return nullptr; }
        TDataSet* UnitType() override { return nullptr; }
        TDataSet* User() override { return nullptr; }

    private:
        int* m_alive;
    };
    int alive = 0;
    // The factory's tables are made once and cached. HandleIntfLifecycle destroys them, as alive
    // shows.
    sys().SetSysDataFactory([&alive] { return std::make_unique<TSysDataStub>(&alive); });
    ISysData* tables = sys().SysData();
    EXPECT_EQ(sys().SysData(), tables);
    EXPECT_EQ(alive, 1);
    sys().HandleIntfLifecycle();
    EXPECT_EQ(alive, 0);
    // Cleared so that no lambda capturing the local alive stays installed after the test.
    sys().SetSysDataFactory(nullptr);
}

// ---- the current test ---------------------------------------------------------------

TEST_F(SysWithManagers, RunTestActivatesATestDefinition)
{
    // A plain key finds a test definition: it is activated, then AfterLoadTest fires.
    // GetTestParams(0) answers the whole key.
    tests.Add(QStringLiteral("EM-1"));
    sys().RunTest(QStringLiteral("EM-1"));
    ASSERT_NE(sys().Test(), nullptr);
    EXPECT_EQ(sys().Test()->GetKey(), QStringLiteral("EM-1"));
    EXPECT_EQ(sys().GetTestParams(0), QStringLiteral("EM-1"));
    EXPECT_EQ(log, QStringList({QStringLiteral("activate EM-1"), QStringLiteral("AfterLoadTest")}));

    log.clear();
    // Unloading fires BeforeUnLoadTest before deactivating, the reverse of the load order.
    sys().UnRunTest();
    EXPECT_EQ(sys().Test(), nullptr);
    EXPECT_EQ(log, QStringList({QStringLiteral("BeforeUnLoadTest"), QStringLiteral("deactivate EM-1")}));
}

TEST_F(SysWithManagers, RunTestAsksTheDeviceForADeviceTest)
{
    devices.Add(QStringLiteral("Dev"));
    // A key containing @ is a device test. The part before the first @ names the device, which
    // makes the test.
    sys().RunTest(QStringLiteral("Dev@Ch 1@Screen"));
    ASSERT_NE(sys().Test(), nullptr);
    EXPECT_EQ(log, QStringList({QStringLiteral("device test Dev@Ch 1@Screen"), QStringLiteral("AfterLoadTest")}));

    // The key's parts are split at @. Indexes outside the parts, such as -1 or 3, answer empty.
    const std::vector<std::pair<int, QString>> parts = {
        {-1, QString()}, {0, QStringLiteral("Dev")}, {1, QStringLiteral("Ch 1")},
        {2, QStringLiteral("Screen")}, {3, QString()},
    };
    for (const auto& [index, part] : parts)
        EXPECT_EQ(sys().GetTestParams(index), part) << index;

    log.clear();
    sys().UnRunTest();
    EXPECT_EQ(log, QStringList({QStringLiteral("BeforeUnLoadTest"), QStringLiteral("unload device test Dev@Ch 1@Screen")}));
    // After unloading there are no parameters.
    EXPECT_EQ(sys().GetTestParams(0), QString());
}

TEST_F(SysWithManagers, UnknownKeyLoadsNothingAndFiresNothing)
{
    // Idle is added but not loaded.
    devices.Add(QStringLiteral("Idle"), false);
    // An unknown test, an unknown device and an unloaded device: none loads, and no event fires.
    for (const QString& key : {QStringLiteral("nothing"), QStringLiteral("Other@Ch"), QStringLiteral("Idle@Ch")}) {
        sys().RunTest(key);
        EXPECT_EQ(sys().Test(), nullptr) << key.toStdString();
        EXPECT_EQ(sys().GetTestParams(0), QString());
    }
    EXPECT_TRUE(log.isEmpty()) << log.join(',').toStdString();
}

TEST_F(SysWithManagers, RunTestUnloadsTheCurrentTestFirst)
{
    tests.Add(QStringLiteral("A"));
    tests.Add(QStringLiteral("B"));
    sys().RunTest(QStringLiteral("A"));
    log.clear();
    // Loading B first unloads A, firing its event, and then loads B.
    sys().RunTest(QStringLiteral("B"));
    EXPECT_EQ(log, QStringList({QStringLiteral("BeforeUnLoadTest"), QStringLiteral("deactivate A"),
                                QStringLiteral("activate B"), QStringLiteral("AfterLoadTest")}));
}

TEST_F(SysWithManagers, FailedUnloadIsReportedAndTheNextTestNotLoaded)
{
    // A's deactivation raises. The error reaches the caller, no test is current afterwards, and B
    // is never activated, so AfterLoadTest does not fire.
    tests.Add(QStringLiteral("A"))->failDeactivate = true;
    tests.Add(QStringLiteral("B"));
    sys().RunTest(QStringLiteral("A"));
    log.clear();
    EXPECT_EQ(RaisedText([] { sys().RunTest(QStringLiteral("B")); }), QStringLiteral("deactivate failed"));
    EXPECT_EQ(sys().Test(), nullptr);
    EXPECT_EQ(log, QStringList({QStringLiteral("BeforeUnLoadTest"), QStringLiteral("deactivate A")}));
}

// ---- Stop and Reset -----------------------------------------------------------------

TEST_F(SysWithManagers, StopWithNoDevicesDoesNothing)
{
    // With no devices, both answer empty failure lists.
    EXPECT_TRUE(sys().Stop().isEmpty());
    EXPECT_TRUE(sys().Reset().isEmpty());
}

// A failing device never keeps the others from being told nor the caller
// from its own state change: the failures come back, nothing is raised.
TEST_F(SysWithManagers, StopTellsEveryControllerAndAnswersEveryFailure)
{
    // D0 raises, D1 refuses, D2 has no controller, D3 is not loaded and D4 succeeds.
    RecordingController& raises = devices.Add(QStringLiteral("D0"))->controller;
    raises.answer = Answer::Raises;
    RecordingController& refuses = devices.Add(QStringLiteral("D1"))->controller;
    refuses.answer = Answer::Refused;
    devices.Add(QStringLiteral("D2"))->hasController = false;
    devices.Add(QStringLiteral("D3"), false); // not loaded
    RecordingController& done = devices.Add(QStringLiteral("D4"))->controller;

    QStringList failed;
    ASSERT_NO_THROW(failed = sys().Stop());
    // Only D0 and D1 give entries: a raise adds its exception text and a refusal adds a plain
    // failure text. D2, D3 and D4 add nothing.
    EXPECT_EQ(failed, QStringList({QStringLiteral("设备[D0]停止失败：no echo"), QStringLiteral("设备[D1]停止失败!")}));
    for (const RecordingController* controller : {&raises, &refuses, &done})
        EXPECT_EQ(controller->calls, QStringList({"Stop"}));

    // Reset goes to the same controllers, so each has now been called once for Stop and once for
    // Reset.
    ASSERT_NO_THROW(failed = sys().Reset());
    EXPECT_EQ(failed, QStringList({QStringLiteral("设备[D0]复位失败：no echo"), QStringLiteral("设备[D1]复位失败!")}));
    for (const RecordingController* controller : {&raises, &refuses, &done})
        EXPECT_EQ(controller->calls, QStringList({"Stop", "Reset"}));
}

TEST_F(SysWithManagers, StopOfControllersThatAllAnswerReportsNothing)
{
    // A controller that answers yields no failure and exactly one Stop call.
    const RecordingController& one = devices.Add(QStringLiteral("D0"))->controller;
    EXPECT_TRUE(sys().Stop().isEmpty());
    EXPECT_EQ(one.Count("Stop"), 1);
}

TEST_F(SysTest, StopWithoutADeviceManagerAnswersWhyInsteadOfRaising)
{
    QStringList failed;
    // Without a device manager, Stop answers the lookup failure as its only entry.
    ASSERT_NO_THROW(failed = sys().Stop());
    EXPECT_EQ(failed, QStringList(QStringLiteral("未找到接口%1!").arg(QLatin1String(IDeviceManager::IID))));
}
