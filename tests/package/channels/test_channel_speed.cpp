/*
 * Tests the speed channel, which stores source samples and their times in a ring and computes a
 * rate from pairs of slots a set distance apart. SpeedPairs gives those slot pairs. SetSpeedCustom
 * sets the entry count and distance, which default to 10 and 5. SetSpeedOpen changes the shown
 * value near a set speed and clears the ring when disabled. The SpeedTest fixture registers a
 * source and a time channel in a TTestContext and feeds one sample per Tick; times come from the
 * time channel unless the source's device record carries one.
 */
#include "tests/package/channels/test_channel_support.h"

#include "package/channels/ExportChannelSpeed.h"
#include "package/intf/DeviceIntf.h"
#include "tests/support/FakeSysServices.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<int, int>>;

TEST(ExportChannelSpeed, PairsForCountDistanceAndNewestSlot)
{
    struct Case { int newest, count, distance; Pairs pairs; };
    const Case cases[] = {
        {7, 10, 5, {{8, 3}, {9, 4}, {0, 5}, {1, 6}, {2, 7}}},
        {9, 10, 5, {{0, 5}, {1, 6}, {2, 7}, {3, 8}, {4, 9}}},
        {0, 10, 9, {{1, 0}}},
        {2, 4, 1, {{3, 0}, {0, 1}, {1, 2}}},
        {0, 1, 0, {{0, 0}}},
        {99, 100, 99, {{0, 99}}},
        // outside the ring: no pair at all, never a slot beyond it
        {0, 101, 5, {}}, {0, 0, 0, {}}, {0, 10, 10, {}}, {0, 10, -1, {}}, {10, 10, 5, {}},
    };
    // There are count - distance pairs. The first slot walks forward from newest + 1, and the
    // second is distance slots later, mod count. For example, newest 7, count 10 and distance 5
    // give 8-3, 9-4, 0-5, 1-6 and 2-7, the last ending on the newest slot. Input is valid only
    // with count 1 to 100, distance 0 to count - 1 and newest below count; each case just past a
    // bound gives no pairs.
    for (const Case& c : cases)
        EXPECT_EQ(TExportChannelSpeed::SpeedPairs(c.newest, c.count, c.distance), c.pairs)
            << c.newest << " " << c.count << " " << c.distance;
}

TEST(ExportChannelSpeed, RingSettingsOutsideTheRingAreRefused)
{
    struct Case { int count, span; bool accepted; };
    // Accepted settings have count 1 to 100 and span 0 to count - 1. A refused one throws
    // EChannelError and keeps the defaults 10 and 5.
    const Case cases[] = {
        {1, 0, true}, {100, 99, true}, {10, 5, true}, {20, 0, true},
        {0, 0, false}, {101, 5, false}, {-1, 0, false}, {10, 10, false}, {10, -1, false}, {1, 1, false},
    };
    for (const Case& c : cases) {
        TExportChannelSpeed speed;
        const TSpeedCustom settings{true, c.count, c.span};
        if (c.accepted) {
            EXPECT_NO_THROW(speed.SetSpeedCustom(settings)) << c.count << " " << c.span;
            EXPECT_EQ(speed.SpeedCustom().Count, c.count);
        } else {
            EXPECT_THROW(speed.SetSpeedCustom(settings), EChannelError) << c.count << " " << c.span;
            EXPECT_EQ(speed.SpeedCustom().Count, 10); // unchanged
            EXPECT_EQ(speed.SpeedCustom().Span, 5);
        }
    }
    // the flag off returns to the defaults whatever the numbers
    TExportChannelSpeed speed;
    speed.SetSpeedCustom({true, 3, 1});
    // With the flag off, even invalid numbers are accepted and replaced by the defaults.
    speed.SetSpeedCustom({false, 500, -7});
    EXPECT_FALSE(speed.SpeedCustom().Enabled);
    EXPECT_EQ(speed.SpeedCustom().Count, 10);
    EXPECT_EQ(speed.SpeedCustom().Span, 5);
}

// A source rising by rate per second, one sample each 0.2 s.
class SpeedTest : public ::testing::Test
{
protected:
    SpeedTest()
    {
        context.Register("DEV.EC00", &source);
        context.Register("APP.TIME", &time);
        speed.LoadSrcChannel("DEV.EC00", "APP.TIME");
    }

    // One tick: time t, source value; answers the speed.
    double Sample(double t, double value)
    {
        time.next = t;
        source.next = value;
        context.Tick();
        return speed.CurrValue();
    }

    // n ticks of a steady rise from t0 on.
    double Run(int n, double rate, double t0 = 0.2)
    {
        double result = 0;
        for (int i = 0; i < n; ++i) {
            // The source value is rate * t, so every pair gives exactly rate.
            const double t = t0 + 0.2 * i;
            result = Sample(t, rate * t);
        }
        return result;
    }

