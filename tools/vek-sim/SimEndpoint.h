#pragma once

// Where the simulated controller meets the host: a UDP socket on a local
// address, or the master side of a pseudo-terminal whose slave the host
// opens as its serial port.

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// "a.b.c.d:port" (numeric IPv4, port 0 to 65535 in digits) into address;
// false with the reason in error otherwise.
bool ParseUdpAddress(const std::string& text, sockaddr_in& address, std::string& error);

// One read's worth of bytes and where they came from.
struct TSimPacket
{
    std::vector<uint8_t> Bytes;
    bool Datagram = false;   // one whole datagram (frames never span two)
    sockaddr_in From{};      // its sender, for a datagram
};

class TSimEndpoint
{
public:
    virtual ~TSimEndpoint() = default;
    virtual int Fd() const = 0;
    // What a host program opens: "UDP 127.0.0.1:port" or "PTY /dev/pts/N".
    virtual std::string Describe() const = 0;
    // One datagram, or at most a few KB of the byte stream, without waiting;
    // nothing when nothing has arrived. Bounded, so a flood cannot pile up.
    virtual std::optional<TSimPacket> Read() = 0;
    // The packet held a well-formed host frame: its sender is the host now.
    virtual void HostSpoke(const TSimPacket& packet) = 0;
    virtual void Write(const std::vector<uint8_t>& bytes) = 0;
};

class TSimUdpEndpoint final : public TSimEndpoint
{
public:
    // address "a.b.c.d:port"; port 0 takes a free port. Throws on failure.
    explicit TSimUdpEndpoint(const std::string& address);
    ~TSimUdpEndpoint() override;
    int Fd() const override { return m_fd; }
    std::string Describe() const override;
    std::optional<TSimPacket> Read() override;
    // Replies go to the sender of the last datagram that held a well-formed
    // host frame; other datagrams never redirect them.
    void HostSpoke(const TSimPacket& packet) override;
    void Write(const std::vector<uint8_t>& bytes) override;

private:
    int m_fd = -1;
    sockaddr_in m_local{};
    sockaddr_in m_peer{};
    bool m_havePeer = false;
    std::vector<uint8_t> m_buffer;  // one datagram of any size
};

class TSimPtyEndpoint final : public TSimEndpoint
{
public:
    // Throws on failure.
    TSimPtyEndpoint();
    ~TSimPtyEndpoint() override;
    int Fd() const override { return m_master; }
    std::string Describe() const override;
    std::optional<TSimPacket> Read() override;
    void HostSpoke(const TSimPacket&) override {}
    void Write(const std::vector<uint8_t>& bytes) override;

private:
    int m_master = -1;
    int m_slave = -1;  // kept open so the line exists while no host has it open
    std::string m_slaveName;
};
