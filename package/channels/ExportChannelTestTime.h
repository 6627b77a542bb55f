#pragma once

#include "package/channels/ExportChannel.h"

// Which value routine a test-time channel runs. Both correct the clock by the
// force under a load step; they differ in two points:
// - Calibration (the device's calibration run): only a rising force under a
//   loading step (Rate > 0) moves the clock, and the corrected clock jumps to
//   the real clock whenever that is ahead of it;
// - TestMethod (the test-method plug-ins' blocks): a falling force under an
//   unloading step (Rate < 0) moves the clock as well, and while the force
//   does not move the corrected clock advances by the elapsed clock time only.
enum class TTestTimeRoutine { Calibration, TestMethod };

// The elapsed time of a run or block (key ECTIME), s: the time since the run
// entered its measuring phase, read from a clock channel (the channel named
// by this channel's value, normally "APP.TIME") and, with a Factor above 0,
// advanced while the force moves by the force change divided by the
// commanded loading speed. The value moves only while the test state is
// tsEntry, tsTest or tsFinally.
class QUENDA_EXPORT TExportChannelTestTime : public TExportChannel
{
public:
    // The context is borrowed; nullptr takes the system's.
    explicit TExportChannelTestTime(IChannelContext* context = nullptr,
                                    TTestTimeRoutine routine = TTestTimeRoutine::Calibration);
    ~TExportChannelTestTime() override;

    // StartTime := the source's reading; value, maximum and LastAux := 0;
    // Adjusted and LastSource := StartTime.
    void Start();
    // Moves the start: the value grows by the old start - newStart.
    void ShiftStart(double newStart);
    // Keeps the clock channel (borrowed); nullptr looks the channel named by
    // the value up in the channel manager. A bound source sets Adjusted and
    // LastSource to its reading.
    void Bind(IExportChannel* source);
    // The force channel of the run (borrowed; nullptr: none); LastAux := its reading.
    void SetAux(IExportChannel* channel);
    // Drops both channels (before their publishers go).
    void Unbind();

    IExportChannel* Source() const { return m_source; }
    IExportChannel* Aux() const { return m_aux; }
    double StartTime() const { return m_startTime; }
    TTestTimeRoutine Routine() const { return m_routine; }

    double Rate = 0;   // speed of the current load step, force units per s; negative when unloading; 0 while holding
    double Factor = 0; // weight of the force-based correction; 0 switches it off

protected:
    void GetCurrValue() override;

private:
    static bool Measuring();
    // Whether the force a moved in the direction of the current step.
    bool Moving(double a) const;

    const TTestTimeRoutine m_routine;
    IExportChannel* m_source = nullptr;
    IExportChannel* m_aux = nullptr;
    double m_startTime = 0;
    double m_lastAux = 0;
    double m_adjusted = 0;
    double m_lastSource = 0;
};
