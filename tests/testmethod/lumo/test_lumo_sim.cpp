// The load program against vek-sim through UDPDLL.so: the device model's
// controller (TController) drives the simulated machine, the test sends its
// program step by step and advances it on the machine's real-time frames
// until the specimen breaks, or until a paused controller cannot take a step.
#include "tests/testmethod/LumoFixture.h"
#include "tests/support/VekSimProcess.h"

#include "plugins/device/model/Controller.h"
#include "plugins/device/model/DeviceSettings.h"
#include "plugins/device/model/MonitorList.h"
#include "plugins/device/model/SampleList.h"
#include "plugins/device/model/SampleParam.h"
#include "plugins/device/model/VekDeviceContext.h"
#include "package/modules/Communication.h"

#include <QThread>

#include <algorithm>
#include <csignal>

using namespace TestMethod;

namespace {

// The device as the controller object sees it: the machine's control
// channel is the 3000 kN channel SP01 of the default definition.
class DeviceContext : public IVekDeviceContext
{
public:
    bool IsConnected() override { return true; }
    TSampleParam* SampleParamOf(IExportControlChannel* channel) override
    {
        return channel == control ? param : nullptr;
    }
    QString DefinitionFile() const override { return {}; }
    TController* Controller() override { return controller; }
    IWaitForm* WaitForm() override { return nullptr; }

    IExportControlChannel* control = nullptr;
    TSampleParam* param = nullptr;
    TController* controller = nullptr;
};

// The hold field of every LoadStep frame written to the controller.
class HoldRecorder : public IVekMonitor
{
public:
    explicit HoldRecorder(std::vector<int>* holds) : m_holds(holds) {}
    void FrameSent(TVekAdapter& adapter) override
    {
        // FE 03 0B 00 00 00 | ch speed(4) target(4) hold(2) | X
        const QStringList bytes = adapter.GetFrameText().trimmed().split(u' ');
        if (bytes.size() == 18 && bytes[2] == "0B" && bytes[3] == "00" && bytes[4] == "00")
            m_holds->push_back(bytes[15].toInt(nullptr, 16) * 256 + bytes[16].toInt(nullptr, 16));
    }
    void Refresh(QObject*) override {}

private:
    std::vector<int>* m_holds;
};

struct StepSeen
{
    double target = 0;
    double speed = 0;
    double highest = -1e12; // N, forces seen while the step ran
    double lowest = 1e12;
    double holdFrom = -1;   // s of the system clock: when the PC began to hold
    double left = -1;       // s: when the next step was sent
};

} // namespace

