// The transport libraries through their C entry points: UDP on loopback
// against a plain socket, serial over a pseudo-terminal mapped to a port.
#include "tests/transport/PollRecorder.h"
#include "tests/support/TransportLibrary.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kCapacity = 32768;

// A UDP socket on 127.0.0.1 with a free port.
struct Peer
{
    int fd = -1;
    uint16_t port = 0;
    Peer()
    {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t size = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
        port = ntohs(a.sin_port);
    }
    ~Peer() { ::close(fd); }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
    void SendTo(uint16_t to, const Bytes& bytes) const
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(to);
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    Bytes Receive() const
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            return {};
        uint8_t buffer[2048];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        return n > 0 ? Bytes(buffer, buffer + n) : Bytes();
    }
};

// Polls ReadData (which never blocks) until bytes come or about 2 s pass.
Bytes ReadSome(TransportLibrary& lib, uint32_t handle, int capacity = kCapacity)
{
    std::vector<uint8_t> buffer(kCapacity);
    for (int i = 0; i < 400; ++i) {
        int16_t length = -1;
        if (lib.Read(handle, &length, buffer.data(), capacity))
            return Bytes(buffer.begin(), buffer.begin() + length);
        EXPECT_EQ(length, 0);
        ::usleep(5000);
    }
    return {};
}

// The library's own port, learnt from a byte it sends to the device (0 when
// none came).
uint16_t LibraryPort(TransportLibrary& lib, uint32_t handle, const Peer& device)
{
    const Bytes hello{0x55};
    if (lib.Write(handle, 1, hello.data()) != 1)
        return 0;
    pollfd p{device.fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0)
        return 0;
    sockaddr_in from{};
    socklen_t size = sizeof from;
    uint8_t b[4];
    if (::recvfrom(device.fd, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&from), &size) != 1)
        return 0;
    return ntohs(from.sin_port);
}

