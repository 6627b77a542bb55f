// The controller object against vek-sim through UDPDLL.so, with the channels
// of the default device definition: load steps and their rates, protections,
// the four group sends read back by query, and the status codes 254 and 255.
#include "tests/support/ModelSupport.h"
#include "tests/support/VekSimProcess.h"

#include "package/channels/ExportControlChannel.h"
#include "plugins/device/link/VekClock.h"
#include "plugins/device/model/Controller.h"
#include "plugins/device/model/DeviceSettings.h"
#include "plugins/device/model/SampleList.h"
#include "plugins/device/model/VekConvert.h"
#include "package/modules/Communication.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <utility>

namespace {

// The system's clock, moved forward by the test where a wait would be long
// (DS13, DS15); sleeps are real, so the simulator keeps its own pace.
class OffsetClock final : public IVekClock
{
public:
    // Adds the offset to the system time, so raising offset makes the controller see that many
    // milliseconds pass at once while no real time goes by; the quint32 sum wraps as unsigned
    // arithmetic does.
    quint32 Now() override { return SystemClock().Now() + offset; }
    void Sleep(quint32 ms) override
    {
        SystemClock().Sleep(ms);
        // The real sleep comes first so the simulator keeps its own pace; std::exchange then moves
        // the pending jump into the offset and zeroes it, so only the first sleep after a test
        // sets jumpAtSleep makes the wait look long and later sleeps add nothing.
        offset += std::exchange(jumpAtSleep, 0);
    }
    // Raised by the tests to pass DS13 or DS15 without waiting; nothing resets it, so each jump
    // adds to the earlier ones.
    quint32 offset = 0;
    quint32 jumpAtSleep = 0;  // added to the offset by the next sleep: a wait inside an exchange made long
};

// One real-time frame as Poll keeps it, taken from the controller's realtime record.
struct Sample
{
    qint32 time;  // ms of the controller
    double force; // N
    quint8 status;
};

class ControllerOnSim : public ::testing::Test
{
protected:
    TUnitTables units;
    OffsetClock clock;
    TCommunication link{QStringLiteral(OSTRANA_PROGRAM_DIR)};
    TDeviceStub device;
    TSampleList list{&device};
    TExportControlChannel ecc0, ecc1;
    std::unique_ptr<VekSimProcess> sim;
    // Members are destroyed in reverse order, so controller goes before sim, link and clock, which
    // it was given.
    std::unique_ptr<TController> controller;
    // Filled with every frame as hex by the recorder that Start adds; LastLoadStep searches it.
    QStringList frames;

