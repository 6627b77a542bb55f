#pragma once

#include "plugins/device/link/VekClock.h"
#include "plugins/device/link/VekCommands.h"
#include "plugins/device/link/VekProtocol.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <utility>

class ICommunication;

using TRealtimeRecord = Vek::TRealtimeRecord;

// The highest and the lowest code of one channel among a run of real-time
// frames, each with its frame's time count.
struct TCodeExtremes
{
    bool Any = false;  // no frame yet
    qint32 High = 0;
    qint32 HighTime = 0;
    qint32 Low = 0;
    qint32 LowTime = 0;

    void Add(qint32 code, qint32 time);
};

// What the real-time frames the link took since it was last asked held:
// the extremes of the codes of channel 0 (Code0) and channel 1 (Code1).
// The link keeps only the newest frame as its record; these keep a peak
// between two ticks that the newest frame no longer shows.
struct TFrameExtremes
{
    std::array<TCodeExtremes, 2> Codes;
    int Frames = 0;

    void Add(const TRealtimeRecord& record);
};

// Timing values of the link, ms unless said otherwise. The device replaces
// them with the DEVICESETTINGS of its definition before it connects.
//
// Every value has a range (Check): the waits block the one thread, so none
// may be long, and a definition's "-1" (4294967295 once unsigned) is refused
// rather than taken as a wait without end.
struct TVekTiming
{
    quint32 DS00 = 0;     // time factor: real-time Time x DS00 = ms (kept for the device)
    quint32 DS10 = 500;   // minimum echo wait, ms
    quint32 DS11 = 3000;  // maximum echo wait, ms; a query waits twice this
    quint32 DS12 = 20;    // echo wait per frame byte, ms
    quint32 DS13 = 1000;  // delay before the sequence/check echo is compared, ms
    quint32 DS14 = 500;   // keep-alive interval, ms
    quint32 DS15 = 10000; // lost-contact time, ms (used by the controller object)

    // Raises Exception naming the first value outside its range: DS00 0..60000,
    // DS10, DS12, DS13 0..60000, DS11, DS14, DS15 10..60000.
    void Check() const;
};

// The host side of the binary link to the loading machine's controller.
//
// Frames host commands, writes them through the transport loader, waits for
// the controller's echo (one retry), runs queries, takes the newest real-time
// frame, sends keep-alives and keeps the sequence/check pair that the
// controller reflects in its real-time frames. One per device, owned by the
// controller object; everything runs on the one user-interface thread.
//
// The command set (TVekCommands) is built on this framing; the adapter is
// what the controller object holds.
//
// No exception leaves any operation: failures answer false (or an empty
// text) and LastError() says why.
class TVekAdapter final : public TVekCommands
{
public:
    // communication: the transport loader (borrowed; may be null, then every
    // operation fails). appPath: the program folder, ending in "/". clock:
    // borrowed time source; null takes the system clock.
    TVekAdapter(ICommunication* communication, QString appPath, IVekClock* clock = nullptr);
    ~TVekAdapter() override;
    TVekAdapter(const TVekAdapter&) = delete;
    TVekAdapter& operator=(const TVekAdapter&) = delete;

    // ---- link --------------------------------------------------------------
    // Opens or reopens the link of that kind ("COM", "UDP"): the library is
    // the program folder + kind + "DLL.so". A different kind frees the held
    // connection first; the same kind reuses it and only reconnects. What
    // was received before is dropped and the record holds no frame: a
    // reading of the link before is no reading of the controller now.
    bool OpenConnection(const QString& linkKind, int port, const QString& settings);
    QString LinkKind() const { return m_linkKind; }
    quint32 Handle() const { return m_handle; }

    // Pair := (0, 0), buffers emptied, both ticks := now, record zeroed.
    void ResetProtocol();

    const TVekTiming& Timing() const { return m_timing; }
    // Replaces the timing values after Check(); raises (values unchanged) when one is out of range.
    void SetTiming(const TVekTiming& timing);

