/*
 * Runs a block's load program on a controller one step at a time. Start sends step 0. Advance,
 * called with each sample, waits until the load channel shows the target reached, times the hold
 * with the system clock, then sends the next step or stops the controller. m_index, m_current,
 * m_holding and m_holdStart carry the program's phase between calls.
 */
#include "plugins/testmethod/common/run/StepList.h"

#include "package/channels/ExportChannelTestTime.h"

#include "package/registry/Sys.h"

namespace TestMethod {

TStepList::TStepList() = default;

TStepList::~TStepList()
{
    // No Stop is sent here; the controller is only forgotten.
    Clear();
    DropReferences();
}

void TStepList::Add(const TStepValue& step)
{
    m_items.push_back(step);
}

void TStepList::Clear()
{
    m_items.clear();
    m_index = -1;
    m_current = TStepValue();
    m_holding = false;
    m_refused = false;
    m_stopFailed = false;
}

bool TStepList::GetStep(int index, TStepValue& step) const
{
    if (index < 0 || index >= Count())
        return false;
    step = m_items[size_t(index)];
    return true;
}

void TStepList::DropReferences()
{
    m_controller = nullptr;
    m_loadChannel = nullptr;
    m_timeChannel = nullptr;
}

double TStepList::Now() const
{
    return double(sys().Clock().Milliseconds()) / 1000.0;
}

bool TStepList::Start(IController* controller, IExportChannel* loadChannel, TExportChannelTestTime* timeChannel)
{
    // m_index stays -1 unless step 0 is sent, so Advance returns false after any Start that sent
    // nothing.
    m_controller = nullptr;
    m_index = -1;
    m_refused = false;
    m_stopFailed = false;
    if (m_items.empty())
        return true;
    m_controller = controller;
    m_loadChannel = loadChannel;
    m_timeChannel = timeChannel;
    if (!m_controller || !m_loadChannel)
        return false;
    const bool sent = SendStep(m_items.front());
    if (sent) {
        m_index = 0;
        m_current = m_items.front();
    }
    return sent;
}

bool TStepList::SendStep(const TStepValue& step)
{
    m_holding = false;
    if (!m_controller)
        return false;
    TStepValue sent = step;
    // A hold of 30 goes out as 40 and 65524 as 65534. A hold of 65525 or more, kHoldUntilBreak
    // included, goes out unchanged, so a raised hold never reaches 65535.
    if (sent.Hold < kHoldRaiseLimit)
        sent.Hold += kHoldMargin;
    bool ok = false;
    try {
        ok = m_controller->RunStep(sent);
    } catch (const std::exception&) {
        ok = false;
    }
    if (ok && m_timeChannel)
        m_timeChannel->Rate = step.Speed;
    return ok;
}

bool TStepList::TargetReached(double load) const
{
    const double v = m_current.Speed;
    // A target of 10000 N at 200 N/s is reached at 9900 N or more. Unloading to 1000 N at −200 N/s
    // is reached at 1100 N or less.
    const double target = m_current.Target - kReachTime * v;
    return v >= 0 ? load >= target : load <= target;
}

bool TStepList::EndProgram(bool refused)
{
    m_index = -1;
    m_holding = false;
    m_refused = refused;
    bool stopped = false;
    try {
        // Only reached from Advance after its controller check. It always returns false, so
        // Advance can return its result directly.
        stopped = m_controller->Stop();
    } catch (const std::exception&) {
        stopped = false;
    }
    m_stopFailed = !stopped;
    return false;
}

bool TStepList::Advance()
{
    if (!m_controller || m_index < 0 || m_index >= Count())
        return false;
    if (!m_holding) {
        if (!TargetReached(m_loadChannel->CurrValue()))
            return true;
        m_holdStart = Now() + kReachTime;
        m_holding = true;
        if (m_timeChannel)
            m_timeChannel->Rate = 0;
    }
    // The unraised hold is timed here, so the controller's copy, 10 s longer, outlasts it.
    if (double(m_current.Hold) > Now() - m_holdStart)
        return true;
    ++m_index;
    if (m_index >= Count())
        return EndProgram(false);
    m_current = m_items[size_t(m_index)];
    if (SendStep(m_current))
        return true;
    return EndProgram(true);
}

} // namespace TestMethod
