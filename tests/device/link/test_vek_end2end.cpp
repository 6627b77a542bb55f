// The controller link against vek-sim through the system's transport loader
// and the real transport libraries: UDPDLL.so on loopback and COMDLL.so over
// a pseudo-terminal.
#include "plugins/device/link/VekAdapter.h"
#include "package/modules/Communication.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace Vek;

namespace {

constexpr int kComPort = 7;  // the port number the pseudo-terminal is mapped to

// vek-sim as a child process; ends with the test.
class SimProcess
{
public:
    explicit SimProcess(QStringList arguments)
    {
        arguments << QStringLiteral("--die-with-parent");
        m_process.setProgram(QStringLiteral(VEK_SIM_PATH));
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (m_process.waitForStarted(5000))
            for (int i = 0; i < 50 && !m_process.canReadLine(); ++i)
                m_process.waitForReadyRead(100);
        m_where = QString::fromUtf8(m_process.readLine()).trimmed();  // "UDP 127.0.0.1:port" or "PTY /dev/pts/N"
    }
    ~SimProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    QString Where() const { return m_where; }

private:
    QProcess m_process;
    QString m_where;
};

struct Sample
{
    qint32 time;   // controller time count, ms
    double force;  // N (10 counts per N)
    quint8 status;
};

class VekEndToEnd : public ::testing::TestWithParam<const char*>
{
protected:
    TCommunication communication{QStringLiteral(OSTRANA_PROGRAM_DIR)};
    TVekAdapter adapter{&communication, QStringLiteral(OSTRANA_PROGRAM_DIR)};
    std::unique_ptr<SimProcess> sim;

    bool Start(QStringList options)
    {
        const bool udp = QString::fromLatin1(GetParam()) == QLatin1String("UDP");
        options << (udp ? QStringList{QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0")}
                        : QStringList{QStringLiteral("--pty")});
        sim = std::make_unique<SimProcess>(options);
        const QString where = sim->Where();
        if (udp) {
            if (!where.startsWith(QLatin1String("UDP ")))
                return false;
            // As the connection panel stores it: "device IP;local IP", the device's port apart.
            const QStringList address = where.mid(4).split(u':');
            return address.size() == 2
                && adapter.OpenConnection(QStringLiteral("UDP"), address[1].toInt(),
                                          address[0] + QStringLiteral(";127.0.0.1"));
        }
        if (!where.startsWith(QLatin1String("PTY ")))
            return false;
        ::setenv("OSTRANA_COM_PORTS", QStringLiteral("%1=%2").arg(kComPort).arg(where.mid(4)).toUtf8().constData(), 1);
        return adapter.OpenConnection(QStringLiteral("COM"), kComPort, QStringLiteral("115200,N,8,1"));
    }

    // Echo waits of 100..200 ms, so that a lost echo costs little real time.
    void ShortWaits()
    {
        TVekTiming timing = adapter.Timing();
        timing.DS10 = 100;
        timing.DS11 = 200;
        adapter.SetTiming(timing);
    }

    void TearDown() override { ::unsetenv("OSTRANA_COM_PORTS"); }

    // Polls as the device's tick does (keep-alive, newest frame) for up to ms
    // milliseconds or until done says so; returns every new frame.
    std::vector<Sample> Poll(int ms, const std::function<bool(const std::vector<Sample>&)>& done = nullptr)
    {
        std::vector<Sample> samples;
        for (int waited = 0; waited < ms; waited += 10) {
            adapter.SendKeepAliveIfDue();
            if (adapter.ReadRealtime()) {
                const TRealtimeRecord r = adapter.GetRealtimeRecord();
                samples.push_back({r.Time, r.Code0 / 10.0, r.Status});
                if (done && done(samples))
                    break;
            }
            SystemClock().Sleep(10);
        }
        return samples;
    }
};

}  // namespace

TEST_P(VekEndToEnd, VersionParametersUploadLoadStepHoldAndStop)
{
    ASSERT_TRUE(Start({QStringLiteral("--version"), QStringLiteral("2.7"), QStringLiteral("--rate-ms"),
                       QStringLiteral("20")}))
        << adapter.LastError().toStdString();
    EXPECT_EQ(adapter.GetVersion(), QStringLiteral("2.7"));

    // Parameter write and read-back.
    ASSERT_TRUE(adapter.SetMaxValue(0, kOpParamWrite, 250000));
    qint64 value = 0;
    ASSERT_TRUE(adapter.GetMaxValue(0, value));
    EXPECT_EQ(value, 250000);
    ASSERT_TRUE(adapter.SetProtectK(1, kOpParamWrite, 200));
    ASSERT_TRUE(adapter.GetProtectK(1, value));
    EXPECT_EQ(value, 200);
    TCaliTable cali{};
    cali[0] = {100000, 1000000};
    cali[1] = {200000, 2000000};
    ASSERT_TRUE(adapter.SetCALI(0, kOpParamWrite, cali));
    TCaliTable back{};
    ASSERT_TRUE(adapter.GetCALI(0, back));
    EXPECT_EQ(back, cali);

    // Initialisation as the device does it, then continuous upload.
    TVekTiming timing = adapter.Timing();
    timing.DS13 = 0;  // compare the pair at once
    adapter.SetTiming(timing);
    ASSERT_TRUE(adapter.ClearCommands());
    ASSERT_TRUE(adapter.ZeroChannel(0, 0));
    ASSERT_TRUE(adapter.ClearErrorBits());
    ASSERT_TRUE(adapter.ContinuousUpload(false));
    ASSERT_FALSE(Poll(1000, [](const auto& s) { return s.size() >= 3; }).empty());
    EXPECT_FALSE(adapter.AckPending()) << "the controller reflects the pair";

    // 20 kN/s to 10 kN, hold without limit.
    ASSERT_TRUE(adapter.LoadStep(0, {0, 20000, 10000, kHoldForever}));
    const std::vector<Sample> samples = Poll(3000, [](const auto& s) {
        return std::count_if(s.begin(), s.end(), [](const Sample& x) { return x.status == 2; }) >= 5;
    });
    std::vector<Sample> rising;
    for (const Sample& s : samples)
        if (s.status == 1 && s.force > 1000 && s.force < 9000)
            rising.push_back(s);
    ASSERT_GE(rising.size(), 3u);
    const double rate = (rising.back().force - rising.front().force) * 1000.0 / (rising.back().time - rising.front().time);
    EXPECT_NEAR(rate, 20000, 200) << "N/s in the controller's time";
    for (size_t i = 1; i < samples.size(); ++i)
        EXPECT_GE(samples[i].force, samples[i - 1].force) << "force never falls while loading";
    ASSERT_EQ(samples.back().status, 2);
    EXPECT_EQ(samples.back().force, 10000) << "holds at the target";
    EXPECT_FALSE(adapter.AckPending());

    ASSERT_TRUE(adapter.Stop());
    const std::vector<Sample> after = Poll(500, [](const auto& s) { return s.size() >= 3; });
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back().status, 0);
    EXPECT_FALSE(adapter.AckPending());
}