// The UDP socket of this process bound to the port (the library runs in
// this process, so its socket is one of ours), or -1.
int SocketOnPort(uint16_t port)
{
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return -1;
    int found = -1;
    while (const dirent* entry = ::readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        sockaddr_in a{};
        socklen_t size = sizeof a;
        int type = 0;
        socklen_t typeSize = sizeof type;
        if (entry->d_name[0] != '.' && fd != ::dirfd(fds)
            && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0 && size == sizeof a
            && a.sin_family == AF_INET && ntohs(a.sin_port) == port
            && ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeSize) == 0 && type == SOCK_DGRAM) {
            found = fd;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

// The memory the kernel holds for the datagrams waiting at a socket. A
// datagram of a given size takes the same at any socket on loopback.
uint32_t WaitingMemory(int fd)
{
    uint32_t info[SK_MEMINFO_VARS]{};
    socklen_t size = sizeof info;
    return ::getsockopt(fd, SOL_SOCKET, SO_MEMINFO, info, &size) == 0 ? info[SK_MEMINFO_RMEM_ALLOC] : 0;
}

// Waits (about 2 s at most) until the datagrams sent to the library's port
// all wait at its socket, so that a read faces all of them. What each one
// takes there is learnt from a scratch socket that receives it alone.
bool AllWaiting(uint16_t libraryPort, const std::vector<Bytes>& datagrams)
{
    const int socket = SocketOnPort(libraryPort);
    if (socket < 0)
        return false;
    uint32_t all = 0;
    for (const Bytes& datagram : datagrams) {
        const Peer sender;
        const Peer scratch;
        sender.SendTo(scratch.port, datagram);
        pollfd p{scratch.fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            return false;
        all += WaitingMemory(scratch.fd);
    }
    for (int i = 0; i < 400; ++i) {
        if (WaitingMemory(socket) >= all)
            return true;
        ::usleep(5000);
    }
    return false;
}

// A UDP port of 127.0.0.1 that is free now.
uint16_t FreePort()
{
    const Peer probe;
    return probe.port;
}

std::string Library(const char* name)
{
    return std::string(OSTRANA_PROGRAM_DIR) + name;
}

}  // namespace

TEST(UdpTransport, CarriesDatagramsBothWaysOnLoopback)
{
    TransportLibrary lib(Library("UDPDLL.so"));
    Peer device;
    const uint16_t localPort = FreePort();  // for the library's side

    const uint32_t handle = lib.Create();
    ASSERT_NE(handle, 0u);
    const std::string settings = device.Address() + ";127.0.0.1:" + std::to_string(localPort);
    ASSERT_EQ(lib.Try(handle, 0, settings.c_str()), 1);

    uint8_t buffer[16];
    int16_t length = -1;
    EXPECT_EQ(lib.Read(handle, &length, buffer, sizeof buffer), 0) << "nothing waiting: no block, no bytes";
    EXPECT_EQ(length, 0);

    const Bytes frame{0xFE, 0x03, 0x00, 0x00, 0x05, 0x00, 0xF8, 0x01, 0xF8};
    ASSERT_EQ(lib.Write(handle, static_cast<int32_t>(frame.size()), frame.data()), 1);
    EXPECT_EQ(device.Receive(), frame);

    device.SendTo(localPort, {1, 2, 3});
    device.SendTo(localPort, {4, 5});
    Bytes got = ReadSome(lib, handle);
    if (got.size() == 3) {
        const Bytes rest = ReadSome(lib, handle);
        got.insert(got.end(), rest.begin(), rest.end());
    }
    EXPECT_EQ(got, (Bytes{1, 2, 3, 4, 5})) << "whole datagrams, in order";
    lib.Free(handle);
}

TEST(UdpTransport, IgnoresOtherSendersAndKeepsWhatDoesNotFit)
{
    TransportLibrary lib(Library("UDPDLL.so"));
    Peer device;
    Peer stranger;
    const uint32_t handle = lib.Create();
    ASSERT_EQ(lib.Try(handle, 0, (device.Address() + ";127.0.0.1:0").c_str()), 1);
    const uint16_t libraryPort = LibraryPort(lib, handle, device);
    ASSERT_NE(libraryPort, 0);

    stranger.SendTo(libraryPort, {9, 9, 9});
    device.SendTo(libraryPort, {1, 2, 3, 4});
    device.SendTo(libraryPort, {5, 6, 7, 8});
    ASSERT_TRUE(AllWaiting(libraryPort, {{1, 2, 3, 4}, {5, 6, 7, 8}}));
    EXPECT_EQ(ReadSome(lib, handle, 6), (Bytes{1, 2, 3, 4})) << "the second datagram does not fit into 6 bytes";
    EXPECT_EQ(ReadSome(lib, handle, 6), (Bytes{5, 6, 7, 8}));
    lib.Free(handle);
}

// The socket takes only the device's datagrams once it is connected to it;
// what a stranger sent to the library's port in the moment between binding
// the port and connecting (a flood of them here, while the link is opened
// again and again) is never handed over either.
TEST(UdpTransport, NoStrangersDatagramFromBeforeTheConnectionIsHandedOver)
{
    TransportLibrary lib(Library("UDPDLL.so"));
    Peer device;
    const uint16_t localPort = FreePort();  // for the library's side
    Peer stranger;
    std::atomic<bool> flooding{true};
    std::atomic<int> sent{0};
    std::thread flood([&] {
        const Bytes forged{0xEE};
        while (flooding) {
            stranger.SendTo(localPort, forged);
            ++sent;
        }
    });
    while (sent < 1000)
        std::this_thread::yield();
    const uint32_t handle = lib.Create();
    const std::string settings = device.Address() + ";127.0.0.1:" + std::to_string(localPort);
    int opened = 0;
    int handedOver = 0;
    std::vector<uint8_t> buffer(kCapacity);
    for (int i = 0; i < 3000; ++i) {
        if (lib.Try(handle, 0, settings.c_str()) != 1)
            continue;
        ++opened;
        int16_t length = 0;
        while (lib.Read(handle, &length, buffer.data(), kCapacity))
            ++handedOver;
    }
    flooding = false;
    flood.join();
    EXPECT_GT(opened, 0);
    EXPECT_EQ(handedOver, 0) << "datagrams of a stranger read as the device's";
    lib.Free(handle);
}

// A frame of the controller lies whole in one datagram: a read hands over
// one datagram, so the caller never sees two joined into one run of bytes
// (the head of a frame in one and its tail in the next would read as a frame).
TEST(UdpTransport, AReadHandsOverOneDatagram)
{
    TransportLibrary lib(Library("UDPDLL.so"));
    Peer device;
    const uint32_t handle = lib.Create();
    ASSERT_EQ(lib.Try(handle, 0, (device.Address() + ";127.0.0.1:0").c_str()), 1);
    const uint16_t libraryPort = LibraryPort(lib, handle, device);
    ASSERT_NE(libraryPort, 0);

    const Bytes head{0xFC, 0x03, 0x14, 0x00, 0x0C, 0x00, 1, 2, 3};
    const Bytes tail(18, 0x42);
    device.SendTo(libraryPort, head);
    device.SendTo(libraryPort, tail);
    ASSERT_TRUE(AllWaiting(libraryPort, {head, tail}));
    EXPECT_EQ(ReadSome(lib, handle), head);
    EXPECT_EQ(ReadSome(lib, handle), tail);
    lib.Free(handle);
}

// The program held up while the controller uploads: five seconds of frames
// at 5 ms come while nothing reads, and every one of them is still there.
TEST(UdpTransport, KeepsSecondsOfFramesWhileNothingReads)
{
    constexpr int kFrames = 1000;
    constexpr size_t kFrameBytes = 64;
    {
        // The room asked for is granted only to a process that may raise the
        // system's limit, or where that limit is high enough.
        const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int want = 1 << 20;
        const bool raised = ::setsockopt(probe, SOL_SOCKET, SO_RCVBUFFORCE, &want, sizeof want) == 0
                            || ::setsockopt(probe, SOL_SOCKET, SO_RCVBUF, &want, sizeof want) == 0;
        int granted = 0;
        socklen_t size = sizeof granted;
        ::getsockopt(probe, SOL_SOCKET, SO_RCVBUF, &granted, &size);
        ::close(probe);
        if (!raised || granted < want)
            GTEST_SKIP() << "this process may not enlarge a socket's receive buffer (granted " << granted << ")";
    }
    TransportLibrary lib(Library("UDPDLL.so"));
    Peer device;
    const uint32_t handle = lib.Create();
    ASSERT_EQ(lib.Try(handle, 0, (device.Address() + ";127.0.0.1:0").c_str()), 1);
    const uint16_t libraryPort = LibraryPort(lib, handle, device);
    ASSERT_NE(libraryPort, 0);

    for (int i = 0; i < kFrames; ++i) {
        Bytes frame(kFrameBytes, 0);
        frame[0] = uint8_t(i);
        frame[1] = uint8_t(i >> 8);
        device.SendTo(libraryPort, frame);
    }
    // All of them, in order, none lost (the last may still be on its way
    // through the loopback: read until it came, a few seconds at most).
    std::vector<uint8_t> buffer(kCapacity);
    int read = 0;
    for (int idle = 0; read < kFrames && idle < 400;) {
        int16_t length = 0;
        if (!lib.Read(handle, &length, buffer.data(), kCapacity)) {
            ++idle;
            ::usleep(5000);
            continue;
        }
        ASSERT_EQ(length, int16_t(kFrameBytes));
        ASSERT_EQ(buffer[0] | buffer[1] << 8, read) << "in order, none lost";
        ++read;
    }
    EXPECT_EQ(read, kFrames);
    int16_t length = 0;
    EXPECT_FALSE(lib.Read(handle, &length, buffer.data(), kCapacity)) << "and nothing more";
    lib.Free(handle);
}

// A datagram that can never fit the caller's buffer is not handed over cut:
// the read answers 0 with the length -1, and the datagrams after it come whole.
TEST(UdpTransport, ADatagramLargerThanTheBufferIsReportedNotCut)
{
    TransportLibrary lib(Library("UDPDLL.so"));
    Peer device;
    const uint32_t handle = lib.Create();
    ASSERT_EQ(lib.Try(handle, 0, (device.Address() + ";127.0.0.1:0").c_str()), 1);
    const uint16_t libraryPort = LibraryPort(lib, handle, device);
    ASSERT_NE(libraryPort, 0);

    struct Case
    {
        size_t datagram;  // bytes sent
        int capacity;     // the reader's buffer
    };
    for (const Case c : {Case{100, 64}, Case{40000, kCapacity}}) {
        device.SendTo(libraryPort, Bytes(c.datagram, 0xAB));
        device.SendTo(libraryPort, {1, 2, 3});
        std::vector<uint8_t> buffer(kCapacity);
        int16_t length = 0;
        uint8_t read = 0;
        for (int i = 0; i < 400 && length == 0; ++i) {  // until the datagram has come
            read = lib.Read(handle, &length, buffer.data(), c.capacity);
            if (length == 0)
                ::usleep(5000);
        }
        EXPECT_EQ(read, 0) << c.datagram << " bytes into " << c.capacity;
        EXPECT_EQ(length, -1) << c.datagram << " bytes into " << c.capacity;
        EXPECT_EQ(ReadSome(lib, handle, c.capacity), (Bytes{1, 2, 3})) << "the next datagram, whole";
    }
    lib.Free(handle);
}

TEST(UdpTransport, TakesTheDevicePortFromThePortNumberWhenTheSettingsHoldBareAddresses)
{
    // The form the device's connection panel writes: "device IP;local IP", the device's UDP port apart.
    TransportLibrary lib(Library("UDPDLL.so"));
    Peer device;
    for (const char* settings : {"127.0.0.1;127.0.0.1", " 127.0.0.1 ; ", "127.0.0.1"}) {
        const uint32_t handle = lib.Create();
        ASSERT_EQ(lib.Try(handle, device.port, settings), 1) << settings;
        const Bytes frame{0xFE, 0x03, 0x00, 0x00, 0x0D, 0x00, 0xF0, 0x01, 0xF0};
        ASSERT_EQ(lib.Write(handle, static_cast<int32_t>(frame.size()), frame.data()), 1) << settings;
        EXPECT_EQ(device.Receive(), frame) << settings;
        lib.Free(handle);
    }
}

TEST(UdpTransport, RefusesBadSettingsAndUnknownHandles)
{
    TransportLibrary lib(Library("UDPDLL.so"));
    const uint32_t handle = lib.Create();
    for (const char* settings : {"", "127.0.0.1", "127.0.0.1:0", "127.0.0.1:70000", "host.example:5000",
                                 "127.0.0.1:5000;127.0.0.1:x", "127.0.0.1:-5"})
        EXPECT_EQ(lib.Try(handle, 0, settings), 0) << settings;
    for (const int32_t port : {0, -1, 65536})
        EXPECT_EQ(lib.Try(handle, port, "127.0.0.1;127.0.0.1"), 0) << "no device port " << port;
    EXPECT_EQ(lib.Try(handle, 0, nullptr), 0);
    uint8_t buffer[4] = {};
    int16_t length = 5;
    EXPECT_EQ(lib.Read(handle, &length, buffer, 4), 0) << "not open";
    EXPECT_EQ(lib.Write(handle, 1, buffer), 0);
    EXPECT_EQ(lib.Try(999, 0, "127.0.0.1:5000"), 0);
    EXPECT_EQ(lib.Write(999, 1, buffer), 0);
    lib.Free(999);  // ignored
    lib.Free(handle);
    EXPECT_EQ(lib.Write(handle, 1, buffer), 0) << "freed";
}

namespace {

// A pseudo-terminal; the library opens its slave as "COM" port 7.
struct Pty
{
    int master = -1;
    std::string slave;
    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master);
        ::unlockpt(master);
        slave = ::ptsname(master);
        ::setenv("OSTRANA_COM_PORTS", ("  7 = " + slave + " ;8=/tmp/not-a-device;9=/dev/null").c_str(), 1);
    }
    ~Pty()
    {
        ::unsetenv("OSTRANA_COM_PORTS");
        ::close(master);
    }
    Bytes Receive(size_t count) const
    {
        Bytes all;
        for (int i = 0; i < 100 && all.size() < count; ++i) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                uint8_t buffer[256];
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0)
                    all.insert(all.end(), buffer, buffer + n);
            }
        }
        return all;
    }
};

}  // namespace

