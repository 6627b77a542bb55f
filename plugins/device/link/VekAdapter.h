#pragma once

#include "link/VekClock.h"
#include "link/VekProtocol.h"

#include <QString>

#include <functional>
#include <memory>

class ICommunication;

using TRealtimeRecord = Vek::TRealtimeRecord;

// Timing values of the link, ms unless said otherwise. The device replaces
// them with the DEVICESETTINGS of its definition before it connects.
struct TVekTiming
{
    quint32 DS00 = 0;     // time factor: real-time Time x DS00 = ms (kept for the device)
    quint32 DS10 = 500;   // minimum echo wait, ms
    quint32 DS11 = 3000;  // maximum echo wait, ms; a query waits twice this
    quint32 DS12 = 20;    // echo wait per frame byte, ms
    quint32 DS13 = 1000;  // delay before the sequence/check echo is compared, ms
    quint32 DS14 = 500;   // keep-alive interval, ms
    quint32 DS15 = 10000; // lost-contact time, ms (used by the controller object)
};

// The host side of the binary link to the loading machine's controller.
//
// Frames host commands, writes them through the transport loader, waits for
// the controller's echo (one retry), runs queries, takes the newest real-time
// frame, sends keep-alives and keeps the sequence/check pair that the
// controller reflects in its real-time frames. One per device, owned by the
// controller object; everything runs on the one user-interface thread.
//
// No exception leaves any operation: failures answer false (or an empty
// text) and LastError() says why. Values that a wire field cannot carry are
// refused before anything is written.
class TVekAdapter
{
public:
    // communication: the transport loader (borrowed; may be null, then every
    // operation fails). appPath: the program folder, ending in "/". clock:
    // borrowed time source; null takes the system clock.
    TVekAdapter(ICommunication* communication, QString appPath, IVekClock* clock = nullptr);
    ~TVekAdapter();
    TVekAdapter(const TVekAdapter&) = delete;
    TVekAdapter& operator=(const TVekAdapter&) = delete;

    // ---- link --------------------------------------------------------------
    // Opens or reopens the link of that kind ("COM", "UDP"): the library is
    // the program folder + kind + "DLL.so". A different kind frees the held
    // connection first; the same kind reuses it and only reconnects.
    bool OpenConnection(const QString& linkKind, int port, const QString& settings);
    QString LinkKind() const { return m_linkKind; }
    quint32 Handle() const { return m_handle; }

    // Pair := (0, 0), buffers emptied, both ticks := now, record zeroed.
    void ResetProtocol();

    TVekTiming& Timing() { return m_timing; }
    const TVekTiming& Timing() const { return m_timing; }

    // ---- frame building (in place, in the send buffer) ---------------------
    // Bytes 0..5 of a host frame; returns 6, the position of the payload.
    int BuildFrameHeader(int payloadLength, quint16 command);
    // The low size bytes (1, 2, 4) of value big-endian at position; returns position + size.
    int PutBigEndian(int position, int size, quint32 value);
    // XOR of the first count bytes of the send buffer.
    quint8 FrameXor(int count) const;
    // Length of the frame in the send buffer (header and payload, then X once appended).
    void SetFrameLength(int length) { m_frameLength = length; }
    int FrameLength() const { return m_frameLength; }

    // ---- primitives --------------------------------------------------------
    // Sends the frame in the send buffer and waits for its echo; written a
    // second time, with the same trailer, when no echo comes. KeepAlive is
    // written once without waiting and never advances the pair.
    bool SendFrameRetry();
    // A query: reply (at least replyLength bytes) receives the reply's payload.
    // channel < 0: the request carries no channel byte.
    bool QueryController(quint16 command, int replyLength, quint8* reply, int channel);
    // Takes the newest valid real-time frame into the record.
    bool ReadRealtime();
    // KeepAlive when DS14 ms have passed since the last frame was written.
    void SendKeepAliveIfDue();
    // True when, DS13 ms after the last acknowledgement, the real-time record
    // still does not reflect the current pair.
    bool AckPending();

    TRealtimeRecord GetRealtimeRecord() const { return m_record; }
    // The frame in the send buffer as "FE 03 00 ... " (two upper-case hex digits and a blank per byte).
    QString GetFrameText() const;
    quint8 SendSeq() const { return m_sendSeq; }
    quint8 SendCheck() const { return m_sendCheck; }
    // Why the last failed operation failed (empty after a success).
    QString LastError() const { return m_lastError; }