    // ---- frame building (in place, in the send buffer) ---------------------
    // Bytes 0..5 of a host frame; returns 6, the position of the payload.
    int BuildFrameHeader(int payloadLength, quint16 command) override;
    // The low size bytes (1, 2, 4) of value big-endian at position; returns position + size.
    int PutBigEndian(int position, int size, quint32 value) override;
    // XOR of the first count bytes of the send buffer.
    quint8 FrameXor(int count) const;
    // Length of the frame in the send buffer (header and payload, then X once appended).
    void SetFrameLength(int length) override { m_frameLength = length; }
    int FrameLength() const { return m_frameLength; }

    // ---- primitives --------------------------------------------------------
    // Sends the frame in the send buffer and waits for its echo; written a
    // second time, with the same trailer, when no echo comes. KeepAlive is
    // written once without waiting and never advances the pair.
    bool SendFrameRetry() override;
    // Stop written once without waiting for its echo: a stop sent again
    // while the controller is heard but has not confirmed it must not hold
    // the thread for echo waits. Its trailer announces the pair the host
    // would hold after it; once a real-time frame reflects that pair the stop
    // counts as confirmed (TakeStopConfirmed) and the pair advances as on an
    // echo. Stale, never confirmed, when another command moves the pair or
    // the pair restarts before that. False when it could not be written.
    bool PostStop();
    // True once after a stop written by PostStop was confirmed (kept until
    // asked, the next PostStop or a reset of the protocol).
    bool TakeStopConfirmed() { return std::exchange(m_postedConfirmed, false); }
    // A query: reply (at least replyLength bytes) receives the reply's payload.
    // channel < 0: the request carries no channel byte.
    bool QueryController(quint16 command, int replyLength, quint8* reply, int channel) override;
    // One transport read, then every valid real-time frame received counts
    // towards the extremes and the newest becomes the record; the received
    // bytes are then dropped. False when no frame was there.
    bool ReadRealtime();
    // The last read took a frame of the controller: a reading, or one
    // beyond the code limits in step with its frames (SetCodeLimit).
    bool Heard() const { return m_heard; }
    // The number of the frame in the record: each frame taken that differs
    // from the one before gets the next number; 0 while the record holds no
    // frame since the link was reset or (re)opened (then it is all zeros).
    quint64 RecordSequence() const { return m_recordSeq; }
    // The extremes of the frames taken since the last call; they start again.
    TFrameExtremes TakeExtremes();
    // KeepAlive when DS14 ms have passed since the last frame was written.
    void SendKeepAliveIfDue();
    // True when, DS13 ms after the last acknowledgement, the real-time record
    // still does not reflect the current pair.
    bool AckPending();
    // True once after real-time frames came across a gap: between two of
    // them more time passed by the controller's Time x DS00 than GapLimit()
    // (for the first step of a link see there), or its time ran backwards
    // (with DS00 = 0 no gap is judged). What happened in such a gap (a
    // peak, a break) is unknown. Cleared by the call. A new link or a switch
    // of the upload starts afresh.
    bool TakeGap();
    // The longest step in the controller's time between two frames that is
    // no gap, ms: DS14, or kSpacingRoom times the controller's own frame
    // spacing (the lower median of the last eight steps that taught it) when
    // that is longer, the spacing's share bounded by kLongestTaughtGapMs. A
    // controller sending every 20 ms is no broken link at a keep-alive
    // interval of 10 ms; a pause longer than both is, and one longer than
    // DS14 and kLongestTaughtGapMs always is, whatever the frames before it
    // taught. DS14 while no step is known. The spacing is learnt anew on
    // every new link: its first step, with no spacing yet to go by, is a gap
    // only when longer than DS14 and kLongestTaughtGapMs (or backwards).
    // Steps that are stalls teach nothing (kStallRoom).
    quint64 GapLimit() const;
    // Room for a controller held up now and then (a busy machine holds
    // vek-sim up by four spacings and more): a step of up to this many of
    // its spacings is no gap.
    static constexpr quint64 kSpacingRoom = 10;
    // The widest gap limit the frames may teach, ms: ten spacings of a
    // controller sending every 100 ms. One sending more slowly still has a
    // whole second between two frames; frames further apart than that come
    // from a controller held up, not a slow one, and what its machine did
    // meanwhile is unknown. Without this bound a controller held up again
    // and again, a little longer each time, taught a limit of seconds, and
    // a pause of the machine in which the specimen broke read as one step
    // between two readings: a normal block with a false break.
    static constexpr quint64 kLongestTaughtGapMs = 1000;
    // A step longer than this many times the controller's steadiest spacing
    // on the link (the shortest lower median of eight steps it has shown) is
    // a stall of the controller or a frame it missed, never its spacing: it
    // is judged, but teaches nothing. The steadiest spacing never grows, so
    // stalls that lengthen a little each time cannot walk the spacing up
    // either. Until eight steps are known every step within the limit
    // teaches, so a controller learns its spacing from its first steps.
    static constexpr quint64 kStallRoom = 2;
    // Breaks in the run of real-time frames so far: each gap TakeGap reports,
    // and each new link or switch of the upload after a frame came. A reader
    // that took a frame at one count and finds another one now knows that
    // frames are missing in between, however long ago the break was seen.
    quint64 GapCount() const { return m_gapCount; }
    // The largest raw reading (its magnitude) each channel (0, 1) can give
    // as a reading. A frame with a code beyond it is never a reading (no
    // record, no extremes, nor a step of the run of readings). When its time
    // follows the controller's frames without a gap and runs no faster than
    // our clock, it is the controller's frame all the same, a channel whose
    // table does not fit its sensor: the controller is heard, and once that
    // lasts BeyondChannels tells which channel and the frame's state and
    // echo pair go into the record. Readings after such frames count a break
    // (GapCount) but no gap (TakeGap) when the frames between bridged the
    // time. Otherwise (and always with DS00 = 0, no time to judge by) it is
    // garbled, as a forged frame is. 0: no limit.
    void SetCodeLimit(int channel, qint64 limit);
    qint64 CodeLimit(int channel) const;
    // Datagrams that held bytes outside any whole frame, datagrams too large
    // to read, and frames beyond the code limits that are not in step with
    // the controller's frames.
    quint64 GarbledCount() const { return m_garbled; }
    // The channels (bit 0: channel 0, bit 1: channel 1) whose readings lay
    // beyond their code limits in the controller's newest frame, once its
    // frames have been beyond for GapLimit() ms of our clock without a
    // reading; 0 when the newest frame was a reading (or none came since
    // the link was reset).
    int BeyondChannels() const { return m_beyond; }
    // The controller's frames taken beyond the code limits so far.
    quint64 BeyondCount() const { return m_beyondCount; }

