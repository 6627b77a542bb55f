// The calibration run of channel SP00 on the simulator: the three load
// modes to three check points with the codes of a load cell that reads 0.5 %
// high, entry detection over a window of rising samples, captures only in
// tsTest and 2000 ms apart, and the stop rules (what is saved, a stop the
// controller does not take, a link lost during a run).
#include "tests/device/calibration/CalibrationFixture.h"

#include "package/channels/ExportChannelTestTime.h"

#include <algorithm>
#include <cmath>

namespace {

using Values = std::vector<std::pair<QString, QString>>;

// The cell reads 10.05 counts/N where the table says 10: every force shows
// 0.5 % high and every code is 10.05 x the true force.
TSimOptions HighCell()
{
    TSimOptions options;
    options.Machine.CountsPerNewton = {10.05, 1.0};
    // The controller holds the definition's table, made for a cell of 10 counts/N.
    std::string error;
    EXPECT_TRUE(options.Set("0:CALI=600000:60000,1200000:120000,1800000:180000,2400000:240000,3000000:300000", error))
        << error;
    return options;
}

Values Mode(int mode, int window = 0)
{
    return {{QStringLiteral("TEST00"), QString::number(mode)}, {QStringLiteral("TEST01"), QStringLiteral("1")},
            {QStringLiteral("TEST02"), QStringLiteral("10")},   {QStringLiteral("TEST03"), QStringLiteral("2")},
            {QStringLiteral("TEST04"), QStringLiteral("5")},    {QStringLiteral("TEST21"), QString::number(window)}};
}

const QStringList kPoints{QStringLiteral("20"), QStringLiteral("40"), QStringLiteral("60")};

class CalibrationRun : public CalibrationFixture
{
protected:
    // Loads to each check point (by the shown force, kN), waits out the
    // spacing of captures and captures it.
    void CaptureAt(const QStringList& points, int count)
    {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(LoadUntil(points[i].toDouble() * 1000)) << "point " << i;
            for (int t = 0; t < 20; ++t)
                RunTick();  // 2000 ms since the last capture
            run->CaliRun().Capture();
            ASSERT_EQ(run->CaliRun().PointIndex(), i + 1) << "point " << i;
        }
    }

    // Each captured point: its code is what the cell reported at the shown
    // force (the shown force rests on the frame of the tick before, so they
    // differ by at most one tick of loading at 10 kN/s), it was captured at
    // or past its check value, and its error is measured against it.
    void ExpectMeasured(int count)
    {
        const auto& rows = run->Procedure().Rows();
        for (int i = 0; i < count; ++i) {
            const double shown = rows[size_t(i)].Measured.toDouble();  // kN, by the table of 10 counts/N
            const double check = rows[size_t(i)].Check.toDouble();
            EXPECT_NEAR(rows[size_t(i)].Code.toDouble(), shown * 10000, 10100.0) << "point " << i;
            EXPECT_GE(shown, check) << "point " << i;
            EXPECT_NEAR(rows[size_t(i)].Error.toDouble(), (shown / check - 1) * 100, 0.006) << "point " << i;
        }
    }

    bool MachineStill() { return link->Sim().Machine().CurrentMotion() != TSimMachine::Motion::Ramp; }
};

TEST_F(CalibrationRun, AutomaticModeLoadsFastThenSlowTowardsEachPointAndStopsAfterTheLast)
{
    OpenRun(HighCell(), Mode(1), kPoints);
    ASSERT_TRUE(run->Run()) << stand.dialog.calls.join('\n').toStdString();
    EXPECT_EQ(sys().TestState(), tsBefore);
    ASSERT_TRUE(TickUntil(tsTest));
    CaptureAt(kPoints, 3);
    EXPECT_EQ(sys().TestState(), tsFinally);
    EXPECT_TRUE(MachineStill());
    ExpectMeasured(3);

    RunTick();
    EXPECT_EQ(sys().TestState(), tsNone);
    EXPECT_EQ(run->CaliRun().SavedRecords(), 1);

    // Fast to each point, slow from 5 kN before it towards point + 50 kN.
    const QStringList status = Status5();
    EXPECT_EQ(status.first(), QStringLiteral("开始校准"));
    for (const char* step : {"加载速度:10kN/s 目标值:20kN 保持时间:65535s", "加载速度:2kN/s 目标值:70kN 保持时间:65535s",
                             "加载速度:10kN/s 目标值:40kN 保持时间:65535s", "加载速度:2kN/s 目标值:90kN 保持时间:65535s",
                             "加载速度:2kN/s 目标值:110kN 保持时间:65535s"})
        EXPECT_TRUE(status.contains(QString::fromUtf8(step))) << step << "\n" << status.join('\n').toStdString();
}