TEST(ComTransport, CarriesBytesOverAMappedPseudoTerminal)
{
    TransportLibrary lib(Library("COMDLL.so"));
    Pty pty;
    const uint32_t handle = lib.Create();
    ASSERT_EQ(lib.Try(handle, 7, "115200,N,8,1"), 1);

    uint8_t buffer[64];
    int16_t length = -1;
    EXPECT_EQ(lib.Read(handle, &length, buffer, sizeof buffer), 0) << "nothing waiting: no block";

    // Bytes a cooked line would alter (CR, ^C, ^S, DEL) pass unchanged.
    const Bytes frame{0xFE, 0x03, 0x0D, 0x03, 0x13, 0x7F, 0x0A, 0x11, 0x00};
    ASSERT_EQ(lib.Write(handle, static_cast<int32_t>(frame.size()), frame.data()), 1);
    EXPECT_EQ(pty.Receive(frame.size()), frame);

    const Bytes reply{0xFC, 0x03, 0x0D, 0x0A, 0x03, 0x00};
    ASSERT_EQ(::write(pty.master, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
    Bytes got;
    for (int i = 0; i < 10 && got.size() < reply.size(); ++i) {
        const Bytes more = ReadSome(lib, handle);
        got.insert(got.end(), more.begin(), more.end());
    }
    EXPECT_EQ(got, reply);
    lib.Free(handle);
}

TEST(ComTransport, RefusesBadSettingsAndPathsThatAreNoTerminal)
{
    TransportLibrary lib(Library("COMDLL.so"));
    Pty pty;
    const uint32_t handle = lib.Create();
    for (const char* settings : {"9600,X,8,1", "9600,N,9,1", "9600,N,8,3", "123,N,8,1", "9600,N,8", "abc,N,8,1"})
        EXPECT_EQ(lib.Try(handle, 7, settings), 0) << settings;
    EXPECT_EQ(lib.Try(handle, 7, "9600,e,7,2"), 1);
    EXPECT_EQ(lib.Try(handle, 7, ""), 1) << "empty settings: 9600,N,8,1";
    EXPECT_EQ(lib.Try(handle, 8, "9600,N,8,1"), 0) << "mapped outside /dev";
    EXPECT_EQ(lib.Try(handle, 9, "9600,N,8,1"), 0) << "not a terminal";
    EXPECT_EQ(lib.Try(handle, 0, "9600,N,8,1"), 0) << "no port 0";
    uint8_t buffer[4] = {};
    EXPECT_EQ(lib.Write(handle, 1, buffer), 0) << "the failed reconnect closed the line";
    lib.Free(handle);
}

// The pseudo-terminal's master is never read: the line fills and stops
// taking bytes. A write then waits only briefly before it reports the frame
// unsent; once the line drains, writes go through again.
TEST(ComTransport, AWriteToALineThatDoesNotDrainWaitsOnlyBriefly)
{
    TransportLibrary lib(Library("COMDLL.so"));
    Pty pty;
    const uint32_t handle = lib.Create();
    ASSERT_EQ(lib.Try(handle, 7, "115200,N,8,1"), 1);

    const Bytes block(32767, 0x5A);
    long long longestWaitMs = 0;
    bool refused = false;
    for (int i = 0; i < 100 && !refused; ++i) {
        PollRecorder waits;
        refused = lib.Write(handle, static_cast<int32_t>(block.size()), block.data()) == 0;
        longestWaitMs = std::max(longestWaitMs, waits.RequestedMs());
    }
    EXPECT_TRUE(refused) << "the full line reports the write unsent";
    EXPECT_LE(longestWaitMs, 50) << "a write must not hold the caller's tick";

    ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    uint8_t sink[4096];
    while (::read(pty.master, sink, sizeof sink) > 0) {
    }
    const Bytes frame{0xFE, 0x03, 0x00, 0x00, 0x05, 0x00, 0xF8, 0x01, 0xF8};
    EXPECT_EQ(lib.Write(handle, static_cast<int32_t>(frame.size()), frame.data()), 1) << "drained";
    lib.Free(handle);
}

// A mapped path that is no terminal is refused before it is opened: opening
// some devices acts by itself. inotify shows whether the library opened it.
TEST(ComTransport, APathIsCheckedToBeATerminalBeforeItIsOpened)
{
    struct stat shm {};
    if (::stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode))
        GTEST_SKIP() << "no /dev/shm for a node under /dev/ that the test may create";
    TransportLibrary lib(Library("COMDLL.so"));
    const std::string base = "/dev/shm/ostrana-com-" + std::to_string(::getpid());
    const std::string file = base + "-file";
    const std::string fifo = base + "-fifo";
    ::close(::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    for (const std::string& path : {file, fifo}) {
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(::inotify_add_watch(watch, path.c_str(), IN_OPEN), 0);
        ::setenv("OSTRANA_COM_PORTS", ("3=" + path).c_str(), 1);
        const uint32_t handle = lib.Create();
        EXPECT_EQ(lib.Try(handle, 3, "9600,N,8,1"), 0) << path;
        lib.Free(handle);
        char events[4096];
        EXPECT_LT(::read(watch, events, sizeof events), 0) << path << " was opened";
        ::close(watch);
    }
    ::unsetenv("OSTRANA_COM_PORTS");
    ::unlink(file.c_str());
    ::unlink(fifo.c_str());
}