TEST(LumoOnSim, TheProgramRunsStepByStepUntilTheSpecimenBreaks)
{
    tmfakes::TestSystem system;
    tmfakes::Machine& machine = system.InstallMachine(false);

    // 200 kN/s between F0 40 kN and Fa 140 kN; holds 1 s (first and last
    // cycle) and 0 s (middle cycles); the specimen breaks at 200 kN.
    const QString file = system.WriteDefinition([](pugi::xml_node root) {
        using tmfakes::DefinitionItem;
        using tmfakes::SetAttr;
        pugi::xml_node sd = DefinitionItem(root, "PARAM", "SD");
        SetAttr(sd, "chs", QString::fromUtf8("加载速度(kN/s)"));
        SetAttr(sd, "value", "200");
        SetAttr(sd, "k", "1000");
        SetAttr(DefinitionItem(root, "PARAM", "P02"), "value", "40");
        SetAttr(DefinitionItem(root, "PARAM", "P03"), "value", "140");
        SetAttr(DefinitionItem(root, "PARAM", "P08"), "value", "1");
        SetAttr(DefinitionItem(root, "PARAM", "P09"), "value", "0");
        SetAttr(DefinitionItem(root, "PROTECT", "P01"), "value", "500");
        pugi::xml_node tp = root.child("TESTPARAMLIST").first_child();
        SetAttr(tp.find_child_by_attribute("key", "TP30"), "value", "160");
        SetAttr(tp.find_child_by_attribute("key", "TP34"), "value", "False");
    });

    pugi::xml_document device;
    ASSERT_TRUE(device.load_file(OSTRANA_SOURCE_DIR "/data/device/xml/VEK01.xml"));
    DeviceContext context;
    TSampleList channels(&context);
    ASSERT_TRUE(channels.LoadFrom(device.document_element().child("SAMPLELIST")));
    TDeviceSettings settings;
    settings.LoadFrom(device.document_element().child("DEVICESETTINGS"));
    context.control = &machine.control;
    context.param = channels.Channel(1);

    // No watchdog: this case drives the controller object without the
    // program's tick, so nothing sends keep-alives while the test is set up
    // between the connection and the first poll, which on a loaded machine
    // can outlast the simulator's 3 s (protection 6, the machine never moves).
    VekSimProcess sim(QStringLiteral(VEK_SIM_PATH), {"--udp", "127.0.0.1:0", "--rate-ms", "20", "--failure-load",
                                                     "200000", "--fall-time", "0.1", "--watchdog-ms", "0"});
    ASSERT_NE(sim.UdpPort(), 0) << qPrintable(sim.Where());
    TCommunication link(QStringLiteral(OSTRANA_PROGRAM_DIR "/"));
    TController controller(context, &link, QStringLiteral(OSTRANA_PROGRAM_DIR "/"));
    context.controller = &controller;
    std::vector<int> holds;
    controller.GetMonitorList().Add(std::make_unique<HoldRecorder>(&holds));
    controller.Adapter().SetTiming(settings.GetTiming());
    ASSERT_TRUE(controller.Connect(settings.GetLink(), sim.UdpPort(), settings.GetSettings()));
    ASSERT_TRUE(controller.Adapter().ClearCommands());
    ASSERT_TRUE(controller.Adapter().ContinuousUpload(false));
    machine.device.realController = &controller;

    TLumoTest test;
    test.LoadTestFile(file);
    ASSERT_TRUE(test.ProtectSent()) << qPrintable(controller.LastError());
    test.UpdateArea();
    test.SendSteps();
    ASSERT_EQ(sys().TestState(), tsBefore) << qPrintable(system.window.dialog.calls.join('\n'));
    test.InitRecord(test.ReadBreakSettings(), 0);
    sys().SetTestState(tsTest);

    TSampleParam* force = channels.Channel(1);
    std::vector<StepSeen> seen(size_t(test.Steps().Count()));
    TStepList& steps = test.Steps();
    const auto now = [] { return SystemChannelContext().TickCount() / 1000.0; };
    qint32 start = -1, lastFrame = -1;
    for (int waited = 0; waited < 20000 && sys().TestState() == tsTest; waited += 5) {
        controller.PollController(nullptr);
        const TRealtimeRecord r = controller.GetRealtimeRecord();
        ASSERT_EQ(r.ErrorCode, 0) << "the controller stopped the machine";
        if (r.Time != lastFrame && r.Time != 0) {
            lastFrame = r.Time;
            if (start < 0)
                start = r.Time;
            machine.force.value = force->CodeToValue(r.Code1) - force->CodeToValue(0);
            sys().RefreshSampleIndex();
            const int before = steps.CurrentIndex();
            test.ProcessSample(float(r.Time - start) / 1000.0f, float(machine.force.value));
            if (before >= 0) {
                StepSeen& s = seen[size_t(before)];
                s.highest = std::max(s.highest, machine.force.value);
                s.lowest = std::min(s.lowest, machine.force.value);
                if (steps.Holding() && s.holdFrom < 0 && steps.CurrentIndex() == before)
                    s.holdFrom = steps.HoldStart();
                if (steps.CurrentIndex() != before)
                    s.left = now();
            }
        }
        QThread::msleep(5);
    }
    ASSERT_EQ(sys().TestState(), tsFinally) << "the break ends the block";
    EXPECT_EQ(system.window.Status(5), QString::fromUtf8("试验结束 力值衰减值判断破碎"));
    EXPECT_EQ(holds, (std::vector<int>{11, 11, 10, 10, 10, 10, 11, 11, 65535}))
        << "each step sent once, its hold 10 s longer at the controller";
    EXPECT_GE(test.Record().PeakLoad(), 195000) << "the last step loaded until the specimen broke at 200 kN";

    TStepValue step;
    for (int i = 0; i + 1 < steps.Count(); ++i) {
        ASSERT_TRUE(steps.GetStep(i, step));
        const StepSeen& s = seen[size_t(i)];
        // The machine got to the target before the PC moved on.
        if (step.Speed > 0)
            EXPECT_GE(s.highest, step.Target - 5000) << "step " << i;
        else
            EXPECT_LE(s.lowest, step.Target + 5000) << "step " << i;
        ASSERT_GE(s.holdFrom, 0) << "step " << i << " reached";
        EXPECT_GE(s.left - s.holdFrom, step.Hold - 0.05) << "step " << i << ": its hold counted on the PC";
        EXPECT_LT(s.left - s.holdFrom, step.Hold + 0.5) << "step " << i;
    }
}

