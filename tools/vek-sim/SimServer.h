#pragma once

// One turn of the simulator's main loop: takes what the host sent from the
// endpoint, hands it to the controller and lets the controller send what is
// due. The work of a turn is bounded, so a flood of datagrams or bytes
// neither piles up in memory nor keeps the machine from being advanced.

#include "tools/vek-sim/SimController.h"
#include "tools/vek-sim/SimEndpoint.h"

class TSimServer
{
public:
    // Both are borrowed and must outlive the server.
    TSimServer(TSimEndpoint& endpoint, TSimController& controller);

    // Reads at most kMaxReadsPerTurn packets, then ticks the controller;
    // nowMs on the controller's clock. Nothing while the controller is held
    // (TSimController::Held).
    void Turn(double nowMs);

    static constexpr int kMaxReadsPerTurn = 64;
    // Packets dropped at most for one "lose" of the console.
    static constexpr int kMaxLostPackets = 100000;

private:
    TSimEndpoint& m_endpoint;
    TSimController& m_controller;
};
