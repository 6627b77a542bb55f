#pragma once

#include "package/intf/BaseIntf.h"
#include "package/intf/FrameGapsIntf.h"

// The readings a run takes from a device channel, one per tick at most, each
// from a real-time frame newer than the one before. A link that stalls (the
// controller stopped or paused, its frames lost in a flood) leaves the channel
// repeating its last value: such a reading is no measurement, so a run takes
// nothing from it, and once no new frame has come for the lost-contact time
// the link counts as lost.
//
// A channel that tells no frames (no IExportChannelFrame) makes every reading
// fresh and never counts as silent.
class QUENDA_EXPORT TFrameWatch
{
public:
    // The lost-contact time of a channel that does not tell its own, ms.
    static constexpr int kDefaultLostContactMs = 10000;

    // The channel the run reads (borrowed; nullptr: none).
    void Bind(IExportChannel* channel);
    IExportChannel* Channel() const { return m_channel; }
    // A run starts at now (ms): no frame taken yet, the silence counted from now.
    void Start(qint64 now);
    // Reads the channel: true when its value comes from a frame newer than the
    // one taken last, which it then becomes (with its tick's peak). A frame
    // that came after a break in the link's frames (another count of
    // IExportChannelGaps than at the frame taken last) is not taken, and none
    // after it in this run: the run's readings stop at the break (Broken).
    bool Take(qint64 now);
    // True once a frame after a break in the link's frames was met since the
    // start: what the channel did in between is unknown, and the link counts
    // as lost for the run whenever it looks, whatever held it up meanwhile.
    bool Broken() const { return m_broken; }
    // The channel's count of breaks in its link's frames at the frame taken
    // last (0 for a channel that counts none).
    quint64 TakenGaps() const { return m_takenGaps; }
    // The frame taken last: its value is the reading.
    const TChannelFrame& Frame() const { return m_frame; }
    // The frame of the highest value among those the device read with Frame()
    // (Frame() itself when none was higher).
    const TChannelFrame& Peak() const { return m_peak; }
    // ms since the last fresh reading (or the start).
    qint64 Silence(qint64 now) const { return now - m_lastFresh; }
    // True when no fresh reading came for the lost-contact time and none is
    // waiting to be taken.
    bool Silent(qint64 now) const;
    int LostContactMs() const;

private:
    IExportChannel* m_channel = nullptr;
    IExportChannelFrame* m_frames = nullptr;
    IExportChannelGaps* m_gaps = nullptr;
    quint64 m_takenGaps = 0; // the channel's count of breaks at the frame taken last
    TChannelFrame m_frame;
    TChannelFrame m_peak;
    quint64 m_taken = 0; // sequence of the frame taken last; 0: none in this run
    bool m_broken = false;
    qint64 m_lastFresh = 0;
};

// How long a device has shown one status code without a break, counted from
// the first tick that showed it.
class QUENDA_EXPORT TCodeHold
{
public:
    void Reset() { m_since = -1; }
    // This tick's code; the ms the watched code has been shown (0 when it is not now).
    qint64 Note(int code, int watched, qint64 now);

private:
    qint64 m_since = -1;
};