    // Starts vek-sim, connects as the device does and starts the upload.
    bool Start(QStringList options = {})
    {
        // One parse of the default definition feeds both the sample list and the device settings,
        // so the channels and the link settings come from the same document.
        pugi::xml_document document;
        ParseXml(document, DefaultDefinitionSource());
        if (!list.LoadFrom(document.document_element().child("SAMPLELIST")))
            return false;
        // RunStep resolves the export channels in a step through this map, so only ecc0 and ecc1
        // count as channels of this device.
        device.Channels = {{&ecc0, list.Channel(0)}, {&ecc1, list.Channel(1)}};
        TDeviceSettings settings;
        settings.LoadFrom(document.document_element().child("DEVICESETTINGS"));

        // Port 0 lets the system pick a free UDP port; UdpPort reports it and is 0 when the
        // simulator did not start listening.
        sim = std::make_unique<VekSimProcess>(QStringLiteral(VEK_SIM_PATH),
                                              options << QStringLiteral("--udp") << QStringLiteral("127.0.0.1:0"));
        controller = std::make_unique<TController>(device, &link, QStringLiteral(OSTRANA_PROGRAM_DIR), &clock);
        device.ControllerObject = controller.get();
        controller->GetMonitorList().Add(std::make_unique<TFrameRecorder>(&frames));
        controller->Adapter().SetTiming(settings.GetTiming());
        // The && chain stops at the first failure: no connect without a port, and no upload start
        // unless the commands were cleared. ContinuousUpload(false) starts the frames, true stops
        // them (see AControllerWhoseUploadIsOffIsNotLost).
        return sim->UdpPort() != 0
            && controller->Connect(settings.GetLink(), sim->UdpPort(), settings.GetSettings())
            && controller->Adapter().ClearCommands() && controller->Adapter().ContinuousUpload(false);
    }
    // Ticks as the device does every 10 ms, for up to ms or until done; the new frames.
    std::vector<Sample> Poll(int ms, const std::function<bool(const std::vector<Sample>&)>& done = nullptr)
    {
        std::vector<Sample> samples;
        // waited counts 10 per tick whatever the poll took, so Poll(1500) makes at most 150 ticks
        // and takes at least 1.5 s of real time.
        for (int waited = 0; waited < ms; waited += 10) {
            controller->PollController(nullptr);
            const TRealtimeRecord r = controller->GetRealtimeRecord();
            // A record whose time did not change holds no new frame and is skipped, so done is
            // only asked after a push and always sees at least one sample.
            if (samples.empty() || samples.back().time != r.Time) {
                samples.push_back({r.Time, Force(0, r.Code0), r.Status});
                if (done && done(samples))
                    break;
            }
            // SystemClock, not the offset clock, so these sleeps never use up a pending
            // jumpAtSleep meant for an exchange.
            SystemClock().Sleep(10);
        }
        return samples;
    }
    double Force(int channel, qint32 code) const
    {
        const TSampleParam* p = list.Channel(channel);
        // Subtracts the value at code 0, so the force is relative to the table's zero: if code 0
        // reads 5 N and the code reads 1005 N, the result is 1000 N.
        return p->CodeToValue(code) - p->CodeToValue(0);
    }
    TStepValue Step(IExportControlChannel* speedChannel, double speed, IExportControlChannel* targetChannel = nullptr,
                    double target = 0)
    {
        TStepValue step;
        step.SpeedChannel = speedChannel;
        step.Speed = speed;
        step.TargetChannel = targetChannel;
        step.Target = target;
        // The largest hold RunStep accepts; it goes out as FF FF, as the LastLoadStep expectations
        // show.
        step.Hold = 65535;
        return step;
    }
    // The last LoadStep frame's payload as hex.
    QString LastLoadStep() const
    {
        // Newest first, so a later step's frame wins. The prefix is 6 bytes of 3 characters each,
        // 18 characters; the 11 bytes after it take 11 x 3 - 1 = 32 characters, leaving out the
        // trailing space. No matching frame gives an empty string.
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (it->startsWith(QLatin1String("FE 03 0B 00 00 00 ")))
                return it->mid(18, 32);
        return {};
    }
    static bool Holding(const std::vector<Sample>& s) { return s.back().status == 2; }
    void ExpectControllerHolds(TSampleParam& channel);
};

// The code a send should make of a value: the text from the group, parsed by Vek::StrToFloat,
// times factor, rounded by Vek::RoundCode, which gets the key for its error.
qint64 Scaled(TSampleParam& channel, const char* group, const char* key, double factor)
{
    const QString text = channel.GetChildByKey(QString::fromLatin1(group))->GetChildValue(QString::fromLatin1(key));
    return Vek::RoundCode(Vek::StrToFloat(text) * factor, QString::fromLatin1(key));
}

// Every parameter read back by query equals the channel's value in the definition.
void ControllerOnSim::ExpectControllerHolds(TSampleParam& channel)
{
    TVekAdapter& a = controller->Adapter();
    // The channel's data index is the controller channel number every query below is sent with.
    const int ch = channel.GetDataIndex();
    const double k = channel.UnitFactor();
    qint64 v = 0, w = 0;
    ASSERT_TRUE(a.GetMaxValue(ch, v));
    EXPECT_EQ(v, Scaled(channel, "MASTER", "MASTER00", k));
    ASSERT_TRUE(a.GetEntryValue(ch, v));
    EXPECT_EQ(v, Scaled(channel, "MASTER", "MASTER01", k));
    // Member-function pointers paired with their keys let one loop query all seven CTRL fields;
    // these compare unscaled (factor 1), unlike MASTER and the PID sections, which use UnitFactor.
    const std::pair<bool (TVekAdapter::*)(int, qint64&), const char*> valves[] = {
        {&TVekAdapter::GetMaxValve, "CTRL00"},  {&TVekAdapter::GetStepMinValve, "CTRL01"},
        {&TVekAdapter::GetStepMaxValve, "CTRL02"}, {&TVekAdapter::GetOpenValve, "CTRL03"},
        {&TVekAdapter::GetBackValve, "CTRL04"}, {&TVekAdapter::GetPosiValve, "CTRL05"},
        {&TVekAdapter::GetProtectK, "CTRL06"}};
    for (const auto& [read, key] : valves) {
        // An ASSERT in a void function returns from it, so a failed query skips the remaining
        // checks of this channel.
        ASSERT_TRUE((a.*read)(ch, v)) << key;
        EXPECT_EQ(v, Scaled(channel, "CTRL", key, 1)) << key;
    }
    ASSERT_TRUE(a.GetPIDSection(ch, v, w));
    EXPECT_EQ(v, Scaled(channel, "PID", "PID00", k));
    EXPECT_EQ(w, Scaled(channel, "PID", "PID01", k));
    Vek::TPidTable pid{};
    ASSERT_TRUE(a.GetPID(ch, pid));
    for (int i = 0; i < Vek::kPidNumbers; ++i) {
        // Two digits with zero padding, so a key number of 7 gives "PID07".
        const QByteArray key = QStringLiteral("PID%1").arg(Vek::PidKeyNumber(i), 2, 10, QLatin1Char('0')).toLatin1();
        EXPECT_EQ(pid[size_t(i)], Scaled(channel, "PID", key.constData(), 1)) << key.constData();
    }
    Vek::TCaliTable cali{};
    ASSERT_TRUE(a.GetCALI(ch, cali));
    const TCaliPoints points = channel.ReadCaliPoints();
    for (int i = 0; i < Vek::kCaliPoints; ++i) {
        // Slots past the points the channel reads back must hold 0 for both code and value; values
        // are compared after conversion to qint64.
        EXPECT_EQ(cali[size_t(i)].Code, i < points.Count ? points.Codes[size_t(i)] : 0) << "point " << i;
        EXPECT_EQ(cali[size_t(i)].Value, i < points.Count ? qint64(points.Values[size_t(i)]) : 0) << "point " << i;
    }
}

}  // namespace

