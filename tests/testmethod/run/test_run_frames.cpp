// A run reads the load channel frame by frame: a tick without a new
// real-time frame records nothing and offers nothing to the entry, a link
// that stays silent (or does not confirm the commands) for the lost-contact
// time ends the run as a lost link, the highest frame of a late tick is the
// block's peak, and the entry's readings keep their tenths of a second
// however long the program has been running.
#include "tests/testmethod/RunFixture.h"

#include "package/registry/Sys.h"
#include "tests/support/Utf8Text.h"

using namespace TestMethod;
using tmfakes::RunFixture;

namespace {

class RunFrames : public RunFixture
{
protected:
    // A started block loading past the break detection's arm force (230 kN)
    // at 4 kN a tick to 250 kN: over 5 s of loading.
    void LoadPastTheArmForce()
    {
        ASSERT_TRUE(test->Run());
        ASSERT_NO_FATAL_FAILURE(EnterLoading());
        for (double f = 20; f < 250; f += 4)
            ASSERT_EQ(Tick(f), tsTest) << f;
        ASSERT_EQ(Tick(250), tsTest);
        ASSERT_GE(test->Record().Sample(test->Record().LastSample()).Time, 5.0f);
    }
    bool Asked() const { return system->window.dialog.calls.contains(U("ask: 提示|是否保存试验数据?")); }
};

} // namespace

TEST_F(RunFrames, ATickWithoutANewFrameRecordsNothingAndDeclaresNoBreak)
{
    LoadRun();
    LoadPastTheArmForce();
    const int recorded = test->Record().LastSample();
    // The controller pauses for 9.5 s: the channel repeats its last frame,
    // which a slope detector would take for a load that stopped rising.
    machine().force.stalled = true;
    for (int i = 0; i < 95; ++i)
        ASSERT_EQ(Tick(250), tsTest) << "tick " << i;
    EXPECT_EQ(test->Record().LastSample(), recorded) << "a repeated frame is no sample";
    machine().force.stalled = false;
    EXPECT_EQ(Tick(260), tsTest);
    EXPECT_EQ(test->Record().LastSample(), recorded + 1) << "the next frame records on";
    EXPECT_FALSE(ControllerCalls().contains("Stop"));
    for (double f = 270; f <= 300; f += 10)
        ASSERT_EQ(Tick(f), tsTest);
    for (int i = 0; i < 5 && sys().TestState() == tsTest; ++i)
        Tick(250 - 20 * i);
    EXPECT_EQ(sys().TestState(), tsFinally) << "the specimen breaks once it falls from its peak";
    EXPECT_FLOAT_EQ(test->Record().PeakLoad(), 300000);
}

TEST_F(RunFrames, NoNewFrameForTheLostContactTimeEndsTheRunAsALostLink)
{
    LoadRun();
    LoadPastTheArmForce();
    system->window.dialog.answers = {false}; // the operator does not keep the block
    machine().force.stalled = true;
    int ticks = 0;
    while (Tick(250) == tsTest && ticks < 200)
        ++ticks;
    EXPECT_EQ(ticks, 99) << "ended with the tick 10 s after the last frame";
    EXPECT_EQ(sys().TestState(), tsStop);
    EXPECT_TRUE(Asked()) << "over 5 s of loading: the operator decides, as after a stop";
    const QStringList errors = Dialog("error");
    ASSERT_EQ(errors.size(), 1) << qPrintable(system->window.dialog.calls.join('\n'));
    EXPECT_TRUE(errors[0].contains(U("与控制器失去联系"))) << qPrintable(errors[0]);
    EXPECT_TRUE(ControllerCalls().contains("Stop"));
    EXPECT_EQ(Tick(250), tsNone);
    EXPECT_EQ(test->BlockCount(), 0) << "no break was stored";
}

TEST_F(RunFrames, TheEntryWaitsForNewFramesWhenTheTickIsFasterThanTheFrames)
{
    // Three rising readings asked for; a new frame every third tick.
    LoadRun([](pugi::xml_node root) { SetTp(root, "TP23", "3"); });
    ASSERT_TRUE(test->Run());
    double force = 4;
    for (int tick = 0; tick < 30 && sys().TestState() == tsBefore; ++tick) {
        machine().force.stalled = tick % 3 != 0;
        if (!machine().force.stalled)
            force += 1;
        Tick(force, 20);
    }
    EXPECT_EQ(sys().TestState(), tsEntry) << qPrintable(Status(5));
    ASSERT_EQ(test->Record().LastSample(), 2) << "the three rising readings, one per frame";
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(test->Record().Sample(i).Load, float(6000 + 1000 * i)) << i;
        EXPECT_NEAR(test->Record().Sample(i).Time, 0.06 * i, 1e-4) << i;
    }
}

