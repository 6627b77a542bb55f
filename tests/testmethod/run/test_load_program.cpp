// The load program of the elastic-modulus test: building, sending, advancing
// on the samples with the holds counted on the PC, the status texts, and the
// piston-rise prompt.
#include "tests/testmethod/LumoFixture.h"

using namespace TestMethod;
using tmfakes::LumoFixture;

namespace {

// One program step as the test compares it. The defaulted == lets whole step lists be compared
// with EXPECT_EQ, and the << below prints them on a failure.
struct Step
{
    double speed;
    double target; // 0 and no target channel: none
    int hold;
    bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Step& s)
{
    return os << "(" << s.speed << ", " << s.target << ", " << s.hold << ")";
}

class LoadProgram : public LumoFixture
{
protected:
    // A usual modulus program: 500 N/s, F0 10 kN, Fa 100 kN, holds 90 s and 60 s.
    void SetUp() override
    {
        // SD 0.5 with k 1000 gives 500 N/s. P02 10 and P03 100 give F0 = 10 000 N and Fa = 100 000
        // N, the targets the built steps carry.
        LumoFixture::SetUp();
        Load([](pugi::xml_node root) {
            pugi::xml_node sd = tmfakes::DefinitionItem(root, "PARAM", "SD");
            tmfakes::SetAttr(sd, "chs", QString::fromUtf8("加载速度(kN/s)"));
            tmfakes::SetAttr(sd, "value", "0.5");
            tmfakes::SetAttr(sd, "k", "1000");
            tmfakes::SetAttr(tmfakes::DefinitionItem(root, "PARAM", "P02"), "value", "10");
            tmfakes::SetAttr(tmfakes::DefinitionItem(root, "PARAM", "P03"), "value", "100");
        });
        test->UpdateArea(); // as before every block
    }
    std::vector<Step> Built()
    {
        std::vector<Step> steps;
        TStepValue s;
        // GetStep fails past the last index, which ends the walk. Every step must be kind 0 and
        // driven on the control source; only the last step has no target or hold channel.
        for (int i = 0; test->Steps().GetStep(i, s); ++i) {
            steps.push_back({s.Speed, s.Target, s.Hold});
            const bool last = i == test->Steps().Count() - 1;
            EXPECT_EQ(s.Kind, 0);
            EXPECT_EQ(s.SpeedChannel, test->ControlSource());
            EXPECT_EQ(s.TargetChannel, last ? nullptr : test->ControlSource()) << i;
            EXPECT_EQ(s.HoldChannel, last ? nullptr : test->ControlSource()) << i;
        }
        return steps;
    }
    std::vector<int> SentHolds()
    {
        std::vector<int> holds;
        // These are the holds as the fake controller received them, which differ from the built
        // ones.
        for (const TStepValue& s : machine().device.controller.steps)
            holds.push_back(s.Hold);
        return holds;
    }
    // One sample: the force the controller reached, then the program's turn.
    bool Advance(double force)
    {
        // Advance reads the force from the fake channel, so the force is set before the program
        // takes its turn.
        machine().force.value = force;
        return test->Steps().Advance();
    }
};

} // namespace

TEST_F(LoadProgram, TwoCyclesMakeNineStepsAndFourCyclesThirteen)
{
    ASSERT_EQ(test->ControlSource(), &machine().control);
    ASSERT_EQ(test->BuildModulusSteps(), QString());
    // The program preloads to F0 and loads to Fa, each held 90 s. It then unloads to F0 and
    // reloads to Fa once per cycle, held 60 s, plus a last pair held 90 s, and ends with +500 N/s,
    // no target and hold 65535. That gives 2·P00 + 5 steps: 9 for two cycles, 13 for four.
    const std::vector<Step> two = {{500, 10000, 90},  {500, 100000, 90}, {-500, 10000, 60},
                                   {500, 100000, 60}, {-500, 10000, 60}, {500, 100000, 60},
                                   {-500, 10000, 90}, {500, 100000, 90}, {500, 0, 65535}};
    EXPECT_EQ(Built(), two);

    SetParam("P00", "4");
    ASSERT_EQ(test->BuildModulusSteps(), QString());
    const std::vector<Step> four = {{500, 10000, 90},  {500, 100000, 90}, {-500, 10000, 60}, {500, 100000, 60},
                                    {-500, 10000, 60}, {500, 100000, 60}, {-500, 10000, 60}, {500, 100000, 60},
                                    {-500, 10000, 60}, {500, 100000, 60}, {-500, 10000, 90}, {500, 100000, 90},
                                    {500, 0, 65535}};
    EXPECT_EQ(Built(), four);
}