// The controller paused while the PC's hold of the first step runs out: the
// next step cannot be sent, the program ends and the operator is told so;
// once the controller runs again it does not confirm the commands it took
// meanwhile, and that unconfirmed link ends the run as a lost one.
TEST(LumoOnSim, AStepAPausedControllerCannotTakeEndsTheProgramAndThenTheRun)
{
    tmfakes::TestSystem system;
    tmfakes::Machine& machine = system.InstallMachine(false);
    const QString file = system.WriteDefinition([](pugi::xml_node root) {
        using tmfakes::DefinitionItem;
        using tmfakes::SetAttr;
        pugi::xml_node sd = DefinitionItem(root, "PARAM", "SD");
        SetAttr(sd, "chs", QString::fromUtf8("加载速度(kN/s)"));
        SetAttr(sd, "value", "200");
        SetAttr(sd, "k", "1000");
        SetAttr(DefinitionItem(root, "PARAM", "P02"), "value", "40");
        SetAttr(DefinitionItem(root, "PARAM", "P03"), "value", "140");
        SetAttr(DefinitionItem(root, "PARAM", "P08"), "value", "1");
        SetAttr(DefinitionItem(root, "PROTECT", "P01"), "value", "500");
    });

    pugi::xml_document device;
    ASSERT_TRUE(device.load_file(OSTRANA_SOURCE_DIR "/data/device/xml/VEK01.xml"));
    DeviceContext context;
    TSampleList channels(&context);
    ASSERT_TRUE(channels.LoadFrom(device.document_element().child("SAMPLELIST")));
    TDeviceSettings settings;
    settings.LoadFrom(device.document_element().child("DEVICESETTINGS"));
    context.control = &machine.control;
    context.param = channels.Channel(1);

    VekSimProcess sim(QStringLiteral(VEK_SIM_PATH), {"--udp", "127.0.0.1:0", "--rate-ms", "20"});
    ASSERT_NE(sim.UdpPort(), 0) << qPrintable(sim.Where());
    TCommunication link(QStringLiteral(OSTRANA_PROGRAM_DIR "/"));
    TController controller(context, &link, QStringLiteral(OSTRANA_PROGRAM_DIR "/"));
    context.controller = &controller;
    controller.Adapter().SetTiming(settings.GetTiming());
    ASSERT_TRUE(controller.Connect(settings.GetLink(), sim.UdpPort(), settings.GetSettings()));
    ASSERT_TRUE(controller.Adapter().ClearCommands());
    ASSERT_TRUE(controller.Adapter().ContinuousUpload(false));
    machine.device.realController = &controller;
    machine.force.lostMs = 2000; // the lost-contact time of this device

    TLumoTest test;
    test.LoadTestFile(file);
    test.InitRunParams();
    test.SendSteps();
    ASSERT_EQ(sys().TestState(), tsBefore) << qPrintable(system.window.dialog.calls.join('\n'));
    sys().SetTestState(tsTest);

    TSampleParam* force = channels.Channel(1);
    TStepList& steps = test.Steps();
    const auto now = [] { return double(sys().Clock().Milliseconds()) / 1000.0; };
    // One tick: the controller polled, its force and status to the machine, the run's step.
    const auto tick = [&] {
        controller.PollController(nullptr);
        const TRealtimeRecord r = controller.GetRealtimeRecord();
        machine.force.value = force->CodeToValue(r.Code1) - force->CodeToValue(0);
        machine.device.connect.errorCode = controller.Status();
        sys().RefreshSampleIndex();
        test.Execute();
        QThread::msleep(20);
    };
    bool paused = false;
    for (int i = 0; i < 500 && !paused; ++i) {
        tick();
        // The PC's hold of step 0 ends within the next tick: the controller pauses now.
        if (steps.CurrentIndex() == 0 && steps.Holding() && now() - steps.HoldStart() > 0.95) {
            ASSERT_EQ(::kill(pid_t(sim.ProcessId()), SIGSTOP), 0);
            paused = true;
        }
    }
    ASSERT_TRUE(paused) << "step 0 reached and held";
    for (int i = 0; i < 5 && steps.CurrentIndex() == 0; ++i)
        tick();
    ASSERT_EQ(::kill(pid_t(sim.ProcessId()), SIGCONT), 0);
    EXPECT_EQ(steps.CurrentIndex(), -1) << "the program ended";
    EXPECT_TRUE(steps.Refused());
    const QString refused = QString::fromUtf8("发送加载步骤失败,加载程序已结束!");
    EXPECT_EQ(system.window.Status(5), refused);
    EXPECT_EQ(system.window.dialog.calls,
              QStringList{QStringLiteral("error: ") + refused + QString::fromUtf8("\n控制器停止失败!")});
    EXPECT_EQ(sys().TestState(), tsTest) << "the block goes on recording";

    // The controller took the step and the stop while paused; their echoes
    // came too late, so it never confirms the host's commands.
    system.window.dialog.answers = {false};
    bool unconfirmed = false;
    for (int i = 0; i < 400 && sys().TestState() == tsTest; ++i) {
        tick();
        // The frames after the pause come across a gap in the controller's
        // time, which reads as a lost link at once; so do the unconfirmed commands.
        unconfirmed = unconfirmed || controller.Status() == kStatusCommandMismatch
                      || controller.Status() == kStatusContactLost;
    }
    EXPECT_TRUE(unconfirmed) << qPrintable(system.window.dialog.calls.join('\n'));
    EXPECT_EQ(sys().TestState(), tsStop);
    const QStringList calls = system.window.dialog.calls;
    const auto why = std::find_if(calls.begin(), calls.end(), [](const QString& call) {
        return call.startsWith(QString::fromUtf8("error: 试验停止:"));
    });
    ASSERT_NE(why, calls.end()) << qPrintable(calls.join('\n'));
    EXPECT_TRUE(why->contains(QString::fromUtf8("与控制器失去联系"))) << qPrintable(*why);
    EXPECT_TRUE(std::none_of(calls.begin(), why, [](const QString& call) { return call.startsWith(QStringLiteral("ask: ")); }))
        << "why the run ended comes before the stop's question: " << qPrintable(calls.join('\n'));
}
