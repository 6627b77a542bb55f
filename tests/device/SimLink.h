#pragma once

// The controller simulator inside the test process, behind the transport
// loader that the device's link uses: what the link writes goes to the
// simulator, what the simulator sends arrives on the link's next read. It
// runs on the test clock, so the link's waits and the simulator's time pass
// together and no test waits for real.

#include "tests/support/FakeLink.h"
#include "tools/vek-sim/SimController.h"

#include <deque>
#include <functional>

class TSimCommunication final : public ICommunication
{
public:
    TSimCommunication(TTestClock& clock, const TSimOptions& options = TSimOptions());

    quint32 CreateConnect(const QString& libraryFile) override;
    void FreeConnect(quint32 handle) override;
    bool TryConnect(quint32 handle, int port, const QString& settings) override;
    bool ReadData(quint32 handle, qint16& length, quint8* buffer, int capacity) override;
    bool WriteData(quint32 handle, qint16 length, const quint8* buffer) override;

    TSimController& Sim() { return *m_sim; }
    // A fresh simulator with these options, as if the controller was replaced.
    void Restart(const TSimOptions& options);
    // Moves the simulator to the clock's time; what it sends waits for a read.
    void Run();

    bool TryResult = true;       // what TryConnect answers
    bool Down = false;           // the controller is gone: writes vanish, nothing arrives
    bool DropRealtime = false;   // real-time frames are lost on the way
    std::vector<Bytes> Writes;   // every frame the host wrote, with its trailer
    int Connects = 0;            // TryConnect calls
    // Called with each frame the host writes, before the simulator takes it
    // (a test may set Down there: the controller is gone from that frame on).
    std::function<void(const Bytes&)> OnWrite;

    // Command codes of the frames written (keep-alives left out), in order.
    std::vector<quint16> Commands() const;

private:
    TTestClock& m_clock;
    std::unique_ptr<TSimController> m_sim;
    std::deque<Bytes> m_inbox;  // datagrams sent and not yet read
    quint32 m_ranTo = 0;        // the clock's time the simulator has run to
};
