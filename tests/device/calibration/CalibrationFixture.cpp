/*
 * Sets up the calibration fixture around VekFixture. SetUp copies the build's record templates
 * into a temporary program folder and points the system at that folder. OpenRun opens the device
 * with fast reply timings and the given TEST values, registers a clock channel and a one-device
 * manager with the system, and replaces the run's check points. RunTick advances the test clock
 * and executes the run's step before the timer listeners, and LoadUntil and TickUntil repeat it
 * until a force or a state is reached. TearDown releases OpenRun's registrations in reverse order,
 * then lets the base fixture drop the type and the link.
 */
#include "tests/device/calibration/CalibrationFixture.h"

#include "package/files/SysFunction.h"
#include "plugins/device/model/VekClass.h"
#include "package/registry/Registration.h"
#include "package/startup/QueryManagers.h"
#include "tests/support/FakeSysServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// APP.TIME: seconds of the test clock.
class TClockChannel : public TExportChannel
{
public:
    // The key is set here so that a query registered under APP.TIME hands out a channel that
    // answers to that same key.
    explicit TClockChannel(TTestClock& clock) : m_clock(clock) { SetKey(QStringLiteral("APP.TIME")); }

protected:
    // The test clock advances in the milliseconds that Tick and RunTick pass, so the factor gives
    // seconds: 2500 ms reads 2.5.
    void GetCurrValue() override { m_currValue = m_clock.Now() * 0.001; }

private:
    TTestClock& m_clock;
};

class TClockQuery : public virtual IExportChannelQuery
{
public:
    explicit TClockQuery(TTestClock& clock) : channel(clock) {}
    // Every key gets the one clock channel, whatever is asked.
    IKeyDisplayValue* GetKDV(const QString&) override { return &channel; }
    IExportChannel* GetChannel(const QString&) override { return &channel; }
    IKeyDisplayValue* GetOwner() override { return nullptr; }
    TClockChannel channel;
};

} // namespace

void CalibrationFixture::SetUp()
{
    const QString root = programFolder.path() + QLatin1Char('/');
    // The templates are named after the device type's module, here the test program.
    const QString templateName = QFileInfo(GetDeviceTypeKey()).completeBaseName() + QStringLiteral(".mdb");
    for (const char* folder : {"device/index/", "device/data/"}) {
        ASSERT_TRUE(QDir().mkpath(root + QLatin1String(folder)));
        // Both folders get a copy of Vek.mdb under the module-derived name, and a failed copy ends
        // SetUp.
        ASSERT_TRUE(QFile::copy(QStringLiteral(OSTRANA_PROGRAM_DIR) + QLatin1String(folder) + QStringLiteral("Vek.mdb"),
                                root + QLatin1String(folder) + templateName));
    }
    sys().SetProgramFolderOverride(root);
}

void CalibrationFixture::OpenRun(const TSimOptions& options,
                                 const std::vector<std::pair<QString, QString>>& testValues,
                                 const QStringList& checkPoints)
{
    Open(options, [&testValues](pugi::xml_document& document) {
        FastTiming(document, 1000);
        for (const auto& [key, value] : testValues)
            NodeByKeys(document, QStringLiteral("SAMPLELIST/SP00/TEST/") + key)
                .attribute("value")
                .set_value(value.toUtf8().constData());
    });
    // The query is kept in a member because the channel manager holds only its pointer, and
    // TearDown releases it after the registration.
    m_clockQuery = std::make_unique<TClockQuery>(clock);
    m_registrations.push_back(RegQuery(sys().ChannelManager(), QStringLiteral("APP.TIME"), m_clockQuery.get()));
    // The one device of the test, as the device manager of the start-up lists it.
    m_devices = std::make_unique<fakes::FakeDeviceManager>(static_cast<IDevice*>(device));
    m_registrations.push_back(RegUser<IDeviceManager>(sys(), m_devices.get()));
    // The cast gives null when the test under that key is not a TVekTest, and the assertion then
    // ends OpenRun.
    run = dynamic_cast<TVekTest*>(device->GetTest(QStringLiteral("VEK01@SP00")));
    ASSERT_NE(run, nullptr);
    auto& rows = run->Procedure().Rows();
    // The definition's rows are dropped so that only the given check points remain, each with
    // empty code, measured and error columns.
    rows.clear();
    for (const QString& point : checkPoints)
        rows.push_back({point, {}, {}, {}});
    // These are plain ticks, which do not execute the run's step.
    Ticks(3);
}

void CalibrationFixture::TearDown()
{
    if (device)
        device->UnloadTest(QString());
    sys().SetTestState(tsNone);
    // Releasing from the back undoes the registrations newest first.
    while (!m_registrations.empty()) {
        m_registrations.back().Release();
        m_registrations.pop_back();
    }
    m_devices.reset();
    m_clockQuery.reset();
    VekFixture::TearDown();
    // The device and the run belong to the type that the base TearDown has just released, so their
    // pointers are cleared after it.
    device = nullptr;
    run = nullptr;
}

void CalibrationFixture::RunTick(quint32 ms)
{
    clock.Advance(ms);
    sys().RefreshSampleIndex();
    // The step runs before OnTime, so the listeners see what this tick's step produced.
    run->Execute();
    sys().OnTimeManager()->OnTime(nullptr);
}

bool CalibrationFixture::LoadUntil(double force, int maxTicks)
{
    for (int i = 0; i < maxTicks; ++i) {
        if (Force(0) >= force)
            return true;
        RunTick();
    }
    // Checking once more counts the reading left by the last RunTick.
    return Force(0) >= force;
}

bool CalibrationFixture::TickUntil(TTestState state, int maxTicks)
{
    for (int i = 0; i < maxTicks && sys().TestState() != state; ++i)
        RunTick();
    return sys().TestState() == state;
}

QStringList CalibrationFixture::Status5() const
{
    QStringList texts;
    for (const QString& line : stand.window.statusLog)
        if (line.startsWith(QStringLiteral("5 ")))
            texts << line.mid(2);
    return texts;
}
