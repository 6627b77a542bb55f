// The force channels read the controller frame by frame: each new frame is
// told once, the highest frame of a late tick is kept beside the newest, a
// record of the link before a reconnection shows no force, and zeroing and
// the channel check before a run take only a frame sent after they began.
#include "tests/device/VekFixture.h"

#include <algorithm>

namespace {

constexpr quint16 kZeroChannel = 0x0002;

class Frames : public VekFixture
{
protected:
    TExportChannelLoad& Channel0() { return device->LoadChannel(0); }

    // Channel 0 loaded towards target (N) at speed (N/s), held there.
    void StartLoading(double target, double speed)
    {
        TStepValue step;
        step.SpeedChannel = &device->ControlChannel(0);
        step.Speed = speed;
        step.TargetChannel = &device->ControlChannel(0);
        step.Target = target;
        step.Hold = 65535;
        ASSERT_TRUE(device->GetController()->RunStep(step));
    }
    void LoadTo(double target)
    {
        ASSERT_NO_FATAL_FAILURE(StartLoading(target, 50000));
        for (int i = 0; i < 100 && device->GetController()->GetDeviceState() != dsKeep; ++i)
            Tick();
        Ticks(2);
    }
    QString StoredZero() { return FileValue(file, QStringLiteral("SAMPLELIST/SP00/CALI")); }
};

} // namespace

TEST_F(Frames, EachNewFrameIsToldOnceAndALinkWithoutFramesTellsNone)
{
    Open();
    Ticks(3);
    const TChannelFrame first = Channel0().CurrentFrame();
    EXPECT_GT(first.Sequence, 0u);
    Tick();
    const TChannelFrame second = Channel0().CurrentFrame();
    EXPECT_GT(second.Sequence, first.Sequence) << "a frame every 50 ms, a tick every 100 ms";
    EXPECT_GT(second.Time, first.Time) << "the controller's own clock";
    EXPECT_EQ(Channel0().LostContactMs(), 10000);

    link->DropRealtime = true;
    Tick();
    const quint64 last = Channel0().CurrentFrame().Sequence;
    for (int i = 0; i < 5; ++i) {
        Tick();
        EXPECT_EQ(Channel0().CurrentFrame().Sequence, last) << "tick " << i << ": the same frame, no new one";
    }
    link->DropRealtime = false;
    Tick();
    EXPECT_GT(Channel0().CurrentFrame().Sequence, last);
}

TEST_F(Frames, TheHighestFrameOfALateTickIsKeptBesideTheNewest)
{
    TSimOptions options;
    options.Machine.FailureLoad = 60000;
    options.Machine.FallTime = 0.1;
    Open(options);
    Ticks(3);
    ASSERT_NO_FATAL_FAILURE(StartLoading(100000, 20000));
    for (int i = 0; i < 100 && Force(0) < 50000; ++i)
        Tick();
    ASSERT_GE(Force(0), 50000);
    ASSERT_LT(Force(0), 55000);
    // The program's tick is held back 1.5 s while the controller goes on
    // sending frames: the specimen breaks at 60 kN meanwhile.
    for (int i = 0; i < 75; ++i) {
        clock.Advance(20);
        link->Run();
    }
    Tick(0);
    const TChannelFrame newest = Channel0().CurrentFrame();
    const TChannelFrame peak = Channel0().PeakFrame();
    EXPECT_EQ(Force(0), newest.Value) << "the channel's value is the newest frame's";
    EXPECT_LT(newest.Value, 30000) << "fallen after the break";
    EXPECT_NEAR(peak.Value, 60000, 1000) << "the highest frame: a frame's loading below the break";
    EXPECT_LT(peak.Time, newest.Time);
    EXPECT_GT(peak.Time, newest.Time - 1.5);
    Tick();
    EXPECT_EQ(Channel0().PeakFrame().Value, Channel0().CurrentFrame().Value) << "a tick later only newer frames count";
}

TEST_F(Frames, AfterAReconnectionNoForceIsShownOrCheckedUntilANewFrame)
{
    Open();
    Ticks(3);
    ASSERT_NO_FATAL_FAILURE(LoadTo(2000));
    EXPECT_FALSE(device->CheckChannel(0)) << "loaded beyond the entry force of 1 kN";
    EXPECT_EQ(stand.dialog.calls, QStringList({"error: 初始值过大,请清零!"}));
    stand.dialog.calls.clear();

    // The controller restarted at rest; the link is opened again.
    link->Restart(TSimOptions());
    ASSERT_TRUE(device->Link().Reconnect());
    sys().RefreshSampleIndex();
    EXPECT_EQ(Force(0), 0) << "the force of the link before is gone";
    EXPECT_EQ(Channel0().CurrentFrame().Sequence, 0u);
    EXPECT_TRUE(device->CheckChannel(0)) << "the machine at rest, read from a new frame";
    EXPECT_EQ(stand.dialog.calls, QStringList());
    Tick();
    EXPECT_NEAR(Force(0), 0, 0.01);
    EXPECT_GT(Channel0().CurrentFrame().Sequence, 0u);

    link->DropRealtime = true;
    EXPECT_FALSE(device->CheckChannel(0)) << "no frame: no check";
    EXPECT_EQ(stand.dialog.calls, QStringList({"error: 没有收到控制器的实时数据!"}));
}

TEST_F(Frames, AZeroNeedsAFrameSentAfterItWasAskedFor)
{
    Open();
    Ticks(3);
    ASSERT_NO_FATAL_FAILURE(LoadTo(20000));
    // The controller restarts at rest and sends no frame until it is
    // initialised again; the link still holds the frame of 20 kN.
    link->Restart(TSimOptions());
    link->Writes.clear();
    Channel0().Zero();
    EXPECT_EQ(stand.dialog.calls, QStringList({"error: 清零失败!\n没有收到控制器的实时数据"}));
    const std::vector<quint16> sent = link->Commands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kZeroChannel), 0) << "no zero from the stale frame";
    EXPECT_EQ(StoredZero(), "0");
    EXPECT_EQ(Channel0().ZeroCode(), 0);
}