    // ms since the last valid frame came from the controller: a real-time
    // frame, an echo or a query's reply (or since the protocol was reset).
    // A long exchange of our own thus does not read as silence of the
    // controller, as the time since the last real-time frame would.
    quint64 SinceLastReceive() { return Elapsed(m_receiveTick); }

    TRealtimeRecord GetRealtimeRecord() const { return m_record; }
    // The frame in the send buffer as "FE 03 00 ... " (two upper-case hex digits and a blank per byte).
    QString GetFrameText() const;
    quint8 SendSeq() const { return m_sendSeq; }
    quint8 SendCheck() const { return m_sendCheck; }

    // Called with the adapter for every frame about to be written (monitor windows).
    std::function<void(TVekAdapter&)> OnFrameSent;

    // Debug fields of the controller monitor; the link never reads them.
    int IncValve = 10;
    int IncCode0 = 0;
    int IncCode1 = 0;
    int IncTime = 1;

protected:
    void RestartPair() override;
    void UploadSwitched() override;

private:
    bool SendFrame();
    // A stop written by PostStop whose pair the newest real-time frame reflects.
    void NotePostedStop();
    void ForgetPostedStop();
    bool WriteFrame();
    bool WaitReply(int payloadLength, quint16 command);
    bool ReadOnce();
    // ReadOnce of a byte stream (serial line): the bytes joined to those before.
    bool ReadStream();
    // One transport read into the read buffer; false when nothing came
    // (count then says -1 for a datagram dropped as too large).
    bool ReadTransport(qint16& count);
    // A frame's readings lie within the code limits.
    bool WithinLimits(const TRealtimeRecord& record) const;
    // Notes a gap between the frame before and this one.
    void FollowTime(const TRealtimeRecord& record);
    // The controller's time from the frame before (time) to this one, ms;
    // -1 when it ran backwards.
    qint64 StepMs(qint32 before, qint32 time) const;
    // A step that is no gap: within GapLimit(), or while no step is known
    // within DS14 and kLongestTaughtGapMs.
    bool InStep(qint64 stepMs) const;
    // The controller's frame spacing: the lower median of the steps taught.
    quint64 Spacing() const;
    // A step without a gap teaches the spacing unless it is a stall (kStallRoom).
    void LearnStep(quint64 stepMs);
    // A frame beyond the code limits in step with the controller's frames
    // (see SetCodeLimit); with DS00 = 0 there is no time to judge by and
    // none does.
    bool ControllersOwn(const TRealtimeRecord& record);
    // The frames to come start a new run: a break counted when one came before.
    void BreakRun();
    // Every real-time frame in the receive buffer to the extremes, the newest
    // into the record; the buffer is emptied when there was one. Frames are
    // taken before any received bytes are dropped, so none is lost unseen.
    bool TakeFrames();
    void DropReceived();
    void ForgetRecord();
    quint64 EchoTimeout() const;
    quint64 Now();
    quint64 Elapsed(quint64 since) { return Now() - since; }

