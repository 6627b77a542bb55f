#pragma once

// Test doubles of the controller link: a clock whose sleep only advances its
// tick, and a transport loader that records what is written and delivers
// scripted bytes when the test clock reaches their time.

#include "plugins/device/link/VekClock.h"
#include "package/intf/DeviceIntf.h"

#include <QString>

#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

using Bytes = std::vector<quint8>;

// "FE 03 00" -> bytes.
Bytes Hex(const char* text);
// Bytes as "FE 03 00".
std::string ToHex(const Bytes& bytes);
// A controller frame: FC 03 LEN CMD 00 payload XOR.
Bytes ControllerFrame(quint16 command, const Bytes& payload);
// The controller's echo of a host frame (header and payload of the host frame).
Bytes EchoOf(const Bytes& hostFrame);
Bytes operator+(Bytes a, const Bytes& b);

class TTestClock final : public IVekClock
{
public:
    quint32 Now() override { return m_now; }
    void Sleep(quint32 ms) override { m_now += ms; }
    void Advance(quint32 ms) { m_now += ms; }
    void Set(quint32 now) { m_now = now; }

private:
    quint32 m_now = 1000;
};

class TFakeCommunication final : public ICommunication
{
public:
    explicit TFakeCommunication(TTestClock& clock)
        : m_clock(clock)
    {
    }

    quint32 CreateConnect(const QString& libraryFile) override;
    void FreeConnect(quint32 handle) override;
    bool TryConnect(quint32 handle, int port, const QString& settings) override;
    bool ReadData(quint32 handle, qint16& length, quint8* buffer, int capacity) override;
    bool WriteData(quint32 handle, qint16 length, const quint8* buffer) override;

    // Bytes that one read hands over once the clock reaches at (default: now).
    void Deliver(const Bytes& bytes, quint32 at);
    void Deliver(const Bytes& bytes) { Deliver(bytes, m_clock.Now()); }
    // Every host command written is answered by its echo after delayMs.
    void AutoEcho(quint32 delayMs = 0);

    std::vector<Bytes> Writes;                  // every frame written, with its trailer
    std::vector<quint32> WriteTimes;            // clock tick of each write
    std::function<void(const Bytes&)> OnWrite;  // called after each write is recorded
    std::vector<QString> Created;
    std::vector<quint32> Freed;
    std::vector<QString> Tried;                 // "handle port settings"
    quint32 NextHandle = 7;
    bool TryResult = true;
    bool WriteResult = true;
    bool ThrowOnWrite = false;
    bool ThrowOnRead = false;
    bool ThrowOnCreate = false;
    int Reads = 0;

private:
    TTestClock& m_clock;
    std::deque<std::pair<quint32, Bytes>> m_pending;
};
