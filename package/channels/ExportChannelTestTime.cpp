/*
 * Computes a test-time channel. Start fixes the start from the clock source. Each tick,
 * GetCurrValue moves an adjusted clock along the source clock, corrected by the force change over
 * Rate when Factor is set, and reports the adjusted clock minus the start while measuring. Bind
 * and SetAux supply the clock and force channels; Unbind drops them, and the destructor calls it.
 */
#include "package/channels/ExportChannelTestTime.h"

#include "package/registry/Sys.h"

TExportChannelTestTime::TExportChannelTestTime(IChannelContext* context, TTestTimeRoutine routine)
    : TExportChannel(context)
    , m_routine(routine)
{
}

TExportChannelTestTime::~TExportChannelTestTime()
{
    Unbind();
}

bool TExportChannelTestTime::Measuring()
{
    // The test state comes from sys(), not from the channel's context.
    const TTestState state = sys().TestState();
    return state == tsEntry || state == tsTest || state == tsFinally;
}

void TExportChannelTestTime::Start()
{
    m_startTime = m_source ? m_source->CurrValue() : 0;
    m_currValue = 0;
    m_maxValue = 0;
    m_lastAux = 0;
    m_adjusted = m_startTime;
    m_lastSource = m_startTime;
}

void TExportChannelTestTime::ShiftStart(double newStart)
{
    m_currValue += m_startTime - newStart;
    m_startTime = newStart;
}

void TExportChannelTestTime::Bind(IExportChannel* source)
{
    m_source = source ? source : Context().FindChannel(GetValue());
    if (m_source)
        m_adjusted = m_lastSource = m_source->CurrValue();
}

void TExportChannelTestTime::SetAux(IExportChannel* channel)
{
    m_aux = channel;
    if (m_aux)
        m_lastAux = m_aux->CurrValue();
}

void TExportChannelTestTime::Unbind()
{
    m_source = nullptr;
    m_aux = nullptr;
}

bool TExportChannelTestTime::Moving(double a) const
{
    if (!m_aux)
        return false;
    // With Rate 0 (holding), neither test passes, so the force never counts as moving.
    if (Rate > 0 && a > m_lastAux)
        return true;
    return m_routine == TTestTimeRoutine::TestMethod && Rate < 0 && a < m_lastAux;
}

void TExportChannelTestTime::GetCurrValue()
{
    if (!IsNeedRefresh())
        return;
    if (!m_source)
        Bind(nullptr);
    if (!m_source)
        return;
    const double s = m_source->CurrValue();
    const double a = m_aux ? m_aux->CurrValue() : 0;
    const bool measuring = Measuring();
    const bool moving = Moving(a);
    double d = 0;
    // Example: LastAux 100, a 110, Rate 5, Adjusted 20, s 21 gives d = 2 + 20 - 21 = 1; with
    // Factor 1, t = 22 and Adjusted becomes 22.
    if (measuring && moving)
        d = (a - m_lastAux) / Rate + m_adjusted - s;
    // LastAux follows the force every tick, even outside measuring, so an earlier change is never
    // counted later.
    m_lastAux = a;
    const double t = Factor * d + s;
    // The calibration routine never lets the corrected clock lag the real one;
    // the test methods' follows the force only while it moves.
    const bool follow = m_routine == TTestTimeRoutine::Calibration || moving;
    if (follow && t >= m_adjusted)
        m_adjusted = t;
    else
        m_adjusted += s - m_lastSource;
    m_lastSource = s;
    // Outside the measuring states the value holds while the adjusted clock keeps tracking.
    if (measuring)
        m_currValue = m_adjusted - m_startTime;
}
