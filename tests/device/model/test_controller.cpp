// The controller object over a scripted link on a test clock: load steps,
// protections, the poll with its status codes, the wait after a stop and
// the parameter group sends.
#include "tests/support/FakeLink.h"
#include "tests/support/Raised.h"
#include "tests/support/ModelSupport.h"

#include "package/channels/ExportControlChannel.h"
#include "package/files/SysFunction.h"
#include "plugins/device/model/Controller.h"
#include "plugins/device/model/SampleList.h"
#include "plugins/device/model/StepRule.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>


namespace {

void PutWord(Bytes& out, qint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(quint8(quint32(value) >> shift));
}

// A real-time frame with these fields.
Bytes Realtime(quint8 error, quint8 seq, quint8 check, quint8 status = 0, qint32 valve = 0, qint32 code0 = 0)
{
    Bytes payload{error, seq, check};
    PutWord(payload, valve);
    PutWord(payload, code0);
    PutWord(payload, 0);
    payload.push_back(status);
    PutWord(payload, 1234);
    return ControllerFrame(0x000C, payload);
}

class ControllerTest : public ::testing::Test
{
protected:
    TUnitTables units;
    TTestClock clock;
    TFakeCommunication link{clock};
    TDeviceStub device;
    TRecordingWaitForm wait;
    TSampleList list{&device};
    TExportControlChannel ecc0, ecc1, foreign;
    std::unique_ptr<TController> controller;

    void SetUp() override
    {
        ASSERT_TRUE(LoadSampleList(list, DefaultDefinitionSource())) << list.LastError().toStdString();
        device.Channels[&ecc0] = list.Channel(0);
        device.Channels[&ecc1] = list.Channel(1);
        device.Wait = &wait;
        controller = std::make_unique<TController>(device, &link, QStringLiteral("/program/"), &clock);
        device.ControllerObject = controller.get();
        link.AutoEcho();
        ASSERT_TRUE(controller->Connect(QStringLiteral("UDP"), 5000, QStringLiteral("127.0.0.1;127.0.0.1")));
    }

    TSampleParam& Channel(int i) { return *list.Channel(i); }
    // Command code of every write, keep-alives left out.
    std::vector<quint16> Commands() const
    {
        std::vector<quint16> codes;
        for (const Bytes& w : link.Writes)
            if (quint16 code = quint16((w[3] << 8) | w[4]); code != 0x000D)
                codes.push_back(code);
        return codes;
    }
    // The payload of the write, as hex.
    static std::string Payload(const Bytes& w) { return ToHex(Bytes(w.begin() + 6, w.begin() + 6 + w[2])); }
    // Echo every command but those of one code.
    void EchoAllBut(quint16 silent)
    {
        link.OnWrite = [this, silent](const Bytes& frame) {
            const quint16 code = quint16((frame[3] << 8) | frame[4]);
            if (code != 0x000D && code != silent)
                link.Deliver(EchoOf(frame), clock.Now());
        };
    }
    void SetValue(int channel, const char* group, const char* key, const QString& value)
    {
        Channel(channel).GetChildByKey(QString::fromLatin1(group))->GetChildByKey(QString::fromLatin1(key))->SetValue(value);
    }
};

}  // namespace

TEST_F(ControllerTest, AHoldIsSentAsItIsOrRefusedNeverCut)
{
    const struct
    {
        int hold;
        const char* holdBytes;  // nullptr: refused, nothing sent
    } cases[] = {{0, "00 00"}, {90, "00 5A"}, {65535, "FF FF"}, {-1, nullptr}, {65536, nullptr}, {70000, nullptr}};
    for (const auto& c : cases) {
        link.Writes.clear();
        TStepValue step;
        step.SpeedChannel = &ecc0;
        step.Speed = 5000;
        step.TargetChannel = &ecc0;
        step.Target = 1000;
        step.Hold = c.hold;
        const bool sent = controller->RunStep(step);
        if (!c.holdBytes) {
            EXPECT_FALSE(sent) << c.hold;
            EXPECT_TRUE(link.Writes.empty()) << c.hold;
            EXPECT_TRUE(controller->LastError().contains(QString::number(c.hold))) << controller->LastError().toStdString();
            continue;
        }
        ASSERT_TRUE(sent) << c.hold;
        ASSERT_EQ(link.Writes.size(), 1u);
        EXPECT_EQ(Payload(link.Writes[0]), std::string("00 00 00 13 88 00 00 03 E8 ") + c.holdBytes);
    }
}