TEST_F(CalibrationRun, ManualModeSendsOneFastStepAndForceDisplayModeNone)
{
    for (int mode : {2, 0}) {
        SCOPED_TRACE(mode);
        stand.window.statusLog.clear();
        OpenRun(HighCell(), Mode(mode), kPoints);
        ASSERT_TRUE(run->Run());
        Ticks(5);
        if (mode == 2) {
            EXPECT_TRUE(Status5().contains(QStringLiteral("加载速度:10kN/s 目标值:66kN 保持时间:65535s")));
        } else {
            EXPECT_TRUE(MachineStill());
            EXPECT_FALSE(Status5().join(' ').contains(QStringLiteral("加载速度")));
            // The operator loads the machine by other means.
            TStepValue step;
            step.SpeedChannel = step.TargetChannel = &device->ControlChannel(0);
            step.Speed = 10000;
            step.Target = 70000;
            step.Hold = 65535;
            ASSERT_TRUE(device->GetController()->RunStep(step));
        }
        ASSERT_TRUE(TickUntil(tsTest));
        CaptureAt(kPoints, 3);
        ExpectMeasured(3);
        EXPECT_TRUE(TickUntil(tsNone, 3));
        EXPECT_EQ(run->CaliRun().SavedRecords(), 1);
        EXPECT_TRUE(MachineStill());
        TearDown();
    }
}

TEST_F(CalibrationRun, EntryNeedsAWindowOfRisingForcesAndReplaysItFromTimeZero)
{
    // The replayed times keep their tenths however long the machine has run.
    for (quint32 start : {1000u, 30u * 24 * 3600 * 1000}) {
        SCOPED_TRACE(start);
        clock.Set(start);
        OpenRun(TSimOptions(), Mode(1, 5), kPoints);
        ASSERT_TRUE(run->Run());
        int buffered = 0;
        while (sys().TestState() == tsBefore && buffered < 100) {
            RunTick();
            if (Force(0) >= 1000)
                ++buffered;
        }
        // Buffering starts at the tick the force reaches 1 kN; the entry comes
        // with the sixth buffered tick, the oldest of the last five above 1 kN.
        EXPECT_EQ(sys().TestState(), tsEntry);
        EXPECT_GE(buffered, 6);
        const std::vector<TTestData> samples = run->CaliRun().StoredSamples();
        ASSERT_EQ(samples.size(), 5u);
        for (size_t i = 0; i < samples.size(); ++i) {
            EXPECT_NEAR(samples[i].time, 0.1 * double(i), 1e-4);
            if (i > 0) {
                EXPECT_GT(samples[i].load, samples[i - 1].load);
            }
        }
        EXPECT_GE(samples[0].load, 1000.f);
        RunTick();
        EXPECT_EQ(sys().TestState(), tsTest);
        const std::vector<TTestData> next = run->CaliRun().StoredSamples();
        ASSERT_EQ(next.size(), 6u);
        EXPECT_NEAR(next[5].time, 0.5, 0.02);  // the time continues from the replayed samples
        TearDown();
    }
}

TEST_F(CalibrationRun, OnlyNewFramesCountWhenTheTickIsFasterThanTheFrames)
{
    OpenRun(TSimOptions(), Mode(1, 5), kPoints);
    ASSERT_TRUE(run->Run());
    // A tick every 20 ms, a frame every 50 ms: two ticks in three see the
    // frame of the tick before again.
    for (int i = 0; i < 300 && sys().TestState() != tsTest; ++i)
        RunTick(20);
    ASSERT_EQ(sys().TestState(), tsTest) << "five rising readings, one per frame";
    for (int i = 0; i < 50; ++i)
        RunTick(20);
    const std::vector<TTestData> samples = run->CaliRun().StoredSamples();
    ASSERT_GT(samples.size(), 20u);
    for (size_t i = 1; i < samples.size(); ++i)
        EXPECT_GT(samples[i].load, samples[i - 1].load) << "sample " << i << ": each a new frame of a rising load";
    EXPECT_LT(samples.size(), 5u + 50u / 2) << "one sample per frame, not per tick";
}

