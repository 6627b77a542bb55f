// UDPDLL.so: the transport library of the "UDP" link kind over POSIX sockets.
//
// Settings: "device address;local address" (numeric IPv4; no name lookup),
// as the device's connection panel writes them: "192.168.0.10;192.168.0.2",
// with the device's UDP port in the port argument. Either address may also
// carry its own ":port" (then the port argument is not used for it). The
// local part may be empty; without a port the local side takes a free one.
// The socket is connected to the device address, so the kernel passes on
// only datagrams that come from the device; a read drops any other sender's
// that came before the connection.
//
// A read hands over one whole datagram. One larger than the caller's buffer
// can never be handed over: it is dropped and the read answers 0 with the
// length -1, so the loss is seen rather than a cut frame delivered. An empty
// datagram reads as nothing.
#include "package/abi/TransportAbi.h"
#include "transport/TransportHandles.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t kMaxRead = 32767;  // a read reports its count in a 16-bit signed length

// The socket and the device's address: a datagram from any other sender is
// never handed over (the kernel drops them once the socket is connected,
// but those that came in between bind and connect are still waiting).
struct UdpLink : FdLink
{
    sockaddr_in device{};
};

bool SameSender(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_family == b.sin_family && a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

TransportHandles<UdpLink>& Links()
{
    static TransportHandles<UdpLink> links;
    return links;
}

// "a.b.c.d:port", or "a.b.c.d" with defaultPort, into address; port 0
// allowed only when allowZeroPort.
bool ParseAddress(const std::string& text, long defaultPort, bool allowZeroPort, sockaddr_in& address)
{
    const auto colon = text.rfind(':');
    const std::string host = text.substr(0, colon);
    long number = defaultPort;
    if (colon != std::string::npos) {
        const std::string port = text.substr(colon + 1);
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return false;
        number = std::strtol(port.c_str(), nullptr, 10);
    }
    if (number < 0 || number > 65535 || (number == 0 && !allowZeroPort))
        return false;
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(number));
    return ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1;
}

bool Open(UdpLink& link, int32_t port, const char* settings)
{
    link.Close();
    if (!settings)
        return false;
    const std::string text(settings);
    const auto semicolon = text.find(';');
    const std::string device = Trim(text.substr(0, semicolon));
    const std::string local = semicolon == std::string::npos ? std::string() : Trim(text.substr(semicolon + 1));

    sockaddr_in deviceAddress{};
    sockaddr_in localAddress{};
    if (!ParseAddress(device, port, false, deviceAddress))
        return false;
    if (local.empty()) {
        localAddress.sin_family = AF_INET;
        localAddress.sin_addr.s_addr = htonl(INADDR_ANY);
    } else if (!ParseAddress(local, 0, true, localAddress)) {
        return false;
    }

    link.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (link.fd < 0)
        return false;
    // While the controller uploads, a frame comes every few milliseconds; a
    // program held up a second or two (a save, a slow disk, a busy machine)
    // must find them all waiting, or the run meets a gap in the frames and
    // ends as at a lost link. The kernel's default buffer holds a few hundred
    // small datagrams; ask for room for some seconds of them (beyond the
    // system's limit only where the process may raise it; otherwise the
    // limit stands, and either way the link works).
    constexpr int kReceiveBuffer = 1 << 20;
    if (::setsockopt(link.fd, SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveBuffer, sizeof kReceiveBuffer) != 0)
        ::setsockopt(link.fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    if (::bind(link.fd, reinterpret_cast<const sockaddr*>(&localAddress), sizeof localAddress) != 0
        || ::connect(link.fd, reinterpret_cast<const sockaddr*>(&deviceAddress), sizeof deviceAddress) != 0) {
        link.Close();
        return false;
    }
    link.device = deviceAddress;
    return true;
}

constexpr int32_t kDroppedTooLarge = -1;  // the length of a read that dropped a datagram too large

// The next waiting datagram, without waiting: its size (0 when none waits),
// or kDroppedTooLarge when it was larger than capacity (it is dropped).
// One datagram a read: the caller sees where each one ends, and a frame of
// the device never spans two of them.
int32_t Read(UdpLink& link, uint8_t* buffer, int32_t capacity)
{
    for (;;) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t size = ::recvfrom(link.fd, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (size < 0) {
            if (errno == EINTR)
                continue;
            return 0;  // nothing waiting, or a pending error (ICMP unreachable) that recv has now cleared
        }
        if (fromSize != sizeof from || !SameSender(from, link.device)) {
            ::recv(link.fd, nullptr, 0, MSG_TRUNC | MSG_DONTWAIT);  // not the device's: dropped
            continue;
        }
        if (size > capacity) {
            ::recv(link.fd, nullptr, 0, MSG_TRUNC | MSG_DONTWAIT);
            return kDroppedTooLarge;
        }
        const ssize_t n = ::recv(link.fd, buffer, static_cast<size_t>(capacity), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? 0 : static_cast<int32_t>(n);
    }
}

}  // namespace

extern "C" {

TRANSPORT_EXPORT uint32_t CreateConnect(void)
{
    try {
        return Links().Create();
    } catch (...) {
        return 0;
    }
}

TRANSPORT_EXPORT void FreeConnect(uint32_t handle)
{
    Links().Free(handle);
}

TRANSPORT_EXPORT uint8_t TryConnect(uint32_t handle, int32_t port, const char* settings)
{
    UdpLink* link = Links().Find(handle);
    if (!link)
        return 0;
    try {
        return Open(*link, port, settings) ? 1 : 0;
    } catch (...) {
        link->Close();
        return 0;
    }
}

TRANSPORT_EXPORT uint8_t ReadData(uint32_t handle, int16_t* length, uint8_t* buffer, int32_t capacity)
{
    UdpLink* link = Links().Find(handle);
    if (length)
        *length = 0;
    if (!link || link->fd < 0 || !length || !buffer || capacity <= 0)
        return 0;
    const int32_t count = Read(*link, buffer, std::min(capacity, kMaxRead));
    *length = static_cast<int16_t>(count);  // 0 when none waited, kDroppedTooLarge when one was dropped
    return count > 0 ? 1 : 0;
}

TRANSPORT_EXPORT uint8_t WriteData(uint32_t handle, int32_t length, const uint8_t* buffer)
{
    UdpLink* link = Links().Find(handle);
    if (!link || link->fd < 0 || !buffer || length <= 0)
        return 0;
    for (;;) {
        const ssize_t n = ::send(link->fd, buffer, static_cast<size_t>(length), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        return n == length ? 1 : 0;
    }
}

}  // extern "C"
