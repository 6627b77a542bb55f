/*
 * Implements the byte helpers and the fake transport. Hex and ToHex convert between byte vectors
 * and space-separated hex text, ControllerFrame builds a frame with an XOR trailer, and EchoOf
 * rebuilds a host frame's header and payload as a controller frame. Each write is stamped with the
 * test clock's tick and passed to OnWrite. Deliver keeps pending reads sorted by due time, and
 * ReadData hands over the front entry only once the clock reaches it. AutoEcho joins the two by
 * scheduling an echo for each written frame except command 000D.
 */
#include "tests/support/FakeLink.h"

#include "package/registry/SysException.h"

#include <algorithm>
#include <cstring>
#include <sstream>

Bytes Hex(const char* text)
{
    Bytes out;
    std::istringstream in(text);
    std::string token;
    while (in >> token)
        out.push_back(static_cast<quint8>(std::stoul(token, nullptr, 16)));
    return out;
}

std::string ToHex(const Bytes& bytes)
{
    std::string out;
    static const char* digits = "0123456789ABCDEF";
    for (quint8 b : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

Bytes ControllerFrame(quint16 command, const Bytes& payload)
{
    // The trailer is the XOR of every byte before it. For example, command 0x0102 with payload AA
    // gives FC 03 01 01 02 00 AA, whose XOR is 57.
    Bytes frame{0xFC, 0x03, static_cast<quint8>(payload.size()), static_cast<quint8>(command >> 8),
                static_cast<quint8>(command & 0xFF), 0x00};
    frame.insert(frame.end(), payload.begin(), payload.end());
    quint8 x = 0;
    for (quint8 b : frame)
        x ^= b;
    frame.push_back(x);
    return frame;
}

Bytes EchoOf(const Bytes& hostFrame)
{
    // The command is read from bytes 3 and 4, high byte first, and the payload from offset 6 for
    // the length in byte 2. The host's own trailer is dropped and a fresh one is computed.
    const quint16 command = static_cast<quint16>((hostFrame[3] << 8) | hostFrame[4]);
    return ControllerFrame(command, Bytes(hostFrame.begin() + 6, hostFrame.begin() + 6 + hostFrame[2]));
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

quint32 TFakeCommunication::CreateConnect(const QString& libraryFile)
{
    if (ThrowOnCreate)
        throw EIntfException(QStringLiteral("cannot load ") + libraryFile);
    Created.push_back(libraryFile);
    return NextHandle;
}

void TFakeCommunication::FreeConnect(quint32 handle)
{
    Freed.push_back(handle);
}

bool TFakeCommunication::TryConnect(quint32 handle, int port, const QString& settings)
{
    Tried.push_back(QStringLiteral("%1 %2 %3").arg(handle).arg(port).arg(settings));
    // The attempt is recorded even when it fails, and handle 0 fails whatever TryResult says.
    return handle != 0 && TryResult;
}

bool TFakeCommunication::ReadData(quint32 /*handle*/, qint16& length, quint8* buffer, int capacity)
{
    ++Reads;
    if (ThrowOnRead)
        throw std::runtime_error("read failed");
    length = 0;
    // Only the earliest entry is looked at, so one read returns exactly one delivered chunk and
    // never merges two.
    if (m_pending.empty() || m_pending.front().first > m_clock.Now())
        return false;
    const Bytes bytes = std::move(m_pending.front().second);
    m_pending.pop_front();
    if (static_cast<int>(bytes.size()) > capacity)
        throw std::logic_error("test delivered more than a read can take");
    std::memcpy(buffer, bytes.data(), bytes.size());
    length = static_cast<qint16>(bytes.size());
    return true;
}

bool TFakeCommunication::WriteData(quint32 /*handle*/, qint16 length, const quint8* buffer)
{
    if (ThrowOnWrite)
        throw std::runtime_error("write failed");
    // A throwing write records nothing. Otherwise the frame is stored before OnWrite runs, so the
    // callback can use Writes.back().
    Writes.emplace_back(buffer, buffer + length);
    WriteTimes.push_back(m_clock.Now());
    if (OnWrite)
        OnWrite(Writes.back());
    return WriteResult;
}

void TFakeCommunication::Deliver(const Bytes& bytes, quint32 at)
{
    // upper_bound puts a new entry after those with the same due time, so chunks due at one tick
    // are read in the order they were delivered.
    auto it = std::upper_bound(m_pending.begin(), m_pending.end(), at,
                               [](quint32 t, const auto& entry) { return t < entry.first; });
    m_pending.insert(it, {at, bytes});
}

void TFakeCommunication::AutoEcho(quint32 delayMs)
{
    OnWrite = [this, delayMs](const Bytes& frame) {
        const quint16 command = static_cast<quint16>((frame[3] << 8) | frame[4]);
        // Frames with command 000D get no echo. Every other echo is due delayMs after the write's
        // tick.
        if (command != 0x000D)
            Deliver(EchoOf(frame), m_clock.Now() + delayMs);
    };
}
