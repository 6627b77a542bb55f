#pragma once

#include "plugins/device/calibration/VekProcedure.h"

#include "package/channels/FrameWatch.h"
#include "plugins/device/model/AxisList.h"

#include <QString>

#include <vector>

class IVekChartListener;
class TVekTest;

// The ticks of a calibration run as the main window's timer drives them
// (Step): the start, the wait for the entry force and its rising window, the
// load curve (one sample per new real-time frame of the force channel), the
// approach to each check point in automatic mode, the captures, the stop and
// the record saved after it, and the watch on the controller's link. Times
// are the device clock's milliseconds. Owned by the calibration run, whose
// device, channel bindings, procedure, record files and procedure panel it
// uses; the run starts it before every run.
class TVekCaliRun
{
public:
    // Samples are stored in blocks of this many records.
    static constexpr int kSampleBlock = 1024;
    // Captures are at least this far apart, ms.
    static constexpr quint32 kCaptureSpacingMs = 2000;

    explicit TVekCaliRun(TVekTest& test);

    // After loading: no sample stored, the charts cleared, room for a block of samples.
    void ResetSamples();
    // The samples' room given back (the run is closed).
    void FreeSamples();
    // A new run: the measured points cleared, the judge and the check points
    // taken from the procedure, the curve cleared, the clocks, frame watch and
    // time channel started; in automatic mode the load towards the first
    // point, in manual mode the fast step towards 1.1 x the last one. False
    // when the controller refused the first point's step: the machine is
    // stopped, the operator told, and the run does not start.
    bool Start();
    // One tick by the test state. A run whose controller is out of reach
    // ends, and the stop's failure is reported rather than a stopped machine
    // claimed. True unless the state is tsNone after it.
    bool Step();
    // The panel's capture command: the force and the raw code of a frame
    // sent after it for the next point (only in tsTest, captures
    // kCaptureSpacingMs apart); after the last point the machine stops.
    void Capture();
    // Stops the machine and ends the run; a reason given (a lost link) is
    // shown once the state is set, before the stop's failure and the record's
    // questions; the record is saved when at least two points were captured
    // or the run was finishing. False when the stop failed.
    bool Stop(const QString& reason = QString());
    // The reason why the run's link counts as lost (not connected, no frame
    // for the lost-contact time, frames again after a break, commands
    // unconfirmed as long) or the run gets no readings (a channel's beyond
    // its table even with the calibration's room); empty when neither.
    QString LinkLost();

    // The charts showing the run's samples.
    void EnrolChart(IVekChartListener* chart) { m_charts.push_back(chart); }
    void LeaveChart(IVekChartListener* chart) { std::erase(m_charts, chart); }

    // The stored samples of the current run, oldest first.
    std::vector<TTestData> StoredSamples() const;
    int PointIndex() const { return m_pointIndex; }
    // Records saved since the run was loaded.
    int SavedRecords() const { return m_savedRecords; }

private:
    // The step towards the current point; false when the controller refused it.
    bool NextPoint();
    void WaitEntry();
    bool WindowRising(float load);
    void EntryReached();
    // A sample of the tick when the force channel has a fresh reading.
    void RecordSample();
    // A sample of the reading taken last.
    void AddReading();
    void AddSample(const TTestData& sample);
    void ClearCurve();
    void SaveResults();
    quint32 NowMs() const;
    // The device clock's ms, never wrapping.
    qint64 ClockMs();

    TVekTest& m_test;
    std::vector<TTestData> m_samples;  // size() is the capacity
    int m_lastIndex = -1;
    std::vector<IVekChartListener*> m_charts;  // enrolled, borrowed
    TTestJudge m_judge;
    std::vector<float> m_points;
    int m_pointIndex = 0;
    quint32 m_lastCaptureTick = 0;
    bool m_slowPending = false;
    double m_switchAt = 0;
    TFrameWatch m_watch;         // the force channel's readings of the run
    TCodeHold m_unconfirmed;     // how long the controller has not confirmed the commands
    qint64 m_runStart = 0;       // ClockMs() at the start of the run
    quint32 m_clockReading = 0;  // for ClockMs
    qint64 m_clockMs = 0;
    int m_savedRecords = 0;
};