TEST_F(ControllerTest, StepCodesComeFromTheStepAndTheSpeedChannel)
{
    const struct
    {
        const char* what;
        IExportControlChannel* speedChannel;
        double speed;
        IExportControlChannel* targetChannel;
        double target;
        const char* payload;  // nullptr: refused
    } cases[] = {
        {"unloading speed loses its sign", &ecc0, -5.0, &ecc0, 1000, "00 00 00 00 05 00 00 03 E8 FF FF"},
        {"halves round to even", &ecc0, 2.5, &ecc0, 3.5, "00 00 00 00 02 00 00 00 04 FF FF"},
        {"no target: MASTER00 x k of 300 kN", &ecc0, 100, nullptr, 0, "00 00 00 00 64 00 04 93 E0 FF FF"},
        {"no target on the 3000 kN channel", &ecc1, 100, nullptr, 0, "01 00 00 00 64 00 2D C6 C0 FF FF"},
        {"target channel of another device", &ecc0, 100, &foreign, 5, nullptr},
        {"speed channel of another device", &foreign, 100, &ecc0, 5, nullptr},
        {"no speed channel", nullptr, 100, &ecc0, 5, nullptr},
        {"speed that no code holds", &ecc0, NAN, &ecc0, 5, nullptr},
    };
    for (const auto& c : cases) {
        link.Writes.clear();
        TStepValue step;
        step.Kind = 7;
        step.SpeedChannel = c.speedChannel;
        step.Speed = c.speed;
        step.TargetChannel = c.targetChannel;
        step.Target = c.target;
        step.Hold = 65535;
        const bool sent = controller->RunStep(step);
        EXPECT_EQ(sent, c.payload != nullptr) << c.what;
        if (c.payload) {
            ASSERT_EQ(link.Writes.size(), 1u) << c.what;
            EXPECT_EQ(Payload(link.Writes[0]), c.payload) << c.what;
        } else {
            EXPECT_TRUE(link.Writes.empty()) << c.what;
            EXPECT_FALSE(controller->LastError().isEmpty()) << c.what;
        }
    }
    EXPECT_EQ(controller->GetStepKind(), 7);

    device.Connected = false;
    link.Writes.clear();
    TStepValue step;
    step.SpeedChannel = &ecc0;
    EXPECT_FALSE(controller->RunStep(step));
    EXPECT_FALSE(controller->Stop());
    EXPECT_FALSE(controller->Up(0));
    EXPECT_TRUE(link.Writes.empty()) << "nothing is sent while the device is not connected";
}

TEST_F(ControllerTest, ProtectionSendsTwoOrThreeLimits)
{
    TProtectValue both{true, 1000.4, true, 100.5, 0};
    ASSERT_TRUE(controller->SetProtect(1, both));
    EXPECT_EQ(Commands(), (std::vector<quint16>{0x0113, 0x010C, 0x010D, 0x010E}));
    EXPECT_EQ(Payload(link.Writes[0]), "01");
    EXPECT_EQ(Payload(link.Writes[1]), "01 01 00 00 03 E8");
    EXPECT_EQ(Payload(link.Writes[2]), "01 01 00 00 00 64") << "100.5 rounds to even";
    EXPECT_EQ(Payload(link.Writes[3]), "01 01 00 00 00 00");

    link.Writes.clear();
    TProtectValue first{false, 1000, false, 100, 7};
    ASSERT_TRUE(controller->SetProtect(0, first));
    EXPECT_EQ(Commands(), (std::vector<quint16>{0x0113, 0x010C, 0x010D}));
    EXPECT_EQ(Payload(link.Writes[1]), "00 01 00 00 00 00") << "disabled limit sent as 0";
    EXPECT_EQ(Payload(link.Writes[2]), "00 01 00 00 00 00");

    link.Writes.clear();
    EXPECT_FALSE(controller->SetProtect(0, TProtectValue{true, 1e12, false, 0, 0}));
    EXPECT_FALSE(controller->SetProtect(0, TProtectValue{false, 0, true, NAN, 0}));
    EXPECT_TRUE(link.Writes.empty()) << "a value no field holds sends nothing";

    EchoAllBut(0x010D);
    EXPECT_FALSE(controller->SetProtect(0, both));
    EXPECT_EQ(Commands(), (std::vector<quint16>{0x0113, 0x010C, 0x010D, 0x010D})) << "stops at the failure";
}