TEST_F(CalibrationRun, WithoutNewFramesNothingIsRecordedOrCapturedAndTheRunEndsAsALostLink)
{
    // Frames lost on the way, and frames the controller no longer sends.
    for (bool uploadStopped : {false, true}) {
        SCOPED_TRACE(uploadStopped);
        OpenRun(TSimOptions(), Mode(1), kPoints);
        ASSERT_TRUE(run->Run());
        ASSERT_TRUE(TickUntil(tsTest));
        if (uploadStopped)
            ASSERT_TRUE(device->ControllerObject().Adapter().ContinuousUpload(true));  // stops it
        else
            link->DropRealtime = true;
        // The frames on their way before are taken.
        RunTick();
        RunTick();
        const size_t recorded = run->CaliRun().StoredSamples().size();
        stand.dialog.calls.clear();
        RunTick();
        run->CaliRun().Capture();
        EXPECT_EQ(run->CaliRun().PointIndex(), 0) << "no point from a frame of before";
        EXPECT_EQ(Status5().last(), QStringLiteral("没有收到控制器的实时数据, 未采集!"));
        // The lost-contact time of the definition is 1 s.
        EXPECT_TRUE(TickUntil(tsStop, 11));
        EXPECT_EQ(run->CaliRun().StoredSamples().size(), recorded) << "no sample without a new frame";
        EXPECT_EQ(Status5().last(), QStringLiteral("试验停止:与控制器失去联系"));
        EXPECT_TRUE(stand.dialog.calls.contains(QStringLiteral("error: 试验停止:与控制器失去联系")))
            << stand.dialog.calls.join('\n').toStdString();
        link->DropRealtime = false;
        TearDown();
    }
}

// No frame comes for 0.4 s (more than the keep-alive interval DS14 of
// 0.2 s here, less than what rounds to the lost-contact time of 1 s), then
// they come again: what the force did in between is unknown. A capture that
// meets the first frame after the gap takes no point, and the run ends as
// at a lost link.
TEST_F(CalibrationRun, NoPointIsCapturedAcrossAGapInTheFrames)
{
    // A gap is a pause longer than the keep-alive interval and ten of the
    // controller's own frame steps: 10 ms frames, so 0.4 s is one.
    TSimOptions options;
    options.RateMs = 10;
    OpenRun(options, Mode(1), kPoints);
    TVekAdapter& adapter = device->ControllerObject().Adapter();
    TVekTiming timing = adapter.Timing();
    timing.DS14 = 200;
    adapter.SetTiming(timing);
    ASSERT_TRUE(run->Run());
    ASSERT_TRUE(LoadUntil(20000));
    for (int t = 0; t < 20; ++t)
        RunTick();  // the spacing of captures
    ASSERT_EQ(sys().TestState(), tsTest);
    link->DropRealtime = true;
    for (int t = 0; t < 4; ++t)
        RunTick();
    link->DropRealtime = false;
    ASSERT_EQ(sys().TestState(), tsTest) << "0.4 s without frames is no lost link yet";
    run->CaliRun().Capture();  // the operator's hot key, between two ticks
    EXPECT_EQ(run->CaliRun().PointIndex(), 0) << "a point taken across the gap";
    EXPECT_TRUE(TickUntil(tsStop, 3));
    EXPECT_EQ(Status5().last(), QStringLiteral("试验停止:与控制器失去联系"));
}

TEST_F(CalibrationRun, CapturesOnlyInTestStateAndTwoSecondsApart)
{
    OpenRun(TSimOptions(), Mode(1), kPoints);
    run->CaliRun().Capture();  // tsNone
    ASSERT_TRUE(run->Run());
    run->CaliRun().Capture();  // tsBefore
    EXPECT_EQ(run->CaliRun().PointIndex(), 0);
    ASSERT_TRUE(TickUntil(tsTest));
    run->CaliRun().Capture();
    EXPECT_EQ(run->CaliRun().PointIndex(), 1);
    for (int t = 0; t < 19; ++t)
        RunTick();
    run->CaliRun().Capture();  // 1900 ms later
    EXPECT_EQ(run->CaliRun().PointIndex(), 1);
    RunTick();
    run->CaliRun().Capture();  // 2000 ms later
    EXPECT_EQ(run->CaliRun().PointIndex(), 2);
}

