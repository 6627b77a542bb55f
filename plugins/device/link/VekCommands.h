#pragma once

#include "plugins/device/link/VekProtocol.h"

#include <QString>

#include <initializer_list>

// The controller's command set: commands (echo awaited, one retry),
// parameter writes (ch, op, data), parameter reads and the version (queries).
//
// Every operation fills one host frame through the framing operations below
// and sends it; TVekAdapter supplies the framing and the link. Numbers are
// the raw integers of the wire (codes, base units); converting definition
// values is the caller's business.
//
// No operation raises: each answers false (or an empty text) and LastError()
// says why, naming the operation. A value that its wire field cannot carry is
// refused before anything is written.
class TVekCommands
{
public:
    virtual ~TVekCommands() = default;

    // ---- framing the commands are built on ---------------------------------
    // Bytes 0..5 of a host frame in the send buffer; returns 6, the position of the payload.
    virtual int BuildFrameHeader(int payloadLength, quint16 command) = 0;
    // The low size bytes (1, 2, 4) of value big-endian at position; returns position + size.
    virtual int PutBigEndian(int position, int size, quint32 value) = 0;
    // Length of the frame in the send buffer (header and payload).
    virtual void SetFrameLength(int length) = 0;
    // Sends the frame with echo wait and one retry.
    virtual bool SendFrameRetry() = 0;
    // A query: reply (at least replyLength bytes) receives the reply's
    // payload. channel < 0: the request carries no channel byte.
    virtual bool QueryController(quint16 command, int replyLength, quint8* reply, int channel) = 0;

    // Why the last failed operation failed (empty after a success).
    QString LastError() const { return m_lastError; }

    // ---- commands (echo awaited, one retry) --------------------------------
    bool LoadStep(int channel, const Vek::TVekStep& step);
    bool ZeroChannel(int channel, qint64 zeroCode);
    bool Stop();
    bool Reset();
    bool ClearCommands();  // restarts the pair: SendSeq := 1, SendCheck := its X
    bool ContinuousUpload(bool stop);  // payload 1 stops the upload, 0 starts it
    // True from an accepted start of the upload until an accepted stop or a
    // new connection: only then are real-time frames due.
    bool UploadOn() const { return m_uploadOn; }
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

protected:
    // After the echo of ClearCommands: the pair restarts as (1, X of the frame just sent).
    virtual void RestartPair() = 0;
    // After the echo of ContinuousUpload: the frames start or stop here.
    virtual void UploadSwitched() {}

    // Records message as the reason of the failure; returns false.
    bool Fail(const QString& message);
    void ClearError() { m_lastError.clear(); }
    // A new connection: the controller's upload is taken as off until started.
    void ForgetUpload() { m_uploadOn = false; }

private:
    // A field of a command payload: its name for messages, size in bytes, value.
    struct TField
    {
        const char* Name;
        int Size;
        qint64 Value;
    };

    // Checks the fields, builds the frame and sends it with echo wait.
    bool Command(const char* name, quint16 command, std::initializer_list<TField> fields);
    // Checks the fields and returns false with a message when one does not fit.
    bool CheckFields(const char* name, std::initializer_list<TField> fields);
    bool WriteParam(const char* name, quint16 command, int channel, int op, qint64 value, int size = 4);
    // Sends the frame built in the send buffer; a failure names the operation and its cause.
    bool Send(const char* name);
    bool ReadParam(const char* name, quint16 command, int channel, int replyLength, quint8* reply);
    bool ReadWord(const char* name, quint16 command, int channel, qint64& value);
    // "name: cause", the cause being the link's reason or, without one, the controller's silence.
    bool FailNamed(const char* name);

    QString m_lastError;
    bool m_uploadOn = false;
};