TEST_F(ControllerTest, PollGivesTheFramesErrorOrTheCommandMismatch)
{
    ASSERT_TRUE(controller->Adapter().ContinuousUpload(false));  // frames are due from now
    QStringList frames;
    auto monitor = std::make_unique<TFrameRecorder>(&frames);
    TFrameRecorder* recorder = monitor.get();
    controller->GetMonitorList().Add(std::move(monitor));

    ASSERT_TRUE(controller->Stop());  // acknowledged: the pair becomes (1, X)
    EXPECT_EQ(frames.last(), "FE 03 00 00 05 00 F8") << "monitors see every frame";
    const quint8 seq = controller->Adapter().SendSeq();
    const quint8 check = controller->Adapter().SendCheck();

    link.Deliver(Realtime(0, 0, 0, 1));  // the controller has not reflected the Stop yet
    controller->PollController(nullptr);
    EXPECT_EQ(controller->Status(), 0) << "within DS13 of the acknowledgement";
    EXPECT_EQ(controller->GetDeviceState(), dsLoad);
    clock.Advance(1000);
    link.Deliver(Realtime(0, 0, 0, 2));
    controller->PollController(nullptr);
    EXPECT_EQ(controller->Status(), kStatusCommandMismatch);
    link.Deliver(Realtime(0, seq, check, 3));
    controller->PollController(nullptr);
    EXPECT_EQ(controller->Status(), 0);
    EXPECT_EQ(controller->GetDeviceState(), dsUnload);
    link.Deliver(Realtime(3, 0, 0, 7, -250));
    controller->PollController(nullptr);
    EXPECT_EQ(controller->Status(), 3) << "the controller's own error wins over a mismatch";
    EXPECT_EQ(controller->GetDeviceState(), dsNone);
    EXPECT_EQ(controller->GetValve(), -250);
    EXPECT_EQ(recorder->Refreshes, 4);
}

TEST_F(ControllerTest, PollReportsLostContactAfterDS15)
{
    ASSERT_TRUE(controller->Adapter().ContinuousUpload(false));  // frames are due from now
    link.Deliver(Realtime(0, controller->Adapter().SendSeq(), controller->Adapter().SendCheck()));
    controller->PollController(nullptr);
    ASSERT_EQ(controller->LostSeconds(), 0);
    clock.Advance(9400);
    controller->PollController(nullptr);
    EXPECT_EQ(controller->LostSeconds(), 9);
    EXPECT_EQ(controller->Status(), 0) << "9.4 s: still the frame's status";
    clock.Advance(100);
    controller->PollController(nullptr);
    EXPECT_EQ(controller->LostSeconds(), 10) << "9.5 s rounds to 10";
    EXPECT_EQ(controller->Status(), kStatusContactLost);
    ASSERT_FALSE(link.Writes.empty());
    EXPECT_EQ(link.Writes.back()[4], 0x0D) << "the poll keeps the link alive";

    TController idle(device, &link, QStringLiteral("/program/"), &clock);
    const int reads = link.Reads;
    idle.PollController(nullptr);
    EXPECT_EQ(link.Reads, reads) << "no poll while the controller is not connected";
}

