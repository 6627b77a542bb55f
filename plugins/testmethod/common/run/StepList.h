#pragma once

#include "package/intf/DeviceIntf.h"
#include "package/intf/StepIntf.h"

#include <vector>

class TExportChannelTestTime;

namespace TestMethod {

// The load program of a block: load steps sent to the controller one at a
// time. The controller drives the piston towards a step's target; the list
// decides on every recorded sample when the target is reached, counts the
// step's hold itself and then sends the next step. After the last step, or
// when the controller refuses a step, the controller is told to stop.
class TStepList
{
public:
    // Holds the controller keeps until the specimen breaks, s.
    static constexpr int kHoldUntilBreak = 65535;
    // Added to every hold sent to the controller (below kHoldRaiseLimit), s,
    // so the controller never ends a hold before the PC moves on.
    static constexpr int kHoldMargin = 10;
    static constexpr int kHoldRaiseLimit = 65525;
    // A target counts as reached within this much of a second's travel at the step's speed, s.
    static constexpr double kReachTime = 0.5;

    // The holds are timed by the system's clock (TSys::Clock).
    TStepList();
    ~TStepList();
    TStepList(const TStepList&) = delete;
    TStepList& operator=(const TStepList&) = delete;

    // A copy of the step is kept (its channels borrowed).
    void Add(const TStepValue& step);
    // Drops the steps; no step is executed afterwards.
    void Clear();
    int Count() const { return int(m_items.size()); }
    // The step being executed; -1 before Start, after the last hold and after a refused step.
    int CurrentIndex() const { return m_index; }
    // False outside the list (step unchanged).
    bool GetStep(int index, TStepValue& step) const;
    const TStepValue& Current() const { return m_current; }
    bool Holding() const { return m_holding; }
    // When the hold of the current step began, s of the system clock (0.5 s after reaching the target).
    double HoldStart() const { return m_holdStart; }
    // True once the program ended because the controller did not take a
    // step (until the next Start or Clear); StopFailed: and the stop that
    // followed was not acknowledged either.
    bool Refused() const { return m_refused; }
    bool StopFailed() const { return m_stopFailed; }

    // Keeps the three (borrowed) and sends step 0. No steps: true, nothing
    // sent. A missing controller or load channel: false. Otherwise the
    // result of sending step 0, which then becomes the current step.
    bool Start(IController* controller, IExportChannel* loadChannel, TExportChannelTestTime* timeChannel);
    // Sends a copy of the step, its hold raised by kHoldMargin below
    // kHoldRaiseLimit; an exception counts as false. On success the
    // test-time channel's Rate := the step's speed.
    bool SendStep(const TStepValue& step);
    // Called with every sample of a loading block. True while the program
    // goes on (approaching, holding, or the next step sent); false when it
    // is over or never ran: after the last hold and after a refused step,
    // the controller has been told to stop.
    bool Advance();
    // Forgets the controller and the channels (before their owners go).
    void DropReferences();

private:
    double Now() const;
    bool TargetReached(double load) const;
    bool EndProgram(bool refused);

    std::vector<TStepValue> m_items;
    int m_index = -1;
    TStepValue m_current;
    IController* m_controller = nullptr;
    IExportChannel* m_loadChannel = nullptr;
    TExportChannelTestTime* m_timeChannel = nullptr;
    bool m_holding = false;
    double m_holdStart = 0; // s of the clock; a double keeps the hold's tenths however long the machine runs
    bool m_refused = false;
    bool m_stopFailed = false;
};

} // namespace TestMethod
