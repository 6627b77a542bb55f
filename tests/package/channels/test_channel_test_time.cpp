// The elapsed-time channel of a run on a recorded series of clock and force values.
#include "package/channels/ExportChannelTestTime.h"
#include "package/registry/Sys.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The sample index and the channels by key, as the running system gives them.
class TestContext : public IChannelContext
{
public:
    int SampleIndex() override { return index; }
    IExportChannel* FindChannel(const QString& key) override
    {
        auto it = channels.find(key.toUpper());
        return it == channels.end() ? nullptr : it->second;
    }
    double TickCount() override { return 0; }

    int index = 1;
    std::map<QString, IExportChannel*> channels;
};

// A channel whose value the test sets.
class SetChannel : public TExportChannel
{
public:
    explicit SetChannel(IChannelContext* context) : TExportChannel(context) {}
    double value = 0;

protected:
    void GetCurrValue() override
    {
        if (IsNeedRefresh())
            m_currValue = value;
    }
};

// The test state of sys() for the scope.
class StateScope
{
public:
    explicit StateScope(TTestState state) { sys().SetTestState(state); }
    ~StateScope() { sys().SetTestState(tsNone); }
};

class TestTime : public ::testing::Test
{
protected:
    TestContext context;
    SetChannel clock{&context};  // s
    SetChannel force{&context};  // N

    void SetUp() override { context.channels[QStringLiteral("APP.TIME")] = &clock; }
    // One timer tick with these readings.
    void Tick(double seconds, double newtons)
    {
        ++context.index;
        clock.value = seconds;
        force.value = newtons;
    }
    std::unique_ptr<TExportChannelTestTime> Channel(double factor, double rate)
    {
        auto channel = std::make_unique<TExportChannelTestTime>(&context);
        channel->SetValue(QStringLiteral("APP.TIME"));
        channel->Bind(nullptr);
        channel->Start();
        channel->SetAux(&force);
        channel->Factor = factor;
        channel->Rate = rate;
        return channel;
    }
};

}  // namespace

TEST_F(TestTime, FactorZeroIsTheClockFactorOneFollowsTheForce)
{
    StateScope measuring(tsTest);
    Tick(100.0, 0);
    auto plain = Channel(0, 10);      // Rate 10 N/s
    auto corrected = Channel(1, 10);
    // clock s, force N, value with Factor 0, value with Factor 1.
    const struct
    {
        double clock, force, plain, corrected;
    } series[] = {
        {100.5, 10, 0.5, 1.0},   // +10 N at 10 N/s: one second, ahead of the clock
        {101.0, 15, 1.0, 1.5},   // +5 N: half a second
        {101.5, 15, 1.5, 1.5},   // no rise: the clock catches up to its own time
        {102.0, 14, 2.0, 2.0},   // falling force: the clock
        {103.0, 16, 3.0, 2.2},   // +2 N after a second: 0.2 s, as the force says
        {103.5, 16, 3.5, 3.5},   // no rise: back on the clock
    };
    for (const auto& row : series) {
        Tick(row.clock, row.force);
        EXPECT_NEAR(plain->CurrValue(), row.plain, 1e-9) << "clock " << row.clock;
        EXPECT_NEAR(corrected->CurrValue(), row.corrected, 1e-9) << "clock " << row.clock;
    }
}

TEST_F(TestTime, MovesOnlyWhileMeasuring)
{
    Tick(10, 0);
    auto channel = Channel(0, 0);
    {
        StateScope measuring(tsEntry);
        Tick(12, 0);
        EXPECT_DOUBLE_EQ(channel->CurrValue(), 2);
    }
    Tick(20, 0);
    EXPECT_DOUBLE_EQ(channel->CurrValue(), 2) << "tsNone: the last value stays";
    channel->Start();
    EXPECT_DOUBLE_EQ(channel->CurrValue(), 0) << "after Start";
    StateScope finally(tsFinally);
    Tick(21, 0);
    EXPECT_DOUBLE_EQ(channel->CurrValue(), 1);
    channel->ShiftStart(channel->StartTime() - 2);
    EXPECT_DOUBLE_EQ(channel->CurrValue(), 3) << "a start earlier by 2 s raises the value at once";
    Tick(22, 0);
    EXPECT_DOUBLE_EQ(channel->CurrValue(), 4);
}

TEST_F(TestTime, AnUnknownSourceLeavesTheValueUnchanged)
{
    StateScope measuring(tsTest);
    TExportChannelTestTime channel(&context);
    channel.SetValue(QStringLiteral("NO.SUCH"));
    for (int i = 0; i < 3; ++i) {
        Tick(5 + i, 0);
        EXPECT_EQ(channel.CurrValue(), 0);
    }
    EXPECT_EQ(channel.Source(), nullptr);
    context.channels[QStringLiteral("NO.SUCH")] = &clock;
    Tick(9, 0);
    channel.CurrValue();
    EXPECT_EQ(channel.Source(), &clock) << "bound on the first tick that finds it";
}
