// COMDLL.so: the transport library of the "COM" link kind over termios.
//
// Port N is the device /dev/ttyS{N-1}, unless a port map names another
// device for N. The map is read at every TryConnect from the environment
// variable OSTRANA_COM_PORTS or, when that is unset, from the file
// "COMDLL.conf" beside this library; both hold entries "N=/dev/path"
// separated by ";" or new lines ("#" starts a comment line). A path must
// lie under /dev/ and be a terminal, which is checked before the device is
// opened: opening some devices acts by itself (a watchdog starts, a tape
// rewinds).
//
// No call blocks for long: reads never wait, and a write waits in a few short
// steps for a line that takes no more bytes, then reports the frame unsent.
//
// Settings: "baud,parity,data bits,stop bits", e.g. "9600,N,8,1"; parity
// N, E or O; data bits 5..8; stop bits 1 or 2. Empty settings mean 9600,N,8,1.
#include "package/abi/TransportAbi.h"
#include "transport/TransportHandles.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMaxRead = 32767;  // a read reports its count in a 16-bit signed length
constexpr int kWriteWaits = 4;       // waits for a line that takes no more bytes, before giving up
constexpr int kWriteWaitMs = 5;      // each of them, ms: a write never holds the caller much longer

using ComLink = FdLink;

TransportHandles<ComLink>& Links()
{
    static TransportHandles<ComLink> links;
    return links;
}

bool ParseInt(const std::string& text, long& value)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

std::string MapText()
{
    if (const char* env = std::getenv("OSTRANA_COM_PORTS"))
        return env;
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&MapText), &info) == 0 || !info.dli_fname)
        return std::string();
    std::string file(info.dli_fname);
    const auto slash = file.rfind('/');
    file = (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + "COMDLL.conf";
    std::ifstream in(file);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The device of a port number: the map's entry, else /dev/ttyS{N-1}.
std::string DevicePath(int32_t port)
{
    std::string text = MapText();
    std::replace(text.begin(), text.end(), ';', '\n');
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        const auto equals = line.find('=');
        long number = 0;
        if (equals == std::string::npos || !ParseInt(Trim(line.substr(0, equals)), number) || number != port)
            continue;
        return Trim(line.substr(equals + 1));
    }
    return port >= 1 ? "/dev/ttyS" + std::to_string(port - 1) : std::string();
}

bool IsDevicePath(const std::string& path)
{
    return path.rfind("/dev/", 0) == 0 && path.find("/../") == std::string::npos
        && path.find("/./") == std::string::npos;
}

// The names /proc/devices gives the character-device driver of a major number.
std::vector<std::string> DriverNames(unsigned majorNumber)
{
    std::ifstream in("/proc/devices");
    std::vector<std::string> names;
    std::string line;
    bool character = false;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        if (line.back() == ':') {
            character = line == "Character devices:";
            continue;
        }
        std::istringstream fields(line);
        unsigned number = 0;
        std::string name;
        if (character && fields >> number >> name && number == majorNumber)
            names.push_back(name);
    }
    return names;
}

// Whether the node at path is a terminal, judged without opening it. The
// kernel's device model files every terminal under the class "tty";
// pseudo-terminal slaves are not in it and are known by their driver "pts".
bool IsTerminalNode(const std::string& path, dev_t& device)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    device = info.st_rdev;
    const unsigned majorNumber = ::major(info.st_rdev);
    const std::string sys = "/sys/dev/char/" + std::to_string(majorNumber) + ":" + std::to_string(::minor(info.st_rdev));
    char target[4096];
    const ssize_t n = ::readlink((sys + "/subsystem").c_str(), target, sizeof target - 1);
    if (n > 0) {
        const std::string subsystem(target, static_cast<size_t>(n));
        return subsystem.size() >= 4 && subsystem.compare(subsystem.size() - 4, 4, "/tty") == 0;
    }
    const std::vector<std::string> names = DriverNames(majorNumber);
    return std::find(names.begin(), names.end(), "pts") != names.end();
}