// Frames that came across a gap longer than DS14 in the controller's time:
// the poll that took them reports the link lost (255), though frames come
// and DS15 has not passed; the run, stepping before the next poll, ends.
TEST_F(ControllerTest, FramesAcrossAGapReadAsALostLink)
{
    TVekTiming timing = controller->Adapter().Timing();
    timing.DS00 = 1;
    controller->Adapter().SetTiming(timing);
    ASSERT_TRUE(controller->Adapter().ContinuousUpload(false));
    clock.Advance(1000);  // past DS13: the pair is compared
    const auto frameAt = [this](qint32 time) {
        Bytes payload{0, controller->Adapter().SendSeq(), controller->Adapter().SendCheck()};
        PutWord(payload, 0);
        PutWord(payload, 1000);
        PutWord(payload, 1000);
        payload.push_back(1);
        PutWord(payload, time);
        link.Deliver(ControllerFrame(0x000C, payload));
        clock.Advance(20);
        controller->PollController(nullptr);
    };
    frameAt(100);
    frameAt(120);
    EXPECT_EQ(controller->Status(), 0);
    frameAt(5120);  // 5 s without a frame, though DS15 is 10 s
    EXPECT_EQ(controller->Status(), kStatusContactLost);
    EXPECT_EQ(controller->LostSeconds(), 0) << "frames come";
    frameAt(5140);
    EXPECT_EQ(controller->Status(), 0) << "the frames after it follow one another";
    frameAt(5640);
    EXPECT_EQ(controller->Status(), 0) << "DS14 apart is no gap";
    frameAt(6141);
    EXPECT_EQ(controller->Status(), kStatusContactLost);
}

// A stop the controller did not answer (silent meanwhile) stays due: the
// status reads 254 though the frames reflect the pair (the stop may never
// have reached the controller, whose step goes on). Once the controller is
// heard the stop is written again, once and without waiting for an echo
// (the poll runs inside the tick), at most every DS13, until the frames
// reflect the pair that stop announced.
TEST_F(ControllerTest, AStopWithoutEchoIsWrittenAgainWithoutWaitingUntilTheFramesReflectItsPair)
{
    ASSERT_TRUE(controller->Adapter().ContinuousUpload(false));
    // The pair the controller's frames reflect.
    quint8 seq = controller->Adapter().SendSeq();
    quint8 check = controller->Adapter().SendCheck();
    const auto frame = [&] {
        link.Deliver(Realtime(0, seq, check, 1));
        clock.Advance(20);
        controller->PollController(nullptr);
    };
    clock.Advance(1000);  // past DS13: the pair is compared
    frame();
    ASSERT_EQ(controller->Status(), 0);
    const auto stops = [this] {
        const std::vector<quint16> codes = Commands();
        return std::count(codes.begin(), codes.end(), quint16(0x0005));
    };

    link.OnWrite = nullptr;  // silent: no echo
    EXPECT_FALSE(controller->Stop());
    EXPECT_TRUE(controller->StopPending());
    EXPECT_EQ(stops(), 2) << "written twice, as every command";
    clock.Advance(3000);
    controller->PollController(nullptr);
    EXPECT_EQ(stops(), 2) << "not sent into the silence";

    // Heard again, the frames reflecting the pair the host holds (the stop
    // never arrived); the controller does not answer yet.
    const quint32 before = clock.Now();
    frame();
    EXPECT_EQ(clock.Now() - before, 20u) << "the poll waited for no echo";
    EXPECT_EQ(stops(), 3) << "the stop again, written once";
    EXPECT_TRUE(controller->StopPending());
    EXPECT_EQ(controller->Status(), kStatusCommandMismatch) << "a stop still due, whatever the frame says";
    frame();
    EXPECT_EQ(stops(), 3) << "within DS13 of the last try";
    clock.Advance(1000);
    frame();
    EXPECT_EQ(stops(), 4);
    EXPECT_TRUE(controller->StopPending());

    // The controller takes it: its frames reflect the trailer of that stop,
    // and the host holds that pair from then on, as after an echo.
    const Bytes& last = link.Writes.back();
    seq = last[last.size() - 2];
    check = last.back();
    frame();
    EXPECT_FALSE(controller->StopPending());
    EXPECT_EQ(controller->Adapter().SendSeq(), seq);
    EXPECT_EQ(controller->Adapter().SendCheck(), check);
    clock.Advance(1000);
    frame();
    EXPECT_EQ(controller->Status(), 0) << "confirmed: the link reads as it is";
    EXPECT_EQ(stops(), 4);

    // A step the operator sends later replaces the stop due: it is not sent into the new run.
    EXPECT_FALSE(controller->Stop());
    clock.Advance(1000);
    frame();
    EXPECT_TRUE(controller->StopPending());
    link.AutoEcho();
    TStepValue step;
    step.SpeedChannel = &ecc0;
    step.Speed = 5;
    ASSERT_TRUE(controller->RunStep(step)) << controller->LastError().toStdString();
    EXPECT_FALSE(controller->StopPending());
    const auto after = stops();
    clock.Advance(2000);
    frame();
    EXPECT_EQ(stops(), after);
}