    TTestContext context;
    TManualChannel source{&context};
    TManualChannel time{&context};
    TExportChannelSpeed speed{&context};
};

TEST_F(SpeedTest, WarmsUpUntilAPairHasTwoTimes)
{
    EXPECT_EQ(speed.ECType(), 2);
    EXPECT_TRUE(speed.IsCanZero());
    // entry count 10, distance 5: five samples give no pair
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(Sample(0.2 * i, 30 * 0.2 * i), 0) << i;
    // The sixth sample is the first whose slot five back is filled: (36 - 6) / (1.2 - 0.2) = 30.
    EXPECT_DOUBLE_EQ(Sample(1.2, 36), 30);
    EXPECT_DOUBLE_EQ(Run(50, 30, 1.4), 30); // across many turns of the ring
    // After 56 samples the position has wrapped and stays inside the 10 entries.
    EXPECT_LT(speed.RingPosition(), 10);
}

TEST_F(SpeedTest, TwoReadsInOneTickComputeOnce)
{
    Run(6, 30);
    EXPECT_DOUBLE_EQ(speed.CurrValue(), 30);
    // The source is read once per tick even though CurrValue was called twice in the last tick,
    // and the position counts the samples.
    EXPECT_EQ(source.computed, 6);
    EXPECT_EQ(speed.RingPosition(), 6);
}

TEST_F(SpeedTest, RepeatedTimeStampsDoNotCount)
{
    speed.SetSpeedCustom({true, 2, 1});
    // With count 2 and span 1 the single pair is the last two samples: (30 - 10) / (2 - 1) = 20.
    EXPECT_EQ(Sample(1.0, 10), 0);
    EXPECT_DOUBLE_EQ(Sample(2.0, 30), 20);
    EXPECT_DOUBLE_EQ(Sample(2.0, 90), 20); // same time stamp: no pair, the speed stays
    EXPECT_DOUBLE_EQ(Sample(1.5, 0), 20);  // a time going back: no pair either
}

TEST_F(SpeedTest, DampingPullsSpeedsNearTheBase)
{
    struct Case { double computed, shown; };
    const Case cases[] = {{10.6, 10.3}, {11.5, 11.5}, {9.5, 9.75}, {11.0, 11.0}, {10.0, 10.0}, {-3, -3}};
    for (const Case& c : cases) {
        TTestContext ctx;
        TManualChannel src(&ctx);
        TManualChannel tm(&ctx);
        ctx.Register("S", &src);
        ctx.Register("T", &tm);
        TExportChannelSpeed damped(&ctx);
        damped.LoadSrcChannel("S", "T");
        damped.SetSpeedCustom({true, 2, 1});
        // As the cases show, a speed less than 1 from 10 is moved halfway to 10: 10.6 shows 10.3
        // and 9.5 shows 9.75, while 11.0, 11.5 and -3 are shown as computed.
        damped.SetSpeedOpen({true, 10, 1, 0.5});
        double shown = 0;
        for (double t : {1.0, 2.0}) {
            // The source is computed * t at t = 1 and t = 2, so the one pair gives exactly the
            // computed speed.
            src.next = c.computed * t;
            tm.next = t;
            ctx.Tick();
            shown = damped.CurrValue();
        }
        EXPECT_NEAR(shown, c.shown, 1e-12) << c.computed;
        // with no new pair the shown value is kept, not damped again
        ctx.Tick();
        EXPECT_NEAR(damped.CurrValue(), c.shown, 1e-12) << c.computed;
    }
}

TEST_F(SpeedTest, OpenSettingsOffClearTheRingCustomOffKeepsIt)
{
    Run(6, 30);
    // Disabling the custom settings restores count 10 and span 5 without clearing the six samples,
    // so the next sample still pairs.
    speed.SetSpeedCustom({false, 0, 0});
    EXPECT_DOUBLE_EQ(Sample(1.4, 42), 30); // ring kept: the next sample has pairs

    // ring cleared: the next five samples (now rising by 60/s) give no pair, the value stays
    speed.SetSpeedOpen({false, 0, 0, 0});
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(Sample(1.6 + 0.2 * i, 60 * (1.6 + 0.2 * i)), 30) << i;
    // The sixth sample after clearing is the first with a pair: 60 per second.
    EXPECT_DOUBLE_EQ(Sample(2.6, 60 * 2.6), 60);
}

TEST_F(SpeedTest, ZeroingClearsTheRing)
{
    Run(8, 30);
    // Zero clears value, ring and position at once, and five more samples are then needed to warm
    // up again.
    speed.Zero();
    EXPECT_EQ(speed.CurrValue(), 0);
    EXPECT_EQ(speed.RingPosition(), 0);
    EXPECT_EQ(Run(5, 60, 3.0), 0); // warm-up again
    EXPECT_DOUBLE_EQ(Run(1, 60, 4.0), 60);
}