TEST_F(ControllerOnSim, AnUnloadingSpeedIsSentWithoutSignAndTheForceFollowsAtThatRate)
{
    ASSERT_TRUE(Start()) << controller->LastError().toStdString();
    ASSERT_TRUE(controller->RunStep(Step(&ecc0, -5.0, &ecc0, 1000))) << controller->LastError().toStdString();
    // The minus sign of -5.0 is dropped; the speed code is 5.
    EXPECT_EQ(LastLoadStep(), "00 00 00 00 05 00 00 03 E8 FF FF") << "speed code 5, target 1000 N";
    const std::vector<Sample> samples = Poll(1500);
    // Only frames with status 1 are kept, so the time before loading starts and any hold at the
    // target do not dilute the rate.
    std::vector<Sample> rising;
    for (const Sample& s : samples)
        if (s.status == 1)
            rising.push_back(s);
    ASSERT_GE(rising.size(), 10u);
    const double seconds = (rising.back().time - rising.front().time) * 0.001;  // DS00 = 1: ms
    ASSERT_GT(seconds, 0.8);
    // Force change over controller time, e.g. 5 N in 1 s gives 5 N/s; the tolerance is 0.5 N/s.
    EXPECT_NEAR((rising.back().force - rising.front().force) / seconds, 5.0, 0.5) << "N/s";
    EXPECT_TRUE(controller->Stop());
}

TEST_F(ControllerOnSim, AStepWithoutTargetLoadsToTheChannelsMaximumForce)
{
    ASSERT_TRUE(Start());
    // 250 kN/s opens the valve to 25000, below the maximum valve of 30000.
    ASSERT_TRUE(controller->RunStep(Step(&ecc0, 250000)));
    EXPECT_EQ(LastLoadStep(), "00 00 03 D0 90 00 04 93 E0 FF FF") << "target 300 kN x 1000";
    // Holding ends the poll at the first frame with status 2, so samples.back() is that frame
    // unless 3 s ran out first.
    const std::vector<Sample> samples = Poll(3000, Holding);
    ASSERT_EQ(samples.back().status, 2);
    EXPECT_NEAR(samples.back().force, 300000, 1) << "held at MASTER00 of the 300 kN channel";
    EXPECT_EQ(controller->Status(), 0);
    EXPECT_EQ(controller->GetDeviceState(), dsKeep);

    ASSERT_TRUE(controller->RunStep(Step(&ecc1, 250000)));
    EXPECT_EQ(LastLoadStep(), "01 00 03 D0 90 00 2D C6 C0 FF FF") << "channel 1, target 3000 kN x 1000";
    Poll(300);
    // Channel 1's force comes from Code1; Force still subtracts that channel's value at code 0.
    EXPECT_GT(Force(1, controller->GetRealtimeRecord().Code1), 300000) << "the 3000 kN channel goes on loading";
    EXPECT_EQ(controller->Status(), 0);
    EXPECT_TRUE(controller->Stop());
}

