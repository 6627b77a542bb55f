#include "package/channels/FrameWatch.h"

void TFrameWatch::Bind(IExportChannel* channel)
{
    m_channel = channel;
    m_frames = Supports<IExportChannelFrame>(channel);
    m_gaps = Supports<IExportChannelGaps>(channel);
    m_taken = 0;
    m_broken = false;
    m_frame = TChannelFrame();
    m_peak = TChannelFrame();
}

void TFrameWatch::Start(qint64 now)
{
    m_taken = 0;
    m_broken = false;
    m_frame = TChannelFrame();
    m_peak = TChannelFrame();
    m_lastFresh = now;
}

bool TFrameWatch::Take(qint64 now)
{
    if (!m_channel)
        return false;
    if (!m_frames) {
        m_frame.Value = m_channel->CurrValue();
        m_peak = m_frame;
        m_lastFresh = now;
        return true;
    }
    const TChannelFrame frame = m_frames->CurrentFrame();
    // Sequence 0 is no frame at all (the link was just opened).
    if (frame.Sequence == 0 || frame.Sequence == m_taken || m_broken)
        return false;
    const quint64 gaps = m_gaps ? m_gaps->FrameGaps() : 0;
    if (m_taken != 0 && gaps != m_takenGaps) {
        m_broken = true;
        return false;
    }
    m_taken = frame.Sequence;
    m_takenGaps = gaps;
    m_frame = frame;
    m_peak = m_frames->PeakFrame();
    if (!(m_peak.Value > m_frame.Value))
        m_peak = m_frame;
    m_lastFresh = now;
    return true;
}

int TFrameWatch::LostContactMs() const
{
    const int ms = m_frames ? m_frames->LostContactMs() : 0;
    return ms > 0 ? ms : kDefaultLostContactMs;
}

bool TFrameWatch::Silent(qint64 now) const
{
    if (!m_frames || Silence(now) < LostContactMs())
        return false;
    // A new frame not taken yet ends the silence: a tick held up by a long
    // exchange of the program's own leaves frames waiting, it silences nothing.
    const quint64 waiting = m_frames->CurrentFrame().Sequence;
    return waiting == 0 || waiting == m_taken;
}

qint64 TCodeHold::Note(int code, int watched, qint64 now)
{
    if (code != watched) {
        m_since = -1;
        return 0;
    }
    if (m_since < 0)
        m_since = now;
    return now - m_since;
}
