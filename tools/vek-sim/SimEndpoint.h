#pragma once

// Where the simulated controller meets the host: a UDP socket on a local
// address, or the master side of a pseudo-terminal whose slave the host
// opens as its serial port.

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

class TSimEndpoint
{
public:
    virtual ~TSimEndpoint() = default;
    virtual int Fd() const = 0;
    // What a host program opens: "UDP 127.0.0.1:port" or "PTY /dev/pts/N".
    virtual std::string Describe() const = 0;
    // Whatever has arrived (without waiting); empty when nothing.
    virtual std::vector<uint8_t> Read() = 0;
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
    std::vector<uint8_t> Read() override;
    // Sent to the address the last host datagram came from.
    void Write(const std::vector<uint8_t>& bytes) override;

private:
    int m_fd = -1;
    sockaddr_in m_local{};
    sockaddr_in m_peer{};
    bool m_havePeer = false;
};

class TSimPtyEndpoint final : public TSimEndpoint
{
public:
    // Throws on failure.
    TSimPtyEndpoint();
    ~TSimPtyEndpoint() override;
    int Fd() const override { return m_master; }
    std::string Describe() const override;
    std::vector<uint8_t> Read() override;
    void Write(const std::vector<uint8_t>& bytes) override;

private:
    int m_master = -1;
    int m_slave = -1;  // kept open so the line exists while no host has it open
    std::string m_slaveName;
};