TEST_F(LoadProgram, AProgramThatCannotBeBuiltSaysWhy)
{
    struct Case
    {
        const char* key;
        const char* value;
        const char* error;
    } cases[] = {
        {"P00", "1", "重复次数不能小于2"},
        {"P00", "two", "重复次数不能小于2"},
        {"P02", "0", "F0\\Fa必须大于0"},
        {"P03", "-1", "F0\\Fa必须大于0"},
    };
    // Each case saves the old value and restores it at the end, so the next case fails only on its
    // own key.
    for (const Case& c : cases) {
        const QString kept = test->ParamItem(c.key)->GetValue();
        SetParam(c.key, c.value);
        EXPECT_EQ(test->BuildModulusSteps(), QString::fromUtf8(c.error)) << c.key << "=" << c.value;
        dialog().calls.clear();
        // SendSteps shows the same reason as a message and leaves the test idle. The check after
        // the loop confirms that no step reached the controller.
        test->SendSteps();
        EXPECT_EQ(dialog().calls, QStringList{QString::fromUtf8("message: ") + QString::fromUtf8(c.error)});
        EXPECT_EQ(sys().TestState(), tsNone) << "the test stays idle";
        SetParam(c.key, kept);
    }
    EXPECT_TRUE(machine().device.controller.steps.empty());
}

TEST_F(LoadProgram, SendingStartsWithTheFirstStepAndAnnouncesIt)
{
    test->SendSteps();
    ASSERT_EQ(machine().device.controller.steps.size(), 1u);
    EXPECT_EQ(machine().device.controller.steps[0].Hold, 100) << "the controller holds 10 s longer than the PC";
    EXPECT_EQ(test->CurrentStep(), 0);
    // While the step travels, the time channel's rate follows its speed, 500 N/s.
    EXPECT_EQ(test->TimeChannel()->Rate, 500);
    EXPECT_EQ(Status(5), QString::fromUtf8("预加载 加载速度:0.5kN/s 目标值:10kN 保持时间:90s"));
    EXPECT_EQ(sys().TestState(), tsBefore);
    ASSERT_FALSE(machine().speed.dampings.empty()) << "the step's speed goes to the speed channel";
    EXPECT_FALSE(machine().speed.dampings.back().Enabled) << "SPEED P03 is off in the default definition";
}

TEST_F(LoadProgram, ARefusedFirstStepIsReported)
{
    machine().device.controller.refuseStepsFrom = 0;
    test->SendSteps();
    EXPECT_EQ(dialog().calls, QStringList{QString::fromUtf8("message: 发送步骤失败!")});
    EXPECT_EQ(sys().TestState(), tsNone);
}

TEST_F(LoadProgram, TargetsAreReachedWithinHalfASecondsTravelAndHoldsAreCountedOnThePC)
{
    test->SendSteps();
    TStepList& steps = test->Steps();

    // Step 0: +500 N/s towards 10 000 N, reached from 9 750 N on.
    EXPECT_TRUE(Advance(9749));
    EXPECT_FALSE(steps.Holding());
    clock->now = 1000;
    // At 500 N/s, half a second of travel is 250 N, so 9 750 N counts as reaching 10 000 N while 9
    // 749 N does not. The hold is timed from 0.5 s later: 1000 ms + 0.5 s = 1.5 s.
    EXPECT_TRUE(Advance(9750));
    EXPECT_TRUE(steps.Holding());
    EXPECT_DOUBLE_EQ(steps.HoldStart(), 1.5) << "0.5 s after reaching the target";
    EXPECT_EQ(test->TimeChannel()->Rate, 0) << "no travel while holding";

    // Held 90 s from 1.5 s: still at 91.4 s, the next step at 91.5 s.
    clock->now = 91400;
    EXPECT_TRUE(Advance(10000));
    EXPECT_EQ(steps.CurrentIndex(), 0);
    // 1.5 s + 90 s = 91.5 s is the first moment the hold is over. The program then moves to step
    // 1, and the rate is the new speed again.
    clock->now = 91500;
    EXPECT_TRUE(Advance(10000));
    EXPECT_EQ(steps.CurrentIndex(), 1);
    EXPECT_FALSE(steps.Holding());
    EXPECT_EQ(test->TimeChannel()->Rate, 500);

    // Step 1 reached, held 90 s; step 2 unloads towards 10 000 N: reached at 10 250 N.
    EXPECT_TRUE(Advance(99750));
    clock->now += 90500;
    EXPECT_TRUE(Advance(100000));
    ASSERT_EQ(steps.CurrentIndex(), 2);
    EXPECT_EQ(test->TimeChannel()->Rate, -500);
    // Unloading reverses the window: 10 000 N + 250 N = 10 250 N counts as reached, while 10 251 N
    // does not yet.
    EXPECT_TRUE(Advance(10251));
    EXPECT_FALSE(steps.Holding());
    EXPECT_TRUE(Advance(10250));
    EXPECT_TRUE(steps.Holding());

    // The rest of the program, each hold counted; the last step holds until the break.
    for (int index = 2; index < 8; ++index) {
        // Each pass moves the clock past the current hold plus the half-second offset, then
        // reaches the next target at once.
        clock->now += 1000.0 * (steps.Current().Hold + 0.5);
        EXPECT_TRUE(Advance(steps.Current().Target));
        ASSERT_EQ(steps.CurrentIndex(), index + 1);
        EXPECT_TRUE(Advance(steps.Current().Target)) << "reached at once";
    }
    EXPECT_EQ(steps.CurrentIndex(), 8);
    EXPECT_TRUE(steps.Holding()) << "the last step's target 0 counts as reached at once";
    clock->now += 3600000;
    EXPECT_TRUE(Advance(300000)) << "65535 s: held until the block breaks";
    // The controller gets each hold 10 s longer (90 → 100, 60 → 70), so the PC's count ends first.
    // 65535 passes through unchanged.
    EXPECT_EQ(SentHolds(), (std::vector<int>{100, 100, 70, 70, 70, 70, 100, 100, 65535}))
        << "every hold 10 s longer at the controller, 65535 kept";
    EXPECT_FALSE(machine().device.controller.calls.contains("Stop"));
}