    // Called with the adapter for every frame about to be written (monitor windows).
    std::function<void(TVekAdapter&)> OnFrameSent;

    // Debug fields of the controller monitor; the link never reads them.
    int IncValve = 10;
    int IncCode0 = 0;
    int IncCode1 = 0;
    int IncTime = 1;

    // ---- commands (echo awaited, one retry) --------------------------------
    bool LoadStep(int channel, const Vek::TVekStep& step);
    bool ZeroChannel(int channel, qint64 zeroCode);
    bool Stop();
    bool Reset();
    bool ClearCommands();  // restarts the pair: SendSeq := 1, SendCheck := its X
    bool ContinuousUpload(bool stop);  // payload 1 stops the upload, 0 starts it
    bool ClearErrorBits();
    bool ProtectPrepare(int channel);
    bool ProtectValue0(int channel, int op, qint64 value);
    bool ProtectValue1(int channel, int op, qint64 value);
    bool ProtectValue2(int channel, int op, qint64 value);
    bool Position(int channel);
    bool Up(int channel);

    // ---- parameter writes (ch, op, data) -----------------------------------
    bool SetCALI(int channel, int op, const Vek::TCaliTable& table);
    bool SetPID(int channel, int op, const Vek::TPidTable& table);
    bool SetMaxValue(int channel, int op, qint64 value);
    bool SetMaxValve(int channel, int op, qint64 value);
    bool SetEntryValue(int channel, int op, qint64 value);
    bool SetOpenValve(int channel, int op, qint64 value);
    bool SetBackValve(int channel, int op, qint64 value);
    bool SetPIDSection(int channel, int op, qint64 section0, qint64 section1);
    bool SetProtectK(int channel, int op, qint64 value);  // one byte: 0..255
    bool SetStepMaxValve(int channel, int op, qint64 value);
    bool SetStepMinValve(int channel, int op, qint64 value);
    bool SetPosiValve(int channel, int op, qint64 value);

    // ---- parameter reads (queries; 32-bit numbers read as signed) ----------
    bool GetCALI(int channel, Vek::TCaliTable& table);
    bool GetPID(int channel, Vek::TPidTable& table);
    bool GetMaxValue(int channel, qint64& value);
    bool GetMaxValve(int channel, qint64& value);
    bool GetEntryValue(int channel, qint64& value);
    bool GetOpenValve(int channel, qint64& value);
    bool GetBackValve(int channel, qint64& value);
    bool GetPIDSection(int channel, qint64& section0, qint64& section1);
    bool GetProtectK(int channel, qint64& value);
    bool GetStepMaxValve(int channel, qint64& value);
    bool GetStepMinValve(int channel, qint64& value);
    bool GetPosiValve(int channel, qint64& value);
    // "major.minor" from the controller; "" when the query fails.
    QString GetVersion();

private:
    // A field of a command payload: its name for messages, size in bytes, value.
    struct TField
    {
        const char* Name;
        int Size;
        qint64 Value;
    };

    bool SendFrame();
    bool WriteFrame();
    bool WaitReply(int payloadLength, quint16 command);
    bool ReadOnce();
    quint32 EchoTimeout() const;
    quint32 Elapsed(quint32 since) { return m_clock->Now() - since; }

    // Checks the fields, builds the frame and sends it with echo wait.
    bool Command(const char* name, quint16 command, std::initializer_list<TField> fields);
    // Checks the fields and returns false with a message when one does not fit.
    bool CheckFields(const char* name, std::initializer_list<TField> fields);
    bool WriteParam(const char* name, quint16 command, int channel, int op, qint64 value, int size = 4);
    bool ReadParam(const char* name, quint16 command, int channel, int replyLength, quint8* reply);
    bool ReadWord(const char* name, quint16 command, int channel, qint64& value);
    bool Fail(const QString& message);

    ICommunication* m_communication = nullptr;
    QString m_appPath;
    IVekClock* m_clock = nullptr;

    QString m_linkKind;
    quint32 m_handle = 0;
    TVekTiming m_timing;

    std::unique_ptr<quint8[]> m_sendBuffer;
    std::unique_ptr<quint8[]> m_receiveBuffer;
    std::unique_ptr<quint8[]> m_readBuffer;
    int m_frameLength = 0;
    int m_receiveLength = 0;
    quint32 m_lastSendTick = 0;
    quint32 m_ackTick = 0;
    quint8 m_sendSeq = 0;
    quint8 m_sendCheck = 0;
    TRealtimeRecord m_record;
    QString m_lastError;
};

