#pragma once

// Codec of the controller's wire protocol: frame constants, command codes,
// byte order, checksums, the scan for controller frames and the real-time
// record. No I/O here; TVekAdapter moves the bytes.
//
// Host frame:       FE 03 LEN CMDhi CMDlo 00 payload[LEN] X SEQ CHK
// Controller frame: FC 03 LEN CMDhi CMDlo 00 payload[LEN] X
// X is the XOR of every byte before it; multi-byte fields are big-endian.

#include <QtGlobal>

#include <array>

namespace Vek {

inline constexpr quint8 kHostHead = 0xFE;
inline constexpr quint8 kControllerHead = 0xFC;
inline constexpr quint8 kProtocolByte = 0x03;
inline constexpr int kHeaderSize = 6;       // bytes before the payload
inline constexpr int kMaxPayload = 255;     // LEN is one byte
inline constexpr int kBufferSize = 32768;   // send, receive and read buffers, bytes
inline constexpr int kRealtimeLength = 20;  // payload of a real-time frame
inline constexpr int kRealtimeFrameSize = kHeaderSize + kRealtimeLength + 1;  // 27 bytes

// Command codes.
namespace Cmd {
inline constexpr quint16 LoadStep = 0x0000;
inline constexpr quint16 ZeroChannel = 0x0002;
inline constexpr quint16 Stop = 0x0005;
inline constexpr quint16 Reset = 0x0006;
inline constexpr quint16 ClearCommands = 0x000A;
inline constexpr quint16 ContinuousUpload = 0x000B;
inline constexpr quint16 RealtimeData = 0x000C;
inline constexpr quint16 KeepAlive = 0x000D;
inline constexpr quint16 ClearErrorBits = 0x000E;
inline constexpr quint16 CALI = 0x0100;
inline constexpr quint16 PID = 0x0101;
inline constexpr quint16 MaxValue = 0x0102;
inline constexpr quint16 MaxValve = 0x0105;
inline constexpr quint16 EntryValue = 0x0107;
inline constexpr quint16 OpenValve = 0x0108;
inline constexpr quint16 BackValve = 0x0109;
inline constexpr quint16 PIDSection = 0x010A;
inline constexpr quint16 ProtectValue0 = 0x010C;
inline constexpr quint16 ProtectValue1 = 0x010D;
inline constexpr quint16 ProtectValue2 = 0x010E;
inline constexpr quint16 ProtectK = 0x0110;
inline constexpr quint16 StepMaxValve = 0x0111;
inline constexpr quint16 StepMinValve = 0x0112;
inline constexpr quint16 ProtectPrepare = 0x0113;
inline constexpr quint16 PosiValve = 0x0114;
inline constexpr quint16 Position = 0x0115;
inline constexpr quint16 Up = 0x0116;
inline constexpr quint16 Version = 0x0200;
}  // namespace Cmd

// The op byte after the channel in parameter and protection writes.
inline constexpr int kOpParamWrite = 3;
inline constexpr int kOpProtect = 1;

inline constexpr int kCaliPoints = 15;
inline constexpr int kPidNumbers = 24;  // three groups of eight
inline constexpr quint16 kHoldForever = 65535;  // hold value: no time limit, s

// XOR of count bytes.
quint8 XorBytes(const quint8* data, int count);

// The low size bytes (1, 2 or 4) of value, big-endian, at out.
void PutBig(quint8* out, int size, quint32 value);
// size bytes (1, 2 or 4) at in, big-endian, unsigned.
quint32 GetBig(const quint8* in, int size);
// Four bytes at in, big-endian, as a signed 32-bit number.
qint32 GetBigSigned(const quint8* in);

// True when value fits a wire field of size bytes without loss: one byte
// 0..255, two bytes 0..65535, four bytes any value whose 32-bit pattern is
// unambiguous (-2^31 .. 2^32-1; the controller reads the pattern as signed or
// unsigned depending on the field).
bool FitsField(qint64 value, int size);

// value rounded to the nearest integer, halves to even; false for NaN,
// infinities and magnitudes beyond 2^53 (no longer exact integers).
bool RoundToCode(double value, qint64& code);

// Position of the newest complete controller frame in buffer[0, length) with
// this LEN and command and a correct XOR, or -1. Positions are tried from the
// newest possible one down to 0.
int FindControllerFrame(const quint8* buffer, int length, int payloadLength, quint16 command);
// Position of the oldest such frame at or after from, or -1.
int NextControllerFrame(const quint8* buffer, int length, int from, int payloadLength, quint16 command);
// True when a complete controller frame with this LEN and command and a
// correct XOR starts at position.
bool IsControllerFrameAt(const quint8* buffer, int length, int position, int payloadLength, quint16 command);

// The controller frames that lie whole in one datagram, copied one after the
// other to out (room bytes there); what lies between or around them is left
// out. A frame is FC 03 LEN, two command bytes, 00, the payload and the XOR
// of the bytes before it. Over a datagram transport the controller sends a
// frame in one datagram, so bytes that only make a frame together with
// another datagram's are no frame. Returns the number of bytes copied;
// skipped, when given, receives the number of bytes left out.
int CopyWholeFrames(const quint8* datagram, int size, quint8* out, int room, int* skipped = nullptr);

// The controller's real-time record. Fields as they arrive in RealtimeData.
struct TRealtimeRecord
{
    quint8 ErrorCode = 0;  // 0 none, 1..7 a protection or fault of the controller
    quint8 SeqEcho = 0;    // the controller's sequence byte
    quint8 CheckEcho = 0;  // the controller's check byte
    qint32 Valve = 0;      // valve opening
    qint32 Code0 = 0;      // raw reading of channel 0
    qint32 Code1 = 0;      // raw reading of channel 1
    quint8 Status = 0;     // 1 loading, 2 holding, 3 unloading, else none
    qint32 Time = 0;       // the controller's time count (times DS00 gives ms)
    qint32 Spare = 0;      // never written

    bool operator==(const TRealtimeRecord&) const = default;
};

// The fields of a real-time frame that starts at frame (27 bytes, checked by the caller).
TRealtimeRecord DecodeRealtime(const quint8* frame);

// One point of a calibration table: the force in base units and the raw reading there.
struct TCaliPoint
{
    qint64 Value = 0;  // force x unit factor, rounded (N)
    qint64 Code = 0;   // raw reading
    bool operator==(const TCaliPoint&) const = default;
};
using TCaliTable = std::array<TCaliPoint, kCaliPoints>;

// The PID table: 24 numbers of 16 bits in wire order (see PidKeyNumber).
using TPidTable = std::array<qint64, kPidNumbers>;

// The number n of the definition key "PID" + two digits held at position
// index (0..23) of the PID table: group g = index / 8 holds n = 2+4g .. 5+4g,
// then 14+4g .. 17+4g.
int PidKeyNumber(int index);

// A load step as the LoadStep command takes it. Channel is not sent (the
// command's channel argument is); speed and target are codes in the
// controller's base units (N/s, N); hold in s, 65535 = no limit.
struct TVekStep
{
    qint32 Channel = 0;
    qint64 Speed = 0;
    qint64 Target = 0;
    qint64 Hold = 0;
};

}  // namespace Vek
