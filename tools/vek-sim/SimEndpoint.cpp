#include "SimEndpoint.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr size_t kReadChunk = 4096;  // bytes taken per read

sockaddr_in ParseAddress(const std::string& text)
{
    const auto colon = text.rfind(':');
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (colon == std::string::npos || ::inet_pton(AF_INET, text.substr(0, colon).c_str(), &address.sin_addr) != 1)
        throw std::runtime_error("bad address: " + text);
    const long port = std::strtol(text.c_str() + colon + 1, nullptr, 10);
    if (port < 0 || port > 65535)
        throw std::runtime_error("bad port: " + text);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

}  // namespace

TSimUdpEndpoint::TSimUdpEndpoint(const std::string& address)
{
    m_local = ParseAddress(address);
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&m_local), sizeof m_local) != 0)
        throw std::runtime_error("cannot bind " + address);
    socklen_t size = sizeof m_local;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&m_local), &size);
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

std::vector<uint8_t> TSimUdpEndpoint::Read()
{
    std::vector<uint8_t> all;
    uint8_t buffer[65536];
    for (;;) {
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t n = ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (n < 0)
            break;
        m_peer = from;
        m_havePeer = true;
        all.insert(all.end(), buffer, buffer + n);
    }
    return all;
}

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

std::vector<uint8_t> TSimPtyEndpoint::Read()
{
    std::vector<uint8_t> all;
    uint8_t buffer[kReadChunk];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        all.insert(all.end(), buffer, buffer + n);
    }
    return all;
}

void TSimPtyEndpoint::Write(const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    for (int tries = 0; done < bytes.size() && tries < 100; ++tries) {
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
    }
}
