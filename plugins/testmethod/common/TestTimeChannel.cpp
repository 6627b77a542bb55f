/*
 * Produces a block's elapsed time from a clock channel, optionally advanced by force progress read
 * from a second channel. Start fixes the origin, Bind and SetAux seed the last readings so the
 * first refresh sees no jump, and GetCurrValue keeps a corrected clock that the value follows only
 * while measuring.
 */
#include "TestTimeChannel.h"

#include "registry/Sys.h"

namespace TestMethod {

TExportChannelTestTime::TExportChannelTestTime(IChannelContext* context)
    : TExportChannel(context)
{
}

TExportChannelTestTime::~TExportChannelTestTime()
{
    // Only forgets the borrowed channels; nothing is deleted.
    Unbind();
}

bool TExportChannelTestTime::Measuring()
{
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
    // A Rate of 0 never counts as moving, so the division below never sees a zero rate.
    const bool moving = m_aux && ((Rate > 0 && a > m_lastAux) || (Rate < 0 && a < m_lastAux));
    double d = 0;
    if (measuring && moving)
        d = (a - m_lastAux) / Rate + m_adjusted - s;
    m_lastAux = a;
    const double t = Factor * d + s;
    if (moving && t >= m_adjusted)
        m_adjusted = t;
    else
        m_adjusted += s - m_lastSource;
    m_lastSource = s;
    if (measuring)
        m_currValue = m_adjusted - m_startTime;
}

} // namespace TestMethod