TEST_F(ControllerOnSim, ProtectionLimitsWithAndWithoutTheSecondLimit)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(controller->SetProtect(0, TProtectValue{true, 2000, true, 100, 0}));
    ASSERT_TRUE(controller->RunStep(Step(&ecc0, 200, &ecc0, 1000)));
    // The lambda ignores the samples and stops at the first nonzero status.
    Poll(1000, [this](const auto&) { return controller->Status() != 0; });
    EXPECT_EQ(controller->Status(), 2) << "speed protection: 200 N/s above 100 N/s";

    // The later checks expect status 0, so the error bits set by the speed protection are cleared
    // before the next setting.
    ASSERT_TRUE(controller->Adapter().ClearErrorBits());
    ASSERT_TRUE(controller->SetProtect(0, TProtectValue{true, 2000, false, 100, 0}));
    ASSERT_TRUE(controller->RunStep(Step(&ecc0, 5000, &ecc0, 1000)));
    const std::vector<Sample> held = Poll(2000, Holding);
    EXPECT_EQ(held.back().status, 2) << "no speed limit without Enabled1";
    EXPECT_EQ(controller->Status(), 0);
    EXPECT_NEAR(held.back().force, 1000, 0.2);

    ASSERT_TRUE(controller->RunStep(Step(&ecc0, 5000, &ecc0, 3000)));
    Poll(2000, [this](const auto&) { return controller->Status() != 0; });
    EXPECT_EQ(controller->Status(), 3) << "the force limit of 2000 N stays";
    // 2200 leaves 200 N above the 2000 N limit for the force reached before the stop.
    EXPECT_LT(Force(0, controller->GetRealtimeRecord().Code0), 2200);
}

TEST_F(ControllerOnSim, FreshControllerAgreesWithTheDefinitionAndGroupSendsReadBack)
{
    ASSERT_TRUE(Start());
    ExpectControllerHolds(*list.Channel(0));
    ExpectControllerHolds(*list.Channel(1));

    TSampleParam& channel = *list.Channel(0);
    auto set = [&](const char* group, const char* key, const char* value) {
        channel.GetChildByKey(QString::fromLatin1(group))->GetChildByKey(QString::fromLatin1(key))->SetValue(
            QString::fromLatin1(value));
    };
    set("MASTER", "MASTER00", "250");
    set("MASTER", "MASTER01", "0.5");
    set("CTRL", "CTRL02", "4000");
    set("CTRL", "CTRL06", "20");
    set("CALI", "CALI00", "50");
    set("CALI", "CALI03", "");  // three points left
    set("PID", "PID01", "180");
    set("PID", "PID07", "77");
    controller->SendCTRL(channel);
    controller->SendMASTER(channel);
    controller->SendCALI(channel);
    controller->SendPID(channel);
    ExpectControllerHolds(channel);
    // Channel 1 is queried again: the sends to channel 0 must leave its values as they were.
    ExpectControllerHolds(*list.Channel(1));
}

TEST_F(ControllerOnSim, StatusIs254WhileTheControllerHoldsBackThePairAnd255AfterDS15)
{
    ASSERT_TRUE(Start({QStringLiteral("--hold-pair")}));
    Poll(200);
    EXPECT_EQ(controller->Status(), 0) << "within DS13 of the last acknowledged command";
    // Moves the clock past DS13 at once, so the pair the simulator holds back is compared.
    clock.offset += 1000;  // DS13
    Poll(100);
    EXPECT_EQ(controller->Status(), kStatusCommandMismatch);
    EXPECT_EQ(controller->LostSeconds(), 0) << "frames still arrive";

    // The controller falls silent while its upload is on.
    ASSERT_EQ(::kill(pid_t(sim->ProcessId()), SIGSTOP), 0);
    Poll(200);  // takes the frames still under way
    clock.offset += 8000;
    controller->PollController(nullptr);
    // At least 8, as the real time since the last frame adds to the 8000 ms jump.
    EXPECT_GE(controller->LostSeconds(), 8);  // and the real time since the last frame
    EXPECT_EQ(controller->Status(), kStatusCommandMismatch) << "below DS15 without frames";
    clock.offset += 2000;
    controller->PollController(nullptr);
    EXPECT_GE(controller->LostSeconds(), 10);
    EXPECT_EQ(controller->Status(), kStatusContactLost);
    ASSERT_EQ(::kill(pid_t(sim->ProcessId()), SIGCONT), 0);
}