TEST_F(CalibrationRun, StopSavesOnlyWithTwoCapturedPoints)
{
    for (int captured : {1, 2}) {
        SCOPED_TRACE(captured);
        OpenRun(TSimOptions(), Mode(1), kPoints);
        ASSERT_TRUE(run->Run());
        ASSERT_TRUE(TickUntil(tsTest));
        CaptureAt(kPoints, captured);
        EXPECT_TRUE(run->Stop());
        EXPECT_EQ(sys().TestState(), tsStop);
        EXPECT_EQ(Status5().last(), QStringLiteral("试验停止"));
        EXPECT_EQ(run->CaliRun().SavedRecords(), captured == 2 ? 1 : 0);
        Ticks(3);
        EXPECT_TRUE(MachineStill());
        RunTick();
        EXPECT_EQ(sys().TestState(), tsNone);
        EXPECT_EQ(run->CaliRun().SavedRecords(), captured == 2 ? 1 : 0);  // not saved again
        TearDown();
    }
}

TEST_F(CalibrationRun, AStopTheControllerDoesNotTakeIsReportedAfterTheRunEnded)
{
    OpenRun(TSimOptions(), Mode(1), kPoints);
    ASSERT_TRUE(run->Run());
    ASSERT_TRUE(TickUntil(tsTest));
    link->Down = true;
    stand.dialog.calls.clear();
    EXPECT_FALSE(run->Stop());
    EXPECT_EQ(sys().TestState(), tsStop);
    EXPECT_NE(Status5().last(), QStringLiteral("试验停止"));
    EXPECT_TRUE(stand.dialog.calls.join('\n').contains(QStringLiteral("error: 设备[VEK01]停止失败!")))
        << stand.dialog.calls.join('\n').toStdString();
}

TEST_F(CalibrationRun, ALostLinkEndsTheRun)
{
    OpenRun(TSimOptions(), Mode(1), kPoints);
    ASSERT_TRUE(run->Run());
    ASSERT_TRUE(TickUntil(tsTest));
    link->Down = true;
    EXPECT_TRUE(TickUntil(tsStop, 30));
    EXPECT_NE(Status5().last(), QStringLiteral("试验停止"));
    // The controller's own watchdog ends the loading once the host is silent.
    link->Down = false;
    EXPECT_TRUE(TickUntil(tsNone, 3));
}

TEST_F(CalibrationRun, AFirstStepTheControllerRefusesStartsNoRun)
{
    // 5000000 kN is past the 32-bit target field of a step: the controller
    // refuses the load towards the first point.
    OpenRun(TSimOptions(), Mode(1), {QStringLiteral("5000000"), QStringLiteral("6000000")});
    stand.dialog.calls.clear();
    link->Writes.clear();
    EXPECT_FALSE(run->Run());
    EXPECT_EQ(sys().TestState(), tsNone) << "no run waits for an entry force that never comes";
    EXPECT_TRUE(stand.dialog.calls.contains(QStringLiteral("error: 发送失败!")))
        << stand.dialog.calls.join('\n').toStdString();
    EXPECT_TRUE(Status5().contains(QStringLiteral("发送加载步骤失败!"))) << Status5().join('\n').toStdString();
    const std::vector<quint16> commands = link->Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), Vek::Cmd::LoadStep), 0);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), Vek::Cmd::Stop), 1) << "the machine is stopped all the same";
    Ticks(3);
    EXPECT_EQ(sys().TestState(), tsNone);
    EXPECT_TRUE(MachineStill());
    EXPECT_EQ(run->CaliRun().SavedRecords(), 0);
}

TEST_F(CalibrationRun, AClosedRunKeepsNoSamples)
{
    OpenRun(TSimOptions(), Mode(1), kPoints);
    ASSERT_TRUE(run->Run());
    ASSERT_TRUE(TickUntil(tsTest));
    for (int i = 0; i < 5; ++i)
        RunTick();
    ASSERT_FALSE(run->CaliRun().StoredSamples().empty());
    EXPECT_TRUE(run->CloseTest());
    EXPECT_TRUE(run->CaliRun().StoredSamples().empty());
}

TEST_F(CalibrationRun, UpAndPositionOnlyWithoutARun)
{
    OpenRun(TSimOptions(), Mode(1), kPoints);
    ASSERT_TRUE(run->Run());
    link->Writes.clear();
    EXPECT_FALSE(run->Up());
    EXPECT_FALSE(run->Position());
    EXPECT_TRUE(link->Commands().empty());
}

} // namespace
