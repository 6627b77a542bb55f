#include "tools/vek-sim/SimServer.h"

TSimServer::TSimServer(TSimEndpoint& endpoint, TSimController& controller)
    : m_endpoint(endpoint)
    , m_controller(controller)
{
}

void TSimServer::Turn(double nowMs)
{
    // Held up (a stutter): what the host sends waits in the endpoint, as for
    // a stopped process, and nothing goes out.
    if (m_controller.Held(nowMs))
        return;
    // A link that was down lost what the host sent meanwhile: dropped unread
    // (bounded, so a host that goes on sending does not hold the loop).
    if (m_controller.TakeLoseWaiting())
        for (int i = 0; i < kMaxLostPackets && m_endpoint.Read(); ++i) {
        }
    for (int i = 0; i < kMaxReadsPerTurn; ++i) {
        const std::optional<TSimPacket> packet = m_endpoint.Read();
        if (!packet)
            break;
        // Only a packet that held a well-formed host frame decides where the
        // answers go: an empty or garbage datagram from another local socket
        // must not take them over, while a host that reconnects from a new
        // port is answered there.
        if (m_controller.Receive(packet->Bytes.data(), packet->Bytes.size(), nowMs, packet->Datagram) > 0)
            m_endpoint.HostSpoke(*packet);
    }
    m_controller.Tick(nowMs);
}
