#include "package/registry/Sys.h"

#include "package/files/SysFunction.h"
#include "package/registry/DmRes.h"
#include "package/modules/Communication.h"
#include "package/startup/StartupState.h"

namespace {

// Set by FreeSys until RenewSys. A plain flag with no destructor, so that it
// still answers to static destructors that run after the holder below.
bool g_sysFreed = false;

// The system object still there when the static objects are destroyed:
// the process ends through exit() without the shutdown (Qt calls exit()
// when the display is lost during the start-up). The libraries loaded after
// this one (the transport libraries, the plug-ins, Qt SQL with its list of
// connections) have destroyed their static objects by then, and freeing the
// system reaches into them; it is left to the ending process, which closes
// its files and sockets. Kept here, it stays reachable to the leak checker.
TSys* g_leftAtExit = nullptr;

// The system object; FreeSys frees it, the shutdown at the latest.
struct TSysHolder
{
    std::unique_ptr<TSys> instance;
    ~TSysHolder()
    {
        g_leftAtExit = instance.release();
        g_sysFreed = true;
    }
} g_sys;

// The parts of a test key: split at "@" only, so a blank inside a part stays;
// a trailing "@" gives an empty last part.
QStringList SplitTestKey(const QString& key)
{
    return key.split(QLatin1Char('@'));
}

} // namespace

TSys& sys()
{
    if (g_sysFreed)
        throw Exception(QStringLiteral("sys(): the system object has been freed"));
    if (!g_sys.instance)
        g_sys.instance = std::make_unique<TSys>();
    return *g_sys.instance;
}

bool SysAlive()
{
    return !g_sysFreed && g_sys.instance != nullptr;
}

void FreeSys()
{
    if (!g_sys.instance) {
        g_sysFreed = true;
        FreeDmRes();
        return;
    }
    // What the start-up left and the services still alive end while sys()
    // still answers with this object, so that a plug-in or a manager that
    // reaches into sys() as it goes finds it whole.
    TSys& s = *g_sys.instance;
    s.m_startup.reset();
    s.HandleIntfLifecycle();
    g_sysFreed = true;
    g_sys.instance.reset();
    FreeDmRes();
}

void RenewSys()
{
    FreeSys();
    g_sysFreed = false;
}

TSys::TSys()
    : m_clock(std::make_unique<TProgramClock>())
    , m_communication(std::make_unique<TCommunication>())
{
}

void TSys::SetClock(std::unique_ptr<ISysClock> clock)
{
    m_clock = clock ? std::move(clock) : std::make_unique<TProgramClock>();
}

TSys::~TSys()
{
    m_startup.reset();
    // The cached connections belong to the database manager: only dropped.
    m_sysData.reset();
    m_dbRep = m_dbData = m_dbIndex = m_sysDB = nullptr;
    m_test = nullptr;
    // The transport loader closes every open link and frees the libraries.
    m_communication.reset();
}

TStartupState& TSys::StartupState()
{
    if (!m_startup)
        m_startup = std::make_unique<TStartupState>(*this);
    return *m_startup;
}

// ---- database connections ---------------------------------------------------------

IDB* TSys::CachedDB(IDB*& cache)
{
    if (!cache)
        cache = DBManager()->CreateDB();
    return cache;
}

IDB* TSys::SysDB()
{
    return CachedDB(m_sysDB);
}

IDB* TSys::DBData()
{
    return CachedDB(m_dbData);
}

IDB* TSys::DBIndex()
{
    return CachedDB(m_dbIndex);
}

IDB* TSys::DBRep()
{
    // Report queries run on the data connection.
    if (!m_dbRep)
        m_dbRep = DBData();
    return m_dbRep;
}

ISysData* TSys::SysData()
{
    if (!m_sysData) {
        if (!m_sysDataFactory)
            throw Exception(QStringLiteral("系统数据表对象未安装!"));
        m_sysData = m_sysDataFactory();
    }
    return m_sysData.get();
}

ICommunication* TSys::Communication()
{
    return m_communication.get();
}