// A stop still due while what the load cell measures lies beyond its table
// (a table off by a factor, the machine loading on past it): the controller
// is heard all the same, so the stop is written again, and it counts as
// confirmed once those frames reflect the pair it announced. Meanwhile the
// status reads 254, not 253: the stop is what matters while the machine may
// be loading on. Confirmed, the readings beyond the table read 253, and once
// they are back within it nothing.
TEST_F(ControllerTest, AStopStillDueReads254OverReadingsBeyondTheTableAndIsWrittenAgain)
{
    TVekTiming timing = controller->Adapter().Timing();
    timing.DS00 = 1;
    controller->Adapter().SetTiming(timing);
    controller->Adapter().SetCodeLimit(0, 10000);
    ASSERT_TRUE(controller->Adapter().ContinuousUpload(false));
    quint8 seq = controller->Adapter().SendSeq();
    quint8 check = controller->Adapter().SendCheck();
    qint32 time = 100;
    const auto frame = [&](qint32 code0, quint8 error = 0) {
        Bytes payload{error, seq, check};
        PutWord(payload, 0);
        PutWord(payload, code0);
        PutWord(payload, 0);
        payload.push_back(1);
        PutWord(payload, time);
        time += 20;
        link.Deliver(ControllerFrame(0x000C, payload));
        clock.Advance(20);
        controller->PollController(nullptr);
    };
    const auto stops = [this] {
        const std::vector<quint16> codes = Commands();
        return std::count(codes.begin(), codes.end(), quint16(0x0005));
    };
    // The controller takes the last stop written: its frames reflect that stop's trailer.
    const auto takeTheStop = [&] {
        const auto last = std::find_if(link.Writes.rbegin(), link.Writes.rend(),
                                       [](const Bytes& w) { return ((w[3] << 8) | w[4]) == 0x0005; });
        ASSERT_NE(last, link.Writes.rend());
        seq = (*last)[last->size() - 2];
        check = last->back();
    };
    clock.Advance(1000);  // past DS13: the pair is compared
    frame(5000);
    frame(5000);
    ASSERT_EQ(controller->Status(), 0);

    link.OnWrite = nullptr;  // the stop's echo does not come
    EXPECT_FALSE(controller->Stop());
    ASSERT_TRUE(controller->StopPending());
    const auto written = stops();
    for (int i = 0; i < 60; ++i)  // 1.2 s of frames beyond the table
        frame(50000);
    ASSERT_NE(controller->Adapter().BeyondChannels(), 0);
    EXPECT_EQ(controller->Status(), kStatusCommandMismatch) << "the stop still due comes first";
    ASSERT_GT(stops(), written) << "the controller is heard: the stop is written again";

    takeTheStop();
    frame(50000);
    frame(50000);
    EXPECT_FALSE(controller->StopPending());
    EXPECT_EQ(controller->Status(), kStatusBeyondTable) << "confirmed, the readings beyond the table are told";
    // The machine unloaded: readings within the table again.
    for (int i = 0; i < 50; ++i)
        frame(5000);
    EXPECT_EQ(controller->Adapter().BeyondChannels(), 0);
    EXPECT_EQ(controller->Status(), 0) << "253 clears by itself";

    // A protection the controller reports (3, its maximum force) does not
    // hide a stop still due either; confirmed, the protection reads as it is.
    EXPECT_FALSE(controller->Stop());
    for (int i = 0; i < 60; ++i)
        frame(5000, 3);
    EXPECT_TRUE(controller->StopPending());
    EXPECT_EQ(controller->Status(), kStatusCommandMismatch);
    takeTheStop();
    frame(5000, 3);
    frame(5000, 3);
    EXPECT_FALSE(controller->StopPending());
    EXPECT_EQ(controller->Status(), 3);
}

