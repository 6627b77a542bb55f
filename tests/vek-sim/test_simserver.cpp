// The simulator's main loop over a real UDP socket on loopback: where the
// answers go, and how much a turn takes in.
#include "tools/vek-sim/SimConsole.h"
#include "tools/vek-sim/SimServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A host frame with the given trailer pair.
Bytes Host(uint16_t command, const Bytes& payload, uint8_t seq, uint8_t check)
{
    Bytes f{0xFE, 0x03, static_cast<uint8_t>(payload.size()), static_cast<uint8_t>(command >> 8),
            static_cast<uint8_t>(command & 0xFF), 0};
    for (const uint8_t b : payload)
        f.push_back(b);
    uint8_t x = 0;
    for (const uint8_t b : f)
        x ^= b;
    f.push_back(x);
    f.push_back(seq);
    f.push_back(check);
    return f;
}

const Bytes kStopEcho{0xFC, 0x03, 0x00, 0x00, 0x05, 0x00, 0xFA};

// A UDP socket on 127.0.0.1 with a free port, talking to the simulator.
struct Socket
{
    int fd = -1;
    explicit Socket(uint16_t simPort)
    {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        a.sin_port = htons(simPort);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~Socket() { ::close(fd); }
    void Send(const Bytes& bytes) const { ::send(fd, bytes.data(), bytes.size(), 0); }
    // A datagram that has arrived, without waiting; empty when none.
    Bytes Pending() const
    {
        uint8_t buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        return n > 0 ? Bytes(buffer, buffer + n) : Bytes();
    }
    void Drain() const
    {
        uint8_t buffer[512];
        while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) {
        }
    }
};

class SimServerUdp : public ::testing::Test
{
protected:
    TSimUdpEndpoint endpoint{"127.0.0.1:0"};
    TSimController controller{Options(), [this](const Bytes& f) { endpoint.Write(f); }, 0};
    TSimServer server{endpoint, controller};
    double now = 0;

    static TSimOptions Options()
    {
        TSimOptions options;
        options.WatchdogMs = 0;
        return options;
    }
    uint16_t Port() const { return static_cast<uint16_t>(std::stoi(endpoint.Describe().substr(endpoint.Describe().rfind(':') + 1))); }
    // Waits until the socket has data for the simulator (loopback delivers
    // at once; the poll only guards against a lost datagram), then turns.
    void Turn()
    {
        pollfd p{endpoint.Fd(), POLLIN, 0};
        ::poll(&p, 1, 1000);
        server.Turn(now += 50);  // one real-time period
    }
};

}  // namespace

TEST_F(SimServerUdp, AnswersGoOnlyWhereAWellFormedHostFrameCameFrom)
{
    Socket host(Port());
    Socket stranger(Port());
    host.Send(Host(0x000B, {0}, 1, 0xF4));  // continuous upload on
    Turn();
    EXPECT_EQ(host.Pending(), (Bytes{0xFC, 0x03, 0x01, 0x00, 0x0B, 0x00, 0x00, 0xF5}));
    EXPECT_EQ(host.Pending().size(), 27u) << "the first real-time frame";

    // An empty datagram or garbage from another local socket takes over
    // neither the real-time frames nor the echo of a frame read just before it.
    uint8_t seq = 2;
    for (const Bytes& noise : {Bytes{}, Bytes{0xFE, 0x03, 0xFF, 0x00, 0x05, 0x00}, Bytes{0x01, 0x02}}) {
        stranger.Send(noise);
        Turn();
        EXPECT_EQ(host.Pending().size(), 27u) << noise.size() << " bytes of noise";
        host.Send(Host(0x0005, {}, seq++, 0xF8));
        stranger.Send(noise);
        Turn();
        EXPECT_EQ(host.Pending(), kStopEcho) << noise.size() << " bytes of noise";
        EXPECT_TRUE(stranger.Pending().empty()) << noise.size() << " bytes of noise";
        host.Drain();
    }

    // The host comes back on a new port: answered there.
    Socket reconnected(Port());
    reconnected.Send(Host(0x000A, {}, seq, 0x0F));
    Turn();
    EXPECT_EQ(reconnected.Pending(), (Bytes{0xFC, 0x03, 0x00, 0x00, 0x0A, 0x00, 0xF5}));
    EXPECT_TRUE(host.Pending().empty());
}

TEST_F(SimServerUdp, AFloodIsTakenInBoundedTurns)
{
    Socket host(Port());
    constexpr int kDatagrams = 150;
    for (int i = 0; i < kDatagrams; ++i)
        host.Send(Host(0x0005, {}, static_cast<uint8_t>(i + 1), 0xF8));
    Turn();
    EXPECT_EQ(controller.CommandsExecuted(), TSimServer::kMaxReadsPerTurn) << "one turn reads a bounded number";
    for (int i = 0; i < 10 && controller.CommandsExecuted() < kDatagrams; ++i)
        Turn();
    EXPECT_EQ(controller.CommandsExecuted(), kDatagrams) << "the rest in the next turns";
}

// The console's "lose": what the host sent and waits unread is gone, as over
// a link that was down; what it sends afterwards is taken as before.
TEST_F(SimServerUdp, WhatWaitsUnreadIsLostOnceAsked)
{
    Socket host(Port());
    for (int i = 0; i < 5; ++i)
        host.Send(Host(0x0005, {}, static_cast<uint8_t>(i + 1), 0xF8));
    pollfd p{endpoint.Fd(), POLLIN, 0};
    ::poll(&p, 1, 1000);
    controller.LoseWaiting();
    server.Turn(now += 50);
    EXPECT_EQ(controller.CommandsExecuted(), 0) << "nothing of before reached the controller";
    EXPECT_TRUE(host.Pending().empty()) << "nor was it answered";
    host.Send(Host(0x0005, {}, 6, 0xF8));
    Turn();
    EXPECT_EQ(controller.CommandsExecuted(), 1);
    EXPECT_EQ(host.Pending(), kStopEcho);
}

// The console's "stutter": held 100, 200 and 300 ms, running 20 ms between
// the holds, turned every ms. Held, the controller reads nothing and sends
// nothing; the first turn after each hold sends the real-time frame that
// came due in it, its time showing the hold, and answers what the host sent
// meanwhile. Then the frames come every 50 ms again.
TEST_F(SimServerUdp, AStutteringControllerIsHeldAgainAndAgainAndAnswersAfterEachHold)
{
    Socket host(Port());
    host.Send(Host(0x000B, {0}, 1, 0xF4));  // continuous upload on
    Turn();                                  // at 50 ms: its echo and a real-time frame
    host.Drain();
    TSimConsole console(controller);
    ASSERT_EQ(console.Feed("stutter 100 300 100 20\n", 23), "");
    std::vector<int64_t> frames;  // the time of each real-time frame, ms
    int64_t echoed = -1;          // when the stop sent in the second hold was echoed, ms
    for (now = 51; now <= 800; ++now) {
        if (now == 250)
            host.Send(Host(0x0005, {}, 2, 0xF8));
        server.Turn(now);
        for (Bytes d = host.Pending(); !d.empty(); d = host.Pending()) {
            if (d.size() == 27)
                frames.push_back(int64_t(d[22]) << 24 | d[23] << 16 | d[24] << 8 | d[25]);
            else if (d == kStopEcho)
                echoed = int64_t(now);
        }
    }
    EXPECT_EQ(frames, (std::vector<int64_t>{151, 371, 691, 741, 791}));
    EXPECT_EQ(echoed, 371);
}
