/*
 * Carries the simulator's bytes to and from the host, over either a bound UDP socket or a
 * pseudo-terminal whose slave end the host opens by name. Both endpoints share one shape: Read
 * returns one packet, or nothing once no bytes wait, and Write sends one frame. UDP packets are
 * marked as datagrams and record their sender. The UDP endpoint sends only after HostSpoke has
 * named a peer; until then Write drops its bytes.
 */
#include "tools/vek-sim/SimEndpoint.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Each Read returns at most this many bytes; the rest is left for the next Read.
constexpr size_t kReadChunk = 4096;     // bytes of the pseudo-terminal taken per read
// Sized so that recvfrom never truncates a datagram.
constexpr size_t kMaxDatagram = 65536;  // larger than any UDP datagram

}  // namespace

bool ParseUdpAddress(const std::string& text, sockaddr_in& address, std::string& error)
{
    const auto colon = text.rfind(':');
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    if (colon == std::string::npos) {
        error = "no port in \"" + text + "\" (ADDR:PORT)";
        return false;
    }
    if (::inet_pton(AF_INET, text.substr(0, colon).c_str(), &address.sin_addr) != 1) {
        error = "\"" + text.substr(0, colon) + "\" is not a numeric IPv4 address";
        return false;
    }
    const std::string port = text.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos
        || std::stol(port) > 65535) {
        error = "\"" + port + "\" is not a port number (0 to 65535)";
        return false;
    }
    address.sin_port = htons(static_cast<uint16_t>(std::stol(port)));
    return true;
}

TSimUdpEndpoint::TSimUdpEndpoint(const std::string& address)
{
    std::string error;
    if (!ParseUdpAddress(address, m_local, error))
        throw std::runtime_error("bad address: " + error);
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&m_local), sizeof m_local) != 0) {
        const int error = errno;
        if (m_fd >= 0)
            ::close(m_fd);
        throw std::runtime_error("cannot bind " + address + ": " + std::strerror(error));
    }
    // Reads back the bound address, so a requested port 0 becomes the port the kernel chose, which
    // Describe then reports.
    socklen_t size = sizeof m_local;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&m_local), &size);
    m_buffer.resize(kMaxDatagram);
}

TSimUdpEndpoint::~TSimUdpEndpoint()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string TSimUdpEndpoint::Describe() const
{
    char host[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &m_local.sin_addr, host, sizeof host);
    return std::string("UDP ") + host + ":" + std::to_string(ntohs(m_local.sin_port));
}

// The socket is non-blocking, so an empty queue, like any failure, gives nullopt rather than
// waiting.
std::optional<TSimPacket> TSimUdpEndpoint::Read()
{
    TSimPacket packet;
    packet.Datagram = true;
    socklen_t size = sizeof packet.From;
    const ssize_t n = ::recvfrom(m_fd, m_buffer.data(), m_buffer.size(), 0,
                                 reinterpret_cast<sockaddr*>(&packet.From), &size);
    if (n < 0)
        return std::nullopt;
    packet.Bytes.assign(m_buffer.begin(), m_buffer.begin() + n);
    return packet;
}

// Replies go to whichever address sent the most recent packet passed in here.
void TSimUdpEndpoint::HostSpoke(const TSimPacket& packet)
{
    m_peer = packet.From;
    m_havePeer = true;
}

// Without a known peer the frame is silently dropped.
void TSimUdpEndpoint::Write(const std::vector<uint8_t>& bytes)
{
    if (m_havePeer)
        ::sendto(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&m_peer), sizeof m_peer);
}

TSimPtyEndpoint::TSimPtyEndpoint()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        throw std::runtime_error("cannot open a pseudo-terminal");
    const char* name = ::ptsname(m_master);
    if (!name)
        throw std::runtime_error("no pseudo-terminal name");
    m_slaveName = name;
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (m_slave < 0 || ::tcgetattr(m_slave, &tio) != 0)
        throw std::runtime_error("cannot open " + m_slaveName);
    ::cfmakeraw(&tio);  // no echo or line editing before the host configures the line
    ::tcsetattr(m_slave, TCSANOW, &tio);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

TSimPtyEndpoint::~TSimPtyEndpoint()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

std::string TSimPtyEndpoint::Describe() const
{
    return "PTY " + m_slaveName;
}

std::optional<TSimPacket> TSimPtyEndpoint::Read()
{
    uint8_t buffer[kReadChunk];
    for (;;) {
        // An interrupted read is retried. End of file, EAGAIN on the non-blocking master, or any
        // other error ends the call with nullopt.
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        TSimPacket packet;
        packet.Bytes.assign(buffer, buffer + n);
        return packet;
    }
}

void TSimPtyEndpoint::Write(const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    // A full master is retried at once, up to 100 attempts, and whatever is still unwritten after
    // that is dropped. Any error other than EAGAIN or EINTR abandons the frame at once.
    for (int tries = 0; done < bytes.size() && tries < 100; ++tries) {
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
    }
}