TEST_F(ControllerOnSim, AControllerThatReflectsThePairNeverGives254)
{
    ASSERT_TRUE(Start());
    Poll(200);
    clock.offset += 1000;
    Poll(200);
    EXPECT_EQ(controller->Status(), 0);
}

TEST_F(ControllerOnSim, ALongExchangeOfOurOwnIsNoLostContact)
{
    // Real-time frames every 300 ms; the echo 50 ms late, so the exchange waits.
    ASSERT_TRUE(Start({QStringLiteral("--rate-ms"), QStringLiteral("300"), QStringLiteral("--delay-ms"),
                       QStringLiteral("50")}));
    TVekTiming timing = controller->Adapter().Timing();
    timing.DS10 = timing.DS11 = 10000;  // the echo wait outlasts the stretched exchange
    timing.DS15 = 3000;
    controller->Adapter().SetTiming(timing);
    ASSERT_TRUE(controller->Adapter().ContinuousUpload(false));
    const auto frameCame = [this](const std::vector<Sample>& s) { return s.size() >= 2 && s.back().time > 0; };
    Poll(1500, frameCame);
    ASSERT_EQ(controller->Status(), 0);

    // The next sleep of the clock, the one inside the step's wait for its late echo, jumps 2600
    // ms; lost contact must not be counted from that wait, since the echo ends it.
    clock.jumpAtSleep = 2600;  // the step's exchange holds the link 2.6 s
    ASSERT_TRUE(controller->RunStep(Step(&ecc0, 5, &ecc0, 1000))) << controller->LastError().toStdString();
    controller->PollController(nullptr);
    EXPECT_EQ(controller->LostSeconds(), 0) << "the echo came just now";
    EXPECT_EQ(controller->Status(), 0);

    // Silence that is the controller's own still ends as 255.
    ASSERT_EQ(::kill(pid_t(sim->ProcessId()), SIGSTOP), 0);
    Poll(400);
    // Added to the 400 ms of real silence, the 3000 ms jump reaches the DS15 of 3000 set above.
    clock.offset += 3000;
    controller->PollController(nullptr);
    EXPECT_GE(controller->LostSeconds(), 3);
    EXPECT_EQ(controller->Status(), kStatusContactLost);
    ASSERT_EQ(::kill(pid_t(sim->ProcessId()), SIGCONT), 0);
    EXPECT_TRUE(controller->Stop());
}

TEST_F(ControllerOnSim, AControllerWhoseUploadIsOffIsNotLost)
{
    ASSERT_TRUE(Start());
    // Passing true switches the upload off, so no frames are due afterwards.
    ASSERT_TRUE(controller->Adapter().ContinuousUpload(true));
    Poll(200);
    // 12 s without frames, yet with the upload off it must read as neither lost contact nor a
    // mismatch.
    clock.offset += 12000;
    controller->PollController(nullptr);
    EXPECT_EQ(controller->LostSeconds(), 0) << "no frame is due while the upload is off";
    EXPECT_EQ(controller->Status(), 0) << "neither lost contact nor an unacknowledged pair";
}

// A controller that sends every 5 ms fills the socket within about a second
// when nothing reads it; the settling wait after a stop lasts three. The
// frames it holds back then would be lost, a gap that ends the block start
// as a lost link.
TEST_F(ControllerOnSim, TheWaitAfterAStopKeepsUpWithAFastController)
{
    // The simulator sends a frame every 5 ms.
    ASSERT_TRUE(Start({QStringLiteral("--rate-ms"), QStringLiteral("5")}));
    Poll(100);
    ASSERT_EQ(controller->Status(), 0);
    ASSERT_TRUE(controller->Stop());
    // The count before the wait; WaitAfterStop must read the socket while it waits, or frames are
    // dropped and the count grows.
    const quint64 gaps = controller->Adapter().GapCount();
    ASSERT_TRUE(controller->WaitAfterStop());
    // The frames sent just after the wait show a hole left by dropped ones.
    for (int poll = 0; poll < 10; ++poll) {
        controller->PollController(nullptr);
        EXPECT_EQ(controller->Status(), 0) << "poll " << poll;
        SystemClock().Sleep(10);
    }
    EXPECT_EQ(controller->Adapter().GapCount(), gaps) << "no frame was lost while waiting";
}