TEST_F(LoadProgram, ARefusedStepEndsTheProgramAndStopsTheController)
{
    // The controller accepts the first two steps and refuses from the third step on.
    machine().device.controller.refuseStepsFrom = 2;
    test->SendSteps();
    TStepList& steps = test->Steps();
    EXPECT_TRUE(Advance(10000));
    clock->now += 90500;
    EXPECT_TRUE(Advance(10000)) << "step 1 sent";
    EXPECT_TRUE(Advance(100000));
    clock->now += 90500;
    // A refusal ends the program: the index becomes -1, Stop is sent once, and no later turn
    // reports progress.
    EXPECT_FALSE(Advance(100000)) << "step 2 refused";
    EXPECT_EQ(steps.CurrentIndex(), -1);
    EXPECT_EQ(machine().device.controller.calls.count("Stop"), 1);
    EXPECT_FALSE(Advance(100000)) << "nothing more runs";
}

TEST_F(LoadProgram, ARefusedStepIsToldAsSuchAndNotAsTheEndOfTheProgram)
{
    // Here the refusal happens through ProcessSample during a recorded block, so the status text,
    // the error dialog and the test state are checked as the run shows them.
    machine().device.controller.refuseStepsFrom = 1;
    test->SendSteps();
    test->InitRecord(test->ReadBreakSettings(), 0);
    sys().SetTestState(tsTest);
    machine().force.value = 10000;
    test->ProcessSample(0, 10000); // step 0 reached
    clock->now = 91000;
    // 91 s is past step 0's 90 s hold, so step 1 is sent here and refused.
    test->ProcessSample(91, 10000); // its hold over: step 1 refused
    const QString refused = QString::fromUtf8("发送加载步骤失败,加载程序已结束!");
    EXPECT_EQ(test->Steps().CurrentIndex(), -1);
    EXPECT_EQ(machine().device.controller.calls.count("Stop"), 1) << "the controller stopped";
    EXPECT_EQ(Status(5), refused);
    EXPECT_EQ(dialog().calls, QStringList{QStringLiteral("error: ") + refused});
    test->ProcessSample(92, 10000);
    EXPECT_EQ(Status(5), refused) << "the block records on; the text stays";
    EXPECT_EQ(dialog().calls.size(), 1) << "told once";
    EXPECT_EQ(sys().TestState(), tsTest);
}

TEST_F(LoadProgram, StepTextsShowForceOrStressRatesInTheDisplayUnit)
{
    TStepValue step;
    ASSERT_EQ(test->BuildModulusSteps(), QString());
    // Step 2 unloads, so its speed is shown negative. Step 8 has neither target nor hold, so only
    // its speed is shown.
    ASSERT_TRUE(test->Steps().GetStep(2, step));
    EXPECT_EQ(test->StepText(step), QString::fromUtf8("加载速度:-0.5kN/s 目标值:10kN 保持时间:60s"));
    ASSERT_TRUE(test->Steps().GetStep(8, step));
    EXPECT_EQ(test->StepText(step), QString::fromUtf8("加载速度:0.5kN/s"));

    // With the display unit MPa/s and no k factor, 0.5 is a stress rate: 0.5 MPa/s × 22 500 mm² =
    // 11 250 N/s, which is shown next to it as 11.25 kN/s.
    TParamAttrItem* sd = test->ParamItem("SD");
    sd->SetDisplay(QString::fromUtf8("加载速度(MPa/s)"));
    sd->AttrDelete("k");
    ASSERT_TRUE(test->Steps().GetStep(1, step));
    EXPECT_EQ(test->StepText(step), QString::fromUtf8("加载速度:0.5MPa/s(11.25kN/s) 目标值:100kN 保持时间:90s"))
        << "0.5 MPa/s on 22 500 mm²";
    // Setting GG to 0 and taking SS out of use leaves UpdateArea without a usable area, so the
    // text reports that instead of a rate.
    SetParam("GG", "0");
    test->ParamItem("SS")->GetAttr(test->ParamItem("SS")->IndexOfAttr("used"))->SetValue("0");
    test->UpdateArea();
    EXPECT_EQ(test->StepText(step), QString::fromUtf8("面积有误"));
}

