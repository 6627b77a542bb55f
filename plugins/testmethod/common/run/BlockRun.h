#pragma once

#include "plugins/testmethod/common/run/EntryWait.h"
#include "plugins/testmethod/common/run/FrameAge.h"

#include "package/channels/FrameWatch.h"

#include <QString>

#include <array>

namespace TestMethod {

class TMethodTest;

// The run of a block as the main window's tick drives it (StepTest): the
// wait for the entry force and its time limit, the loading (one reading per
// new real-time frame of the load channel, the peak between two ticks kept),
// the watch on the devices' links, the end of a broken block and the
// automatic start of the next one. Times are the system clock's
// milliseconds. Owned by the test, whose bindings, record and time channel
// it uses and whose commands (StartTest, Stop, FinishBlock) and plug-in
// hook (LoadingText) it calls; the test arms it before every block.
class TBlockRun
{
public:
    explicit TBlockRun(TMethodTest& test);

    // Before every block: no automatic start pending, the wait for the
    // entry force pending from now, the block clock and the load channel's
    // frame watch started now, the link watch cleared.
    void Begin();
    // The wait's time limit (s, "TP21") and the entry force (N) with the
    // rising readings asked for (TEntryWait).
    void ArmEntry(double waitLimit, float entryForce, int riseSamples);
    // No wait for the entry force and no automatic start pending (a stop, a new group).
    void Cancel();
    // The next block starts by itself delay s from now (the group's "LX");
    // none is pending when delay is not above 0.
    void SetRestart(double delay);

    // One tick by the state. A run whose controller link is lost ends as
    // the stop command ends it, and the operator is told why before the
    // stop's question. An exception
    // during a run stops the machine before it leaves.
    void StepTest();

    // The text of a fault of the bound devices, empty when there is none.
    QString DeviceErrorText() const;
    // True when a bound device's link is gone during a run: not connected,
    // its controller stopped answering (error code 255), no new real-time
    // frame of the load channel for the lost-contact time, its frames come
    // again after a break (TFrameWatch::Broken), or the controller
    // not confirming the commands (error code 254) for as long; text: why.
    // A device heard whose readings lie beyond a channel's calibration table
    // (error code 253) gives no readings either: the run ends at once, with
    // the device's text naming the channel.
    // Other codes (1, idle protection, which the test clears itself) end nothing.
    bool LinkLost(QString& text);

    bool RestartPending() const { return m_restartPending; }
    bool WaitPending() const { return m_waitPending; }
    const TEntryWait& EntryWait() const { return m_entry; }
    // The load channel's readings of the run: one per tick at most, each
    // from a new real-time frame.
    const TFrameWatch& FrameWatch() const { return m_watch; }
    // How old the frame taken last was when its tick took it.
    const TFrameAge& FrameAge() const { return m_age; }

private:
    void RunTick();
    void WaitEntry();
    // True when the load channel has a reading of a new frame this tick (taken).
    bool TakeReading();
    // The reading taken last as the block's next sample, after the highest
    // frame of its tick when that is a new peak of the block. A reading of
    // the tick's own frame is stored at the time channel's value; one whose
    // frame waited (a tick held up) at that value less the frame's age, and
    // the peak at its own frame's time before it.
    void RecordReading();
    // s since the run of the block started (the clock's ms since then: a
    // single keeps its tenths however long the program has been running).
    float RunSeconds() const;
    void EntryCountdown();
    void BeginLoading();
    void RestartCountdown();

    TMethodTest& m_test;
    bool m_restartPending = false;
    double m_restartDelay = 0; // s ("LX")
    qint64 m_restartTick = 0;
    bool m_waitPending = false;
    double m_waitLimit = 0; // s ("TP21")
    qint64 m_waitTick = 0;
    TEntryWait m_entry;
    qint64 m_runStart = 0; // ms of the clock when the block's run started
    TFrameWatch m_watch;
    TFrameAge m_age;
    std::array<TCodeHold, 2> m_unconfirmed; // the load and the control device
};

} // namespace TestMethod