TEST_P(VekEndToEnd, LostEchoIsRetriedAndASilentControllerGivesFalse)
{
    ASSERT_TRUE(Start({QStringLiteral("--drop-echo-first"), QStringLiteral("1")}));
    ShortWaits();
    ASSERT_TRUE(adapter.Stop()) << "second write echoed";
    EXPECT_EQ(adapter.SendSeq(), 1);

    sim.reset();
    if (QString::fromLatin1(GetParam()) == QLatin1String("COM")) {
        // The controller's end of the line is gone: the write fails, and says so.
        EXPECT_FALSE(adapter.Stop());
        EXPECT_TRUE(adapter.LastError().contains(QStringLiteral("发送失败"))) << adapter.LastError().toStdString();
    }
    // The same link kind reconnects to another controller on its connection.
    ASSERT_TRUE(Start({QStringLiteral("--silent")}));
    EXPECT_EQ(communication.ConnectionCount(), 1);
    EXPECT_EQ(adapter.GetVersion(), QString());
    EXPECT_FALSE(adapter.Reset());
    EXPECT_FALSE(adapter.ReadRealtime());
}

TEST_P(VekEndToEnd, CorruptedFramesNeverReachTheRecord)
{
    ASSERT_TRUE(Start({QStringLiteral("--corrupt-every"), QStringLiteral("2"), QStringLiteral("--rate-ms"),
                       QStringLiteral("10"), QStringLiteral("--sensor-offset"), QStringLiteral("1234")}));
    ShortWaits();
    // Echoes can be corrupted too: a command then needs its retry, or fails.
    for (int i = 0; i < 4 && !adapter.ContinuousUpload(false); ++i) {
    }
    const std::vector<Sample> samples = Poll(1000, [](const auto& s) { return s.size() >= 10; });
    ASSERT_GE(samples.size(), 5u);
    for (const Sample& s : samples)
        EXPECT_EQ(s.force, 123.4);  // 1234 counts at rest: never a damaged value
}

INSTANTIATE_TEST_SUITE_P(Transports, VekEndToEnd, ::testing::Values("UDP", "COM"));
