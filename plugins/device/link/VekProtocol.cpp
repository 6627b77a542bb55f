/*
 * Implements the codec helpers: XOR checksum, big-endian packing, field-range checks and rounding
 * to integer codes, plus the frame scans. IsControllerFrameAt is the one frame test that
 * FindControllerFrame (backward, newest first), NextControllerFrame (forward) and CopyWholeFrames
 * (a datagram walk) all apply, and no function keeps state between calls.
 */
#include "plugins/device/link/VekProtocol.h"

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <cmath>
#include <limits>

namespace Vek {

quint8 XorBytes(const quint8* data, int count)
{
    quint8 x = 0;
    for (int i = 0; i < count; ++i)
        x ^= data[i];
    return x;
}

void PutBig(quint8* out, int size, quint32 value)
{
    // Fills from the last byte backward so the lowest byte lands last, and bits above size bytes
    // are dropped: 0x01020304 with size 2 gives 03 04.
    for (int i = size - 1; i >= 0; --i) {
        out[i] = static_cast<quint8>(value & 0xFF);
        value >>= 8;
    }
}

quint32 GetBig(const quint8* in, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | in[i];
    return value;
}

qint32 GetBigSigned(const quint8* in)
{
    return static_cast<qint32>(GetBig(in, 4));
}

bool FitsField(qint64 value, int size)
{
    switch (size) {
    case 1:
        return value >= 0 && value <= 0xFF;
    case 2:
        return value >= 0 && value <= 0xFFFF;
    case 4:
        // Four bytes accept both signed and unsigned readings of a pattern: -1 and 4294967295
        // pass, 4294967296 does not.
        return value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<quint32>::max();
    default:
        return false;
    }
}

bool RoundToCode(double value, qint64& code)
{
    constexpr double kExact = 9007199254740992.0;  // 2^53
    if (!std::isfinite(value) || std::fabs(value) > kExact)
        return false;
    // nearbyint rounds in the current mode, which is to nearest, halves to even,
    // unless someone changed it; make sure.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    code = static_cast<qint64>(std::nearbyint(value));
    std::fesetround(mode);
    return true;
}

bool IsControllerFrameAt(const quint8* buffer, int length, int position, int payloadLength, quint16 command)
{
    // LEN plus the six header bytes plus the XOR byte: LEN 20 gives the 27-byte real-time frame.
    const int frameSize = payloadLength + kHeaderSize + 1;
    if (position < 0 || position + frameSize > length)
        return false;
    const quint8* p = buffer + position;
    return p[0] == kControllerHead && p[1] == kProtocolByte && p[2] == payloadLength
        && p[3] == static_cast<quint8>(command >> 8) && p[4] == static_cast<quint8>(command & 0xFF) && p[5] == 0
        && XorBytes(p, frameSize - 1) == p[frameSize - 1];
}

int FindControllerFrame(const quint8* buffer, int length, int payloadLength, quint16 command)
{
    const int frameSize = payloadLength + kHeaderSize + 1;
    // Starting where a whole frame last fits yields the newest match; a buffer shorter than one
    // frame runs no pass and gives -1.
    for (int pos = length - frameSize; pos >= 0; --pos)
        if (IsControllerFrameAt(buffer, length, pos, payloadLength, command))
            return pos;
    return -1;
}

int NextControllerFrame(const quint8* buffer, int length, int from, int payloadLength, quint16 command)
{
    const int frameSize = payloadLength + kHeaderSize + 1;
    for (int pos = std::max(from, 0); pos + frameSize <= length; ++pos)
        if (IsControllerFrameAt(buffer, length, pos, payloadLength, command))
            return pos;
    return -1;
}

int CopyWholeFrames(const quint8* datagram, int size, quint8* out, int room, int* skipped)
{
    int copied = 0;
    int left = 0;
    int pos = 0;
    while (pos < size) {
        const int frameSize = pos + 2 < size ? datagram[pos + 2] + kHeaderSize + 1 : 0;
        const quint16 command = pos + 4 < size ? quint16((datagram[pos + 3] << 8) | datagram[pos + 4]) : 0;
        if (frameSize > 0 && copied + frameSize <= room
            && IsControllerFrameAt(datagram, size, pos, datagram[pos + 2], command)) {
            std::memcpy(out + copied, datagram + pos, size_t(frameSize));
            copied += frameSize;
            pos += frameSize;
        } else {
            ++left;
            ++pos;
        }
    }
    if (skipped)
        *skipped = left;
    return copied;
}

TRealtimeRecord DecodeRealtime(const quint8* frame)
{
    TRealtimeRecord r;
    // Offsets follow the 6-byte header: three single bytes, three 4-byte values, status, then the
    // 4-byte time, 20 bytes in all; Spare keeps its default.
    r.ErrorCode = frame[6];
    r.SeqEcho = frame[7];
    r.CheckEcho = frame[8];
    r.Valve = GetBigSigned(frame + 9);
    r.Code0 = GetBigSigned(frame + 13);
    r.Code1 = GetBigSigned(frame + 17);
    r.Status = frame[21];
    r.Time = GetBigSigned(frame + 22);
    return r;
}

int PidKeyNumber(int index)
{
    // Index 9 is group 1, slot 1, giving 2+4+1 = 7; index 13 is slot 5, giving 14+4+1 = 19.
    const int group = index / 8;
    const int slot = index % 8;
    return slot < 4 ? 2 + 4 * group + slot : 14 + 4 * group + (slot - 4);
}

}  // namespace Vek
