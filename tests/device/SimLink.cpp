#include "tests/device/SimLink.h"

#include <algorithm>

TSimCommunication::TSimCommunication(TTestClock& clock, const TSimOptions& options)
    : m_clock(clock)
{
    Restart(options);
}

void TSimCommunication::Restart(const TSimOptions& options)
{
    m_inbox.clear();
    m_sim = std::make_unique<TSimController>(
        options,
        [this](const std::vector<uint8_t>& frame) {
            const bool realtime = frame.size() > 4 && frame[3] == 0x00 && frame[4] == 0x0C;
            if (!Down && !(DropRealtime && realtime))
                m_inbox.emplace_back(frame.begin(), frame.end());
        },
        m_clock.Now());
    m_ranTo = m_clock.Now();
}

quint32 TSimCommunication::CreateConnect(const QString&)
{
    return 1;
}

void TSimCommunication::FreeConnect(quint32)
{
}

bool TSimCommunication::TryConnect(quint32, int, const QString&)
{
    ++Connects;
    return TryResult;
}

// In steps of the simulator's main loop at most, as the process runs: the
// frames of a time the host did not read in wait for it, as in a socket.
void TSimCommunication::Run()
{
    constexpr quint32 kStepMs = 2;
    const quint32 now = m_clock.Now();
    if (qint32(now - m_ranTo) < 0)
        m_ranTo = now;  // a clock set back: from there on
    while (m_ranTo != now) {
        m_ranTo += std::min<quint32>(kStepMs, now - m_ranTo);
        m_sim->Tick(m_ranTo);
    }
}

// One datagram a read, as UDPDLL.so hands them over.
bool TSimCommunication::ReadData(quint32, qint16& length, quint8* buffer, int capacity)
{
    Run();
    length = 0;
    if (m_inbox.empty() || int(m_inbox.front().size()) > capacity)
        return false;
    const Bytes datagram = std::move(m_inbox.front());
    m_inbox.pop_front();
    std::copy(datagram.begin(), datagram.end(), buffer);
    length = qint16(datagram.size());
    return true;
}

bool TSimCommunication::WriteData(quint32, qint16 length, const quint8* buffer)
{
    Writes.emplace_back(buffer, buffer + length);
    if (OnWrite)
        OnWrite(Writes.back());
    if (!Down) {
        Run();
        m_sim->Receive(buffer, size_t(length), m_clock.Now(), true);
    }
    return true;
}

std::vector<quint16> TSimCommunication::Commands() const
{
    std::vector<quint16> codes;
    for (const Bytes& frame : Writes)
        if (const quint16 code = quint16((frame[3] << 8) | frame[4]); code != 0x000D)
            codes.push_back(code);
    return codes;
}