// The upload switched back on after a parameter send got no echo: the
// controller may have gone with it, so its silence is a lost link from then
// on, as when the upload is on, never an upload that is off.
TEST_F(ControllerTest, AStartOfTheUploadWithoutEchoLeavesTheSilenceALostLink)
{
    ASSERT_TRUE(controller->Adapter().ContinuousUpload(true));  // a parameter send begins
    link.OnWrite = nullptr;  // the controller is gone: no echo
    EXPECT_FALSE(controller->Adapter().ContinuousUpload(false));
    EXPECT_TRUE(controller->Adapter().UploadOn());
    clock.Advance(10000);
    controller->PollController(nullptr);
    EXPECT_EQ(controller->Status(), kStatusContactLost);
}

TEST_F(ControllerTest, WaitAfterStopEnds3000msAfterTheStop)
{
    ASSERT_TRUE(controller->Stop());
    const quint32 stopped = clock.Now();
    clock.Advance(1000);
    link.Writes.clear();
    ASSERT_TRUE(controller->WaitAfterStop());
    EXPECT_EQ(clock.Now(), stopped + 3000);
    ASSERT_EQ(wait.Calls.size(), 12);
    EXPECT_EQ(wait.Calls.first(), "show 系统复位中... 10");
    EXPECT_EQ(wait.Calls[1], "step 42 系统复位中...");
    EXPECT_EQ(wait.Calls.last(), "close");
    EXPECT_GE(link.Writes.size(), 3u) << "keep-alives every DS14 ms meanwhile";
    for (const Bytes& w : link.Writes)
        EXPECT_EQ(w[4], 0x0D);

    wait.Calls.clear();
    clock.Advance(3001);
    const quint32 now = clock.Now();
    ASSERT_TRUE(controller->WaitAfterStop());
    EXPECT_EQ(clock.Now(), now) << "a stop older than 3000 ms does not wait";
    EXPECT_TRUE(wait.Calls.isEmpty());

    TController fresh(device, &link, QStringLiteral("/program/"), &clock);
    const quint32 made = clock.Now();
    device.Wait = nullptr;
    ASSERT_TRUE(fresh.WaitAfterStop());
    EXPECT_EQ(clock.Now(), made + 3000) << "a new controller waits from its creation, without a window too";
}

TEST_F(ControllerTest, GroupSendsConvertAndSendEveryValue)
{
    Channel(1).SendParams(false, 9);
    EXPECT_EQ(Commands(), (std::vector<quint16>{0x0105, 0x0112, 0x0111, 0x0108, 0x0109, 0x0114, 0x0110, 0x0102, 0x0107,
                                                0x0100, 0x010A, 0x0101}));
    const Bytes& maxValue = link.Writes[7];
    EXPECT_EQ(Payload(maxValue), "01 03 00 2D C6 C0") << "3000 kN x 1000";
    EXPECT_EQ(Payload(link.Writes[0]), "01 03 00 00 75 30") << "CTRL00 30000";
    EXPECT_EQ(Payload(link.Writes[10]), "01 03 00 0F 42 40 00 1E 84 80") << "PID sections x k";
    EXPECT_EQ(Payload(link.Writes[9]).substr(0, 30), "01 03 00 09 27 C0 00 09 27 C0 ") << "first point: code, value";
    EXPECT_EQ(Payload(link.Writes[11]).substr(0, 18), "01 03 00 64 00 14 ") << "PID02, PID03";
    EXPECT_EQ(wait.Calls.size(), 12) << "the wait window advances after each write";
    EXPECT_EQ(wait.Calls.first(), "step 9 SetMaxValve");
}

