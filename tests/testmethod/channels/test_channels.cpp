// The test's own channels: the stress over the specimen area and the
// elapsed time of a block with its force-based correction.
#include "tests/testmethod/FakeMachine.h"
#include "plugins/testmethod/common/channels/StrengthChannel.h"

#include "package/channels/ExportChannelTestTime.h"
#include "package/registry/Sys.h"

#include <gtest/gtest.h>

using namespace TestMethod;

namespace {

// Channels of one test case: the sample index moves when the case says so;
// the channels named by key are the case's own.
class Context : public IChannelContext
{
public:
    int index = 1;
    std::map<QString, IExportChannel*> channels;
    int SampleIndex() override { return index; }
    IExportChannel* FindChannel(const QString& key) override
    {
        auto it = channels.find(key);
        return it == channels.end() ? nullptr : it->second;
    }
    double TickCount() override { return 0; }
};

class Channels : public ::testing::Test
{
protected:
    void SetUp() override { RenewSys(); }
    void TearDown() override { RenewSys(); }

    Context context;
    tmfakes::FakeDevice device{"VEK01"};
    tmfakes::ForceChannel force{&device, 1};
    tmfakes::ForceChannel clock{nullptr, 0}; // "APP.TIME", s
};

} // namespace

TEST_F(Channels, StrengthIsTheForceOverTheAreaAndZeroesItsSource)
{
    TExportChannelStrength strength(&context);
    strength.SetValue("VEK01.EC01");
    context.channels["VEK01.EC01"] = &force;
    force.value = 90000;

    EXPECT_EQ(strength.CurrValue(), 0) << "no area yet: 0, and the source is not even bound";
    EXPECT_EQ(strength.Source(), nullptr);
    strength.Area = 22500;
    ++context.index;
    EXPECT_DOUBLE_EQ(strength.CurrValue(), 4) << "bound by its value's key, 90 kN / 22 500 mm²";
    EXPECT_EQ(strength.Source(), &force);
    force.value = 180000;
    EXPECT_DOUBLE_EQ(strength.CurrValue(), 4) << "once per sample index";
    ++context.index;
    EXPECT_DOUBLE_EQ(strength.CurrValue(), 8);
    EXPECT_DOUBLE_EQ(strength.MaxValue(), 8);

    EXPECT_EQ(strength.ECType(), 1);
    EXPECT_EQ(strength.GetDevice(), &device);
    EXPECT_EQ(strength.GetChannelIndex(), 1);

    strength.Zero();
    EXPECT_EQ(force.zeroed, 1) << "the source may be zeroed: it is";
    EXPECT_EQ(strength.MaxValue(), 0);

    tmfakes::ForceChannel plain{nullptr, 3};
    plain.SetECType(0);
    plain.SetIsCanZero(false);
    strength.Bind(&plain);
    EXPECT_EQ(strength.GetDevice(), nullptr) << "not a device channel";
    EXPECT_EQ(strength.GetChannelIndex(), -1);
    strength.Zero();
    EXPECT_EQ(plain.zeroed, 0);
}

TEST_F(Channels, TestTimeFollowsTheClockAndTheForceInTheDirectionOfTheStep)
{
    TExportChannelTestTime time(&context, TTestTimeRoutine::TestMethod);
    time.SetValue("APP.TIME");
    context.channels["APP.TIME"] = &clock;
    clock.value = 100;
    force.value = 0;
    time.Bind(nullptr);
    time.SetAux(&force);
    time.Start();
    EXPECT_EQ(time.StartTime(), 100);

    const auto tick = [&](double clockValue, double forceValue) {
        clock.value = clockValue;
        force.value = forceValue;
        ++context.index;
        return time.CurrValue();
    };
    sys().SetTestState(tsTest);
    EXPECT_NEAR(tick(100.2, 0), 0.2, 1e-9) << "Factor 0: the plain clock";

    // Factor 1 at 500 N/s: 200 N more in 0.2 s counts as 0.4 s.
    time.Factor = 1;
    time.Rate = 500;
    EXPECT_NEAR(tick(100.4, 200), 0.6, 1e-9);
    // Unloading at -500 N/s: a falling force moves the time as well.
    time.Rate = -500;
    EXPECT_NEAR(tick(100.6, 100), 0.8, 1e-9);
    // Not moving (a rising force under an unloading step): the clock's own 0.2 s.
    EXPECT_NEAR(tick(100.8, 150), 1.0, 1e-9);
    // Holding (Rate 0): the clock.
    time.Rate = 0;
    EXPECT_NEAR(tick(101.0, 150), 1.2, 1e-9);

    // Outside tsEntry, tsTest and tsFinally the value stays.
    sys().SetTestState(tsAfter);
    EXPECT_NEAR(tick(105.0, 150), 1.2, 1e-9);
    sys().SetTestState(tsFinally);
    EXPECT_NEAR(tick(105.2, 150), 5.4, 1e-9) << "the clock went on meanwhile";

    time.ShiftStart(98);
    EXPECT_NEAR(time.CurrValue(), 7.4, 1e-9) << "an earlier start by 2 s raises the value at once";
    time.Unbind();
    EXPECT_EQ(time.Source(), nullptr);
    EXPECT_EQ(time.Aux(), nullptr);
}
