#pragma once

#include "channels/ExportChannel.h"

namespace TestMethod {

// The elapsed time of a block (key ECTIME), s: the time since the block
// entered its measuring phase, read from a clock channel (the channel named
// by the value, normally "APP.TIME"). With a Factor above 0 the clock is
// advanced, while the force moves in the direction of the current load step,
// by the force change divided by the step's speed. The value moves only
// while the test state is tsEntry, tsTest or tsFinally.
//
// Unlike the device's calibration run, a falling force under an unloading
// step (Rate < 0) counts as moving, and while not moving the corrected clock
// always advances by the elapsed clock time.
class TExportChannelTestTime : public TExportChannel
{
public:
    // The context is borrowed; nullptr takes the system's.
    explicit TExportChannelTestTime(IChannelContext* context = nullptr);
    ~TExportChannelTestTime() override;

    // StartTime := the source's reading; value, maximum and LastAux := 0;
    // Adjusted and LastSource := StartTime.
    void Start();
    // Moves the start: the value grows by the old start - newStart.
    void ShiftStart(double newStart);
    // Keeps the clock channel (borrowed); nullptr looks the channel named by
    // the value up. A bound source sets Adjusted and LastSource to its reading.
    void Bind(IExportChannel* source);
    // The force channel of the block (borrowed; nullptr: none); LastAux := its reading.
    void SetAux(IExportChannel* channel);
    // Drops both channels (before their publishers go).
    void Unbind();

    IExportChannel* Source() const { return m_source; }
    IExportChannel* Aux() const { return m_aux; }
    double StartTime() const { return m_startTime; }

    double Rate = 0;   // speed of the current load step, N/s; negative when unloading; 0 while holding
    double Factor = 0; // weight of the force-based correction; 0 switches it off

protected:
    void GetCurrValue() override;

private:
    static bool Measuring();

    IExportChannel* m_source = nullptr;
    IExportChannel* m_aux = nullptr;
    double m_startTime = 0;
    double m_lastAux = 0;
    double m_adjusted = 0;
    double m_lastSource = 0;
};

} // namespace TestMethod