TEST_F(SpeedTest, SmallerEntryCountBringsThePositionBack)
{
    speed.SetSpeedCustom({true, 50, 10});
    Run(30, 30);
    EXPECT_EQ(speed.RingPosition(), 30);
    // Position 30 lies outside the new 10 entries; it must come back inside while the speed stays
    // 30.
    speed.SetSpeedCustom({true, 10, 5});
    EXPECT_DOUBLE_EQ(Run(200, 30, 6.2), 30);
    EXPECT_LT(speed.RingPosition(), 10);
}

TEST_F(SpeedTest, UnboundChannelsKeepTheValue)
{
    TExportChannelSpeed unbound(&context);
    // With no channel for the source key, the value stays 0 tick after tick.
    unbound.LoadSrcChannel("NO.SUCH", "APP.TIME");
    for (int i = 1; i <= 8; ++i) {
        time.next = 0.2 * i;
        context.Tick();
        EXPECT_EQ(unbound.CurrValue(), 0);
    }
    // an empty key keeps the stored one
    context.Register("NO.SUCH", &source);
    // Empty keys leave the stored ones, and the source registered meanwhile is found on later
    // ticks.
    unbound.LoadSrcChannel("", "");
    EXPECT_EQ(unbound.SrcChannelKey(), "NO.SUCH");
    EXPECT_EQ(unbound.TimeChannelKey(), "APP.TIME");
    double value = 0;
    for (int i = 1; i <= 6; ++i) {
        time.next = 0.2 * i;
        source.next = 30 * 0.2 * i;
        context.Tick();
        value = unbound.CurrValue();
    }
    EXPECT_DOUBLE_EQ(value, 30);
}

TEST(ExportChannelSpeedXml, SourceKeysAreLoadedAndAlwaysSaved)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<EC key="SPEED" ectype="2" srcchannel="DEV.EC00" timechannel="APP.TIME"/>)"));
    TExportChannelSpeed speed;
    ASSERT_TRUE(speed.LoadFrom(doc.first_child()));
    EXPECT_EQ(speed.SrcChannelKey(), "DEV.EC00");
    EXPECT_EQ(speed.TimeChannelKey(), "APP.TIME");
    pugi::xml_node bare = doc.append_child("EC");
    // SaveTo writes both keys even to an element lacking them, but adds no ectype.
    ASSERT_TRUE(speed.SaveTo(bare));
    EXPECT_STREQ(bare.attribute("srcchannel").value(), "DEV.EC00");
    EXPECT_STREQ(bare.attribute("timechannel").value(), "APP.TIME");
    EXPECT_FALSE(bare.attribute("ectype"));
}

// A source channel of kind 1 that has a device, so the speed channel can look for times in that
// device's record.
class TDeviceChannel : public TManualChannel, public virtual IExportChannelDev
{
public:
    TDeviceChannel(IChannelContext* context, IDevice* device)
        : TManualChannel(context)
        , m_device(device)
    {
        SetECType(1);
    }
    IDevice* GetDevice() override { return m_device; }
    int GetChannelIndex() const override { return 0; }

private:
    IDevice* m_device;
};

TEST(ExportChannelSpeedDevice, TimesComeFromTheControllerRecord)
{
    TTestContext context;
    fakes::FakeDevice device; // its last real-time record may carry a time stamp
    TDeviceChannel force(&context, &device);
    TManualChannel clock(&context);
    context.Register("DEV.EC00", &force);
    context.Register("APP.TIME", &clock);
    TExportChannelSpeed speed(&context);
    speed.LoadSrcChannel("DEV.EC00", "APP.TIME");
    speed.SetSpeedCustom({true, 2, 1});

    // record times 10 s and 10.5 s; the clock channel says otherwise and is not read
    for (double t : {10.0, 10.5}) {
        device.recordTime = t;
        force.next = 100 * t;
        clock.next = 999 * t;
        context.Tick();
        speed.CurrValue();
    }
    // (1050 - 1000) / (10.5 - 10) = 100 from the record times, and the clock channel was never
    // computed.
    EXPECT_DOUBLE_EQ(speed.CurrValue(), 100);
    EXPECT_EQ(clock.computed, 0);

    // no time in the record: the clock channel's time
    device.recordTime.reset();
    for (double t : {20.0, 21.0}) {
        force.next = 50 * t;
        clock.next = t;
        context.Tick();
        speed.CurrValue();
    }
    // With no record time, the clock's 20 and 21 are used: (1050 - 1000) / 1 = 50.
    EXPECT_DOUBLE_EQ(speed.CurrValue(), 50);
}

} // namespace