TEST_F(ControllerTest, AMissingOrMalformedValueSendsNothing)
{
    Channel(0).GetChildByKey("CTRL")->Delete(Channel(0).GetChildByKey("CTRL")->IndexOf("CTRL03"));
    EXPECT_EQ(RaisedText([&] { controller->SendCTRL(Channel(0)); }), "找不到参数:CTRL03");
    Channel(1).GetChildByKey("PID")->Delete(Channel(1).GetChildByKey("PID")->IndexOf("PID05"));
    EXPECT_EQ(RaisedText([&] { controller->SendAll(Channel(1)); }), "找不到参数:PID05")
        << "all four groups are read before the first write";
    SetValue(1, "PID", "PID00", QStringLiteral("1O0"));
    EXPECT_EQ(RaisedText([&] { controller->SendPID(Channel(1)); }), "'1O0' is not a valid floating point value");
    SetValue(0, "MASTER", "MASTER00", QStringLiteral("-300"));
    EXPECT_EQ(RaisedText([&] { controller->SendMASTER(Channel(0)); }), "MASTER00: -300000 不能为负数")
        << "an unsigned field would take it as 4294667296";
    SetValue(1, "CTRL", "CTRL04", QStringLiteral("-1"));
    EXPECT_EQ(RaisedText([&] { controller->SendAll(Channel(1)); }), "CTRL04: -1 不能为负数");
    Channel(1).Delete(Channel(1).IndexOf("MASTER"));
    EXPECT_EQ(RaisedText([&] { controller->SendMASTER(Channel(1)); }), "找不到参数:MASTER");
    EXPECT_TRUE(link.Writes.empty());
}

TEST_F(ControllerTest, AFailedWriteNamesWhatReachedTheControllerBeforeIt)
{
    EchoAllBut(0x0111);
    try {
        controller->SendCTRL(Channel(0));
        FAIL() << "nothing raised";
    } catch (const EVekSendError& e) {
        EXPECT_EQ(e.Text(), "下发出错SetStepMaxValve");
        EXPECT_EQ(e.Sent(), (QStringList{"CTRL00", "CTRL01"}));
        EXPECT_TRUE(e.Message().startsWith("下发出错SetStepMaxValve\n")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().endsWith("此前已下发到控制器: CTRL00, CTRL01")) << e.Message().toStdString();
    }
    EXPECT_EQ(Commands(), (std::vector<quint16>{0x0105, 0x0112, 0x0111, 0x0111})) << "written twice, then stopped";

    EchoAllBut(0x0101);
    try {
        Channel(0).SendParams(false);
        FAIL() << "nothing raised";
    } catch (const EVekSendError& e) {
        EXPECT_EQ(e.Text(), "下发出错SetPID");
        EXPECT_EQ(e.Sent(), (QStringList{"CTRL00", "CTRL01", "CTRL02", "CTRL03", "CTRL04", "CTRL05", "CTRL06",
                                         "MASTER00", "MASTER01", "CALI", "PID00, PID01"}));
    }

    link.AutoEcho();
    link.Writes.clear();
    SetValue(0, "CTRL", "CTRL06", QStringLiteral("300"));
    try {
        controller->SendCTRL(Channel(0));
        FAIL() << "nothing raised";
    } catch (const EVekSendError& e) {
        EXPECT_EQ(e.Text(), "下发出错SetProtectK");
        EXPECT_TRUE(e.Message().contains("0..255")) << "the link's reason: " << e.Message().toStdString();
        EXPECT_EQ(e.Sent().size(), 6);
    }
    EXPECT_EQ(Commands().size(), 6u) << "a value the field cannot hold is not written, not cut";
}

