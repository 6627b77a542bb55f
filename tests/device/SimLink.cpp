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
                m_inbox.insert(m_inbox.end(), frame.begin(), frame.end());
        },
        m_clock.Now());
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

void TSimCommunication::Run()
{
    m_sim->Tick(m_clock.Now());
}

bool TSimCommunication::ReadData(quint32, qint16& length, quint8* buffer, int capacity)
{
    Run();
    const int count = std::min<int>(int(m_inbox.size()), std::min(capacity, 4096));
    std::copy_n(m_inbox.begin(), count, buffer);
    m_inbox.erase(m_inbox.begin(), m_inbox.begin() + count);
    length = qint16(count);
    return count > 0;
}

bool TSimCommunication::WriteData(quint32, qint16 length, const quint8* buffer)
{
    Writes.emplace_back(buffer, buffer + length);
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