speed_t BaudConstant(long baud)
{
    static const std::pair<long, speed_t> table[] = {
        {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},       {19200, B19200},
        {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400},   {460800, B460800},
        {500000, B500000}, {576000, B576000}, {921600, B921600}, {1000000, B1000000},
    };
    for (const auto& [value, constant] : table) {
        if (value == baud)
            return constant;
    }
    return B0;
}

struct LineSettings
{
    speed_t baud = B9600;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;
};

bool ParseSettings(const char* settings, LineSettings& out)
{
    std::string text = settings ? Trim(settings) : std::string();
    if (text.empty())
        return true;
    std::vector<std::string> parts;
    std::istringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        parts.push_back(Trim(part));
    if (parts.size() != 4 || parts[1].size() != 1)
        return false;
    long baud = 0;
    long data = 0;
    long stop = 0;
    if (!ParseInt(parts[0], baud) || !ParseInt(parts[2], data) || !ParseInt(parts[3], stop))
        return false;
    out.baud = BaudConstant(baud);
    out.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(parts[1][0])));
    out.dataBits = static_cast<int>(data);
    out.stopBits = static_cast<int>(stop);
    return out.baud != B0 && (out.parity == 'N' || out.parity == 'E' || out.parity == 'O') && data >= 5
        && data <= 8 && (stop == 1 || stop == 2);
}

bool Configure(int fd, const LineSettings& line)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, line.baud);
    ::cfsetospeed(&tio, line.baud);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= sizes[line.dataBits - 5];
    if (line.parity != 'N')
        tio.c_cflag |= PARENB | (line.parity == 'O' ? PARODD : 0);
    if (line.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        return false;
    ::tcflush(fd, TCIOFLUSH);
    return true;
}

bool Open(ComLink& link, int32_t port, const char* settings)
{
    link.Close();
    LineSettings line;
    if (!ParseSettings(settings, line))
        return false;
    const std::string path = DevicePath(port);
    dev_t device = 0;
    if (!IsDevicePath(path) || !IsTerminalNode(path, device))
        return false;
    link.fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (link.fd < 0)
        return false;
    struct stat opened {};
    // The node is the one checked (not swapped since) and a terminal.
    if (::fstat(link.fd, &opened) != 0 || opened.st_rdev != device || !::isatty(link.fd)
        || !Configure(link.fd, line)) {
        link.Close();
        return false;
    }
    ::ioctl(link.fd, TIOCEXCL);  // no second program on the same line
    return true;
}

// Hands the bytes to the line. When the line's buffer is full (the line
// does not drain), waits at most kWriteWaits x kWriteWaitMs for room; what is
// still not taken then makes the write fail.
bool WriteAll(int fd, const uint8_t* buffer, int32_t length)
{
    int32_t done = 0;
    int waits = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, buffer + done, static_cast<size_t>(length - done));
        if (n > 0) {
            done += static_cast<int32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        if (waits++ == kWriteWaits)
            return false;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, kWriteWaitMs);
    }
    return true;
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
    ComLink* link = Links().Find(handle);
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
    ComLink* link = Links().Find(handle);
    if (length)
        *length = 0;
    if (!link || link->fd < 0 || !length || !buffer || capacity <= 0)
        return 0;
    for (;;) {
        const ssize_t n = ::read(link->fd, buffer, static_cast<size_t>(std::min(capacity, kMaxRead)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;  // nothing waiting (EAGAIN), or the line is gone (EIO on a closed pseudo-terminal)
        *length = static_cast<int16_t>(n);
        return 1;
    }
}

TRANSPORT_EXPORT uint8_t WriteData(uint32_t handle, int32_t length, const uint8_t* buffer)
{
    ComLink* link = Links().Find(handle);
    if (!link || link->fd < 0 || !buffer || length <= 0)
        return 0;
    return WriteAll(link->fd, buffer, length) ? 1 : 0;
}

}  // extern "C"