void TSys::BeforeHandleIntfLifecycle()
{
    m_sysData.reset();
    m_dbRep = nullptr;
    m_dbData = nullptr;
    m_dbIndex = nullptr;
    m_sysDB = nullptr;
}

// ---- state ---------------------------------------------------------------------------

void TSys::SetTestState(TTestState state)
{
    if (state == m_testState)
        return;
    m_tcState.OldState = m_testState;
    m_tcState.NewState = state;
    m_testState = state;
    m_testChangedState.Exec(&m_tcState);
}

void TSys::RefreshSampleIndex()
{
    // Wraps instead of overflowing (after years of 200 ms ticks).
    m_sampleIndex = qint32(quint32(m_sampleIndex) + 1u);
}

// ---- the current test -----------------------------------------------------------------

void TSys::RunTest(const QString& key)
{
    UnRunTest(key);

    ITestManager* tests = TestManager();
    const int index = tests->IndexOf(key);
    ITest* test = nullptr;
    if (index >= 0) {
        if (IMainInfo* info = tests->GetTestInfo(index))
            info->SetActivate(true);
        test = tests->GetTest(index);
    } else {
        // A device test: the device named before the first "@" supplies it.
        IDeviceManager* devices = DeviceManager();
        const int deviceIndex = devices->IndexOf(GetParam(key, -1));
        if (deviceIndex >= 0) {
            if (IDevice* device = devices->GetDevice(deviceIndex))
                test = device->GetTest(key);
        }
    }

    m_test = test;
    m_testParams.clear();
    if (m_test) {
        m_testParams = SplitTestKey(key);
        m_afterLoadTest.Exec(nullptr);
    }
}

void TSys::UnRunTest(const QString& /*key*/)
{
    if (!m_test)
        return;
    m_beforeUnLoadTest.Exec(nullptr);

    // Whatever happens below, the test counts as unloaded afterwards, so that
    // nothing keeps using a test that is half taken down; a failure is raised
    // to the caller (and keeps RunTest from loading the next test over it).
    ITest* test = m_test;
    m_test = nullptr;
    m_testParams.clear();

    const QString testKey = test->GetKey();
    ITestManager* tests = TestManager();
    const int index = tests->IndexOf(testKey);
    if (index >= 0) {
        if (IMainInfo* info = tests->GetTestInfo(index))
            info->SetActivate(false);
        return;
    }
    IDeviceManager* devices = DeviceManager();
    const int deviceIndex = devices->IndexOf(GetParam(testKey, -1));
    if (deviceIndex >= 0) {
        if (IDevice* device = devices->GetDevice(deviceIndex))
            device->UnloadTest(testKey);
    }
}

QString TSys::GetTestParams(int index) const
{
    if (index < 0 || index >= m_testParams.size())
        return QString();
    return m_testParams[index];
}

// ---- controllers -------------------------------------------------------------------------

QStringList TSys::Stop()
{
    return EachController(&IController::Stop, QStringLiteral("设备[%1]停止失败!"), QStringLiteral("设备[%1]停止失败：%2"));
}

QStringList TSys::Reset()
{
    return EachController(&IController::Reset, QStringLiteral("设备[%1]复位失败!"),
                          QStringLiteral("设备[%1]复位失败：%2"));
}

QStringList TSys::EachController(bool (IController::*command)(), const QString& failedText,
                                 const QString& raisedText)
{
    IDeviceManager* devices = nullptr;
    int count = 0;
    try {
        devices = DeviceManager();
        count = devices->Count();
    } catch (const std::exception& e) {
        return {ExceptionMessage(e)};
    }
    QStringList failures;
    for (int i = 0; i < count; ++i) {
        IDevice* device = nullptr;
        try {
            device = devices->GetDevice(i);
            IController* controller = device ? device->GetController() : nullptr;
            if (controller && !(controller->*command)())
                failures << failedText.arg(device->GetKey());
        } catch (const std::exception& e) {
            const QString deviceKey = device ? device->GetKey() : QString::number(i);
            failures << raisedText.arg(deviceKey, ExceptionMessage(e));
        }
    }
    return failures;
}