TEST_F(ControllerTest, CalibrationSendEqualsTheSoftwaresTable)
{
    TParamAttrItem* cali = Channel(0).GetChildByKey("CALI");
    cali->Delete(cali->IndexOf("CALI01"));  // a gap
    cali->GetChildByKey("CALI03")->SetValue(QString());  // ends the table
    Channel(0).SendCali(false);
    const TCaliPoints& kept = Channel(0).CaliPoints();
    ASSERT_EQ(kept.Count, 2);
    ASSERT_EQ(Commands(), (std::vector<quint16>{0x0100}));
    EXPECT_EQ(Payload(link.Writes[0]).substr(0, 56),
              "00 03 00 09 27 C0 00 00 EA 60 00 1B 77 40 00 02 BF 20 00")
        << "(600000, 60 kN) and (1800000, 180 kN) packed from the first slot, then zeros";
    EXPECT_EQ(kept.Codes[1], 1800000);
    EXPECT_EQ(kept.Values[1], 180000.0f);
}

TEST_F(ControllerTest, CalibrationValuesAreRoundedFromTheExactProduct)
{
    SetValue(0, "CALI", "CALI04", QStringLiteral("8192.011"));  // kN: 8192011 N
    Channel(0).SendCali(false);
    ASSERT_EQ(Commands(), (std::vector<quint16>{0x0100}));
    EXPECT_EQ(Payload(link.Writes[0]).substr(3 * (2 + 4 * 8), 3 * 8 - 1), "00 2D C6 C0 00 7D 00 0B")
        << "8192.011 x 1000 is 8192011, not the 8192010 of a product of two single-precision numbers";
}

TEST_F(ControllerTest, ANegativeLimitOrTargetIsRefusedNotWrapped)
{
    // The fields are unsigned: -5000 would reach the controller as 4294962296,
    // a force limit that never trips, and a target far beyond the machine.
    EXPECT_FALSE(controller->SetProtect(0, TProtectValue{true, -5000, false, 0, 0}));
    EXPECT_FALSE(controller->SetProtect(0, TProtectValue{true, 5000, true, -1, 0}));
    EXPECT_FALSE(controller->SetProtect(0, TProtectValue{true, 5000, true, 100, -1}));
    EXPECT_TRUE(controller->LastError().contains("-1")) << controller->LastError().toStdString();
    TStepValue step;
    step.SpeedChannel = &ecc0;
    step.Speed = 100;
    step.TargetChannel = &ecc0;
    step.Target = -1;
    step.Hold = 0;
    EXPECT_FALSE(controller->RunStep(step));
    EXPECT_FALSE(controller->LastError().isEmpty());
    EXPECT_TRUE(link.Writes.empty()) << "nothing is sent";
}

TEST_F(ControllerTest, SendParamsCanSaveTheChannelFirst)
{
    QTemporaryDir dir;
    device.File = dir.filePath(QStringLiteral("VEK01.xml"));
    ASSERT_TRUE(QFile::copy(PackedDefaultDefinition(), device.File));
    SetValue(0, "MASTER", "MASTER00", QStringLiteral("250"));
    Channel(0).SendParams(true);
    TSampleList again;
    pugi::xml_document document;
    LoadXMLFile(document, device.File);
    ASSERT_TRUE(again.LoadFrom(document.document_element().child("SAMPLELIST")));
    EXPECT_EQ(again.Channel(0)->GetChildByKey("MASTER")->GetChildValue("MASTER00"), "250");
    EXPECT_EQ(Payload(link.Writes[7]), "00 03 00 03 D0 90") << "250 kN sent";
}

TEST_F(ControllerTest, UnsupportedOperationsRaiseAndReservedOnesAnswerNothing)
{
    EXPECT_EQ(RaisedText([&] { controller->Start(); }), "控制器不支持Start");
    EXPECT_EQ(RaisedText([&] { controller->Keep(); }), "控制器不支持Keep");
    EXPECT_EQ(RaisedText([&] { controller->SendStep(); }), "控制器不支持SendStep");
    IStepRule* rule = controller->GetStepRule();
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule, controller->GetStepRule());
    EXPECT_EQ(rule->Rule0(), 0);
    EXPECT_TRUE(rule->Rule1());
    EXPECT_TRUE(rule->Rule2());
    EXPECT_EQ(rule->Rule3(), 0);
    EXPECT_EQ(controller->GetControllerUI(), nullptr);
    EXPECT_EQ(controller->Reserved1() + controller->Reserved2() + controller->Reserved3(), 0);
}