    ICommunication* m_communication = nullptr;
    QString m_appPath;
    IVekClock* m_clock = nullptr;
    // The clock's tick extended to 64 bits: each reading adds the time since
    // the one before (modulo 2^32), so elapsed times never wrap. The device
    // polls the link every tick, far more often than once in 2^32 ms.
    quint32 m_clockReading = 0;
    quint64 m_now = 0;

    QString m_linkKind;
    quint32 m_handle = 0;
    bool m_connected = false;  // the last TryConnect succeeded
    // A datagram link (UDP): frames are taken only whole within one datagram.
    bool m_wholeDatagrams = false;
    TVekTiming m_timing;

    std::unique_ptr<quint8[]> m_sendBuffer;
    std::unique_ptr<quint8[]> m_receiveBuffer;
    std::unique_ptr<quint8[]> m_readBuffer;
    int m_frameLength = 0;
    int m_receiveLength = 0;
    quint64 m_lastSendTick = 0;
    quint64 m_ackTick = 0;
    quint64 m_receiveTick = 0;
    quint8 m_sendSeq = 0;
    quint8 m_sendCheck = 0;
    TRealtimeRecord m_record;
    quint64 m_frameCount = 0;  // frames numbered so far
    quint64 m_recordSeq = 0;   // number of the frame in the record; 0: none
    TFrameExtremes m_extremes;
    std::array<qint64, 2> m_codeLimit{};  // per channel; 0: none
    quint64 m_garbled = 0;
    bool m_timeKnown = false;   // a frame since the link or the upload (re)started
    qint32 m_lastTime = 0;      // its Time
    bool m_gap = false;
    quint64 m_gapCount = 0;
    // A stop written by PostStop and not yet reflected, and the pair it
    // announced. Whatever moves the host's pair drops it (an echo taken in
    // SendFrame, which ClearCommands needs before it restarts the pair;
    // ResetProtocol; its own confirmation), so the pair it was written at
    // holds as long as it is kept.
    bool m_posted = false;
    quint8 m_postedSeq = 0;
    quint8 m_postedCheck = 0;
    bool m_postedConfirmed = false;
    // The controller's last steps between frames that taught the spacing,
    // ms (a ring; none yet on a new link).
    std::array<quint64, 8> m_steps{};
    size_t m_stepCount = 0;
    size_t m_stepNext = 0;
    // The shortest spacing of the link, once eight steps were known; 0: none yet.
    quint64 m_steadiest = 0;
    int m_beyond = 0;             // BeyondChannels
    bool m_heard = false;         // Heard
    quint64 m_beyondCount = 0;
    // The frame of reference for frames beyond the code limits: the newest
    // reading (or the first frame of the run when none), and when we took it.
    bool m_refKnown = false;
    qint32 m_refTime = 0;
    quint64 m_refTick = 0;
    // The newest frame beyond the limits since the newest reading, which
    // the next one must follow.
    bool m_beyondChain = false;
    qint32 m_beyondTime = 0;
    // Frames of the controller beyond the limits came since the newest
    // reading, the first of them at m_beyondSince (our clock).
    bool m_beyondHeld = false;
    quint64 m_beyondSince = 0;
};