TEST_F(LoadProgram, TheDetectorsWaitForTheLastStep)
{
    TBreakSettings settings;
    // Break detection arms at 5 kN and declares a break after two samples that are each 20 kN or
    // more below the peak.
    settings.ArmForce = 5000;
    settings.DecayOn = true;
    settings.DecayDrop = 20000;
    settings.DecayCount = 2;
    test->SendSteps();
    sys().SetTestState(tsTest);
    test->InitRecord(settings, 0);

    // Cycling: the force falls by 90 kN on the way down; no break.
    float t = 0;
    // Each sample advances the record time by 0.25 s and puts the same force on the fake channel,
    // so the program step and the detectors see one value.
    const auto sample = [&](double force) {
        machine().force.value = force;
        test->ProcessSample(t += 0.25f, float(force));
    };
    sample(10000);
    clock->now += 90500;
    sample(10000); // step 1 announced
    EXPECT_EQ(test->CurrentStep(), 1);
    EXPECT_EQ(Status(5), QString::fromUtf8("试验加载中 加载速度:0.5kN/s 目标值:100kN 保持时间:90s"));
    sample(100000);
    clock->now += 90500;
    sample(100000); // step 2: unloading
    // The fall from 100 kN to 10 kN is well beyond the decay limit, yet no break is declared while
    // the cycling steps run.
    sample(40000);
    sample(10000);
    EXPECT_EQ(sys().TestState(), tsTest) << "no break declared while cycling";
    for (int index = 2; index < 8; ++index) {
        clock->now += 1000.0 * (test->Steps().Current().Hold + 0.5);
        sample(test->Steps().Current().Target);
        sample(test->Steps().Current().Target);
    }
    ASSERT_EQ(test->CurrentStep(), 8);
    EXPECT_EQ(Status(5), QString::fromUtf8("试验加载中 加载速度:0.5kN/s"));

    // The last step: loading to failure, then the force falls.
    sample(300000);
    sample(250000);
    EXPECT_EQ(sys().TestState(), tsTest);
    sample(200000);
    EXPECT_EQ(sys().TestState(), tsFinally) << "two samples 20 kN or more below the peak";
    EXPECT_EQ(Status(5), QString::fromUtf8("试验结束 力值衰减值判断破碎"));
    EXPECT_TRUE(machine().device.controller.calls.contains("Stop")) << "the machine is stopped";
}

TEST_F(LoadProgram, ThePistonRisesUntilTheOperatorConfirms)
{
    ASSERT_NE(prompt, nullptr);
    // SendRise turns on protection, raises the piston and shows the prompt. The program then waits
    // for the operator.
    test->SendRise();
    EXPECT_EQ(machine().device.controller.calls, (QStringList{"SetProtect 1", "Up 1"}));
    EXPECT_EQ(prompt->shows, 1);
    EXPECT_TRUE(machine().device.controller.steps.empty()) << "no program before the confirmation";

    // Confirming zeroes the load channel before the first step is sent, and the test enters
    // tsBefore.
    prompt->Confirm();
    EXPECT_EQ(machine().force.zeroed, 1) << "the load channel is zeroed at the confirmation";
    EXPECT_EQ(machine().device.controller.steps.size(), 1u);
    EXPECT_EQ(sys().TestState(), tsBefore);

    // Up only in tsNone.
    test->SendRise();
    // The state is now tsBefore, so a second rise is refused with an error and the prompt is not
    // shown again.
    EXPECT_EQ(dialog().calls.last(), QString::fromUtf8("error: 发送上升指令出错!"));
    EXPECT_EQ(prompt->shows, 1);

    // Stop closes the open prompt and puts the test in tsStop.
    test->Stop();
    EXPECT_EQ(prompt->closes, 1) << "a stop closes the prompt";
    EXPECT_EQ(sys().TestState(), tsStop);
}