TEST_F(RunFrames, EntryReadingsKeepTheirTenthsAfterThirtyDays)
{
    LoadRun([](pugi::xml_node root) { SetTp(root, "TP23", "3"); });
    clock->now = qint64(30) * 24 * 3600 * 1000; // the program started 30 days ago
    ASSERT_TRUE(test->Run());
    for (double f : {5.0, 6.0, 7.0, 8.0})
        Tick(f);
    ASSERT_EQ(sys().TestState(), tsEntry);
    ASSERT_EQ(test->Record().LastSample(), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(test->Record().Sample(i).Time, 0.1 * i, 1e-4) << i;
    EXPECT_EQ(Tick(9), tsTest);
    EXPECT_NEAR(test->Record().Sample(3).Time, 0.3, 1e-3) << "the block clock continues from the replay";
}

TEST_F(RunFrames, TheHighestFrameOfALateTickIsTheBlocksPeak)
{
    LoadRun();
    LoadPastTheArmForce();
    const int before = test->Record().LastSample();
    const float lastTime = test->Record().Sample(before).Time;
    // A tick held back: the specimen broke at 290 kN 0.3 s before the newest
    // frame, which shows the load falling already.
    machine().force.peak = 290000;
    machine().force.peakAgo = 0.3;
    Tick(240, 1000);
    machine().force.peak = 0;
    ASSERT_EQ(test->Record().LastSample(), before + 2) << "the peak, then the newest frame";
    const TTestSample& peak = test->Record().Sample(before + 1);
    EXPECT_FLOAT_EQ(peak.Load, 290000);
    EXPECT_NEAR(peak.Time, lastTime + 0.7, 1e-3) << "at its own frame's time";
    EXPECT_FLOAT_EQ(test->Record().Sample(before + 2).Load, 240000);
    EXPECT_FLOAT_EQ(test->Record().PeakLoad(), 290000);
    for (int i = 0; i < 5 && sys().TestState() == tsTest; ++i)
        Tick(200);
    ASSERT_EQ(sys().TestState(), tsFinally) << "the fall from the peak is the break";
    EXPECT_EQ(Tick(0), tsNone);
    EXPECT_EQ(test->Block(0).Text1, "12.9") << "290 kN over 150 mm x 150 mm";

    // A frame of a tick that is no new peak of the block leaves the record alone.
    ASSERT_TRUE(test->Run());
    ASSERT_NO_FATAL_FAILURE(EnterLoading());
    Tick(100);
    const int count = test->Record().LastSample();
    machine().force.peak = 60000;
    Tick(50);
    EXPECT_EQ(test->Record().LastSample(), count + 1);
    EXPECT_FLOAT_EQ(test->Record().PeakLoad(), 100000);
}

// The program held up 1.5 s between the device's read of a frame and the
// tick that takes it: the reading is stored when its frame was fresh, not
// when the tick came; the next tick's frames (read after the hold) follow
// at their own times, the peak among them before the newest.
TEST_F(RunFrames, AReadingTakenLateIsStoredAtItsFramesTime)
{
    LoadRun();
    LoadPastTheArmForce();
    const int before = test->Record().LastSample();
    const float lastTime = test->Record().Sample(before).Time;
    // Read 0.1 s after the tick before, taken 1.6 s after it.
    machine().force.frameAge = 1.5;
    Tick(254, 1600);
    machine().force.frameAge = 0;
    ASSERT_EQ(test->Record().LastSample(), before + 1);
    EXPECT_FLOAT_EQ(test->Record().Sample(before + 1).Load, 254000);
    EXPECT_NEAR(test->Record().Sample(before + 1).Time, lastTime + 0.1, 1e-3) << "when its frame was fresh";
    // The frames read after the hold: the highest of them 0.7 s before the newest.
    machine().force.peak = 300000;
    machine().force.peakAgo = 0.7;
    Tick(290);
    machine().force.peak = 0;
    ASSERT_EQ(test->Record().LastSample(), before + 3);
    EXPECT_FLOAT_EQ(test->Record().Sample(before + 2).Load, 300000);
    EXPECT_NEAR(test->Record().Sample(before + 2).Time, lastTime + 1.0, 1e-3) << "the peak at its own frame's time";
    EXPECT_FLOAT_EQ(test->Record().Sample(before + 3).Load, 290000);
    EXPECT_NEAR(test->Record().Sample(before + 3).Time, lastTime + 1.7, 1e-3) << "a fresh frame at the tick";
    // The ticks after read fresh frames again: stored at the tick.
    Tick(280);
    EXPECT_NEAR(test->Record().Sample(before + 4).Time, lastTime + 1.8, 1e-3);
}

// The reading before the hold came from a frame 50 ms old, young enough to
// count as its tick's own and stored at the tick; the held tick's frame came
// 20 ms after that one on the controller's clock. Moved back by its whole
// age it would fall before the reading before: it follows it by the 20 ms
// instead, not 1.6 s later at the tick.
TEST_F(RunFrames, AReadingTakenLateRightAfterAYoungFrameFollowsIt)
{
    LoadRun();
    LoadPastTheArmForce();
    machine().force.frameAge = 0.05;
    Tick(254);
    const int before = test->Record().LastSample();
    const float lastTime = test->Record().Sample(before).Time;
    machine().force.frameAge = 1.6 + 0.05 - 0.02;
    Tick(255, 1600);
    machine().force.frameAge = 0;
    ASSERT_EQ(test->Record().LastSample(), before + 1);
    EXPECT_NEAR(test->Record().Sample(before + 1).Time, lastTime + 0.02, 1e-3);
    Tick(320);
    EXPECT_NEAR(test->Record().Sample(before + 2).Time, lastTime + 1.7, 1e-3) << "the next tick's fresh frame";
}

// A reading stored late would show the load hardly rising over the hold: a
// slope detector asking for one low slope would take it for the break.
TEST_F(RunFrames, AReadingTakenLateShowsNoFallingSlope)
{
    LoadRun([](pugi::xml_node root) {
        SetTp(root, "TP31", "False");
        SetTp(root, "TP35", "50");
        SetTp(root, "TP37", "1");
    });
    LoadPastTheArmForce();
    double force = 250;
    while (test->Record().SlopeWindow() == 0 && force < 400)
        ASSERT_EQ(Tick(force += 4), tsTest) << force;
    ASSERT_GT(test->Record().SlopeWindow(), 0) << "the slope window is set";
    machine().force.frameAge = 1.5;
    EXPECT_EQ(Tick(force += 4, 1600), tsTest) << qPrintable(Status(5));
    machine().force.frameAge = 0;
    // The frames of the hold: the load rose 40 kN/s all along.
    EXPECT_EQ(Tick(force += 64), tsTest) << qPrintable(Status(5));
    EXPECT_EQ(Tick(force += 4), tsTest);
    EXPECT_FALSE(ControllerCalls().contains("Stop"));
}

namespace {

struct HeldCode
{
    const char* name;
    int code;
    int ticks; // of 100 ms
    TTestState state;
};

} // namespace

TEST_F(RunFrames, OnlyCommandsUnconfirmedForTheLostContactTimeEndTheRun)
{
    const HeldCode cases[] = {
        {"unconfirmed for 9.9 s", 254, 99, tsTest},
        {"unconfirmed for 10 s", 254, 100, tsStop},
        {"idle protection for 30 s", 1, 300, tsTest},
    };
    for (const HeldCode& c : cases) {
        SCOPED_TRACE(c.name);
        LoadRun();
        ASSERT_TRUE(test->Run());
        ASSERT_NO_FATAL_FAILURE(EnterLoading());
        system->window.dialog.calls.clear();
        system->window.dialog.answers = {false};
        machine().device.connect.errorCode = c.code;
        // The first tick that shows the code starts its time.
        for (int i = 0; i <= c.ticks && sys().TestState() == tsTest; ++i)
            Tick(20);
        EXPECT_EQ(sys().TestState(), c.state);
        if (c.state == tsStop) {
            const QStringList errors = Dialog("error");
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].contains(U("与控制器失去联系"))) << qPrintable(errors[0]);
            EXPECT_TRUE(errors[0].contains(U("254"))) << qPrintable(errors[0]);
        } else {
            EXPECT_EQ(Dialog("error"), QStringList());
        }
        machine().device.connect.errorCode = 0;
        test->Stop();
        Tick(20);
        TearDown();
        SetUp();
    }
}
