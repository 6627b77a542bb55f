// vek-sim: the loading machine's controller, simulated, over UDP or a
// pseudo-terminal. See README.md for the options and every choice made
// where the protocol leaves the controller's behaviour open.
#include "tools/vek-sim/SimCommandLine.h"
#include "tools/vek-sim/SimConsole.h"
#include "tools/vek-sim/SimController.h"
#include "tools/vek-sim/SimEndpoint.h"
#include "tools/vek-sim/SimServer.h"
#include "tools/vek-sim/SimStateFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPollMs = 2;  // longest sleep of the main loop, ms

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A console line to standard output without ever waiting: the machine must
// not stall behind a reader that is slow to drain the pipe, so a line that
// does not fit now is lost.
void Report(const std::string& line)
{
    const ssize_t written = ::write(STDOUT_FILENO, line.data(), line.size());
    (void)written;
}

// What standard input holds now, at most one buffer's worth; false at its
// end or on an error (the console then stops reading).
bool ReadConsole(TSimConsole& console)
{
    char buffer[1024];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0)
        return false;
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    const std::string complaints = console.Feed(buffer, size_t(n));
    if (!complaints.empty())
        std::cerr << complaints << std::flush;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    TSimCommandLine command;
    std::string error;
    if (!ParseSimCommandLine(std::vector<std::string>(argv + 1, argv + argc), command, error)) {
        std::cerr << "vek-sim: " << error << "\n(vek-sim --help lists the options)\n";
        return 2;
    }
    if (command.Help) {
        std::cout << SimUsage();
        return 0;
    }
    if (!command.State.empty() && !LoadSimState(command.State, command.Options, error)) {
        std::cerr << "vek-sim: " << error << "\n";
        return 2;
    }
    if (command.DieWithParent)
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    std::unique_ptr<TSimEndpoint> endpoint;
    try {
        if (command.Pty)
            endpoint = std::make_unique<TSimPtyEndpoint>();
        else
            endpoint = std::make_unique<TSimUdpEndpoint>(command.Udp);
    } catch (const std::exception& e) {
        std::cerr << "vek-sim: " << e.what() << "\n";
        return 1;
    }
    std::cout << endpoint->Describe() << std::endl;

    TSimController controller(command.Options, [&](const std::vector<uint8_t>& frame) { endpoint->Write(frame); },
                              NowMs());
    TSimServer server(*endpoint, controller);
    TSimConsole console(controller);
    bool consoleOpen = command.Console;
    if (command.Console) {
        std::signal(SIGPIPE, SIG_IGN);
        ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
        ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
        controller.SetHostFrameReport([](uint16_t code) { Report(TSimConsole::HostFrameLine(code)); });
    }
    int storeSaved = controller.StoreWrites();
    bool saveFailed = false;
    while (!g_stop) {
        // Held up, the controller reads nothing: waking for the host's bytes would only spin.
        const short endpointEvents = controller.Holding() ? 0 : POLLIN;
        pollfd p[2] = {{endpoint->Fd(), endpointEvents, 0}, {STDIN_FILENO, POLLIN, 0}};
        ::poll(p, consoleOpen ? 2 : 1, kPollMs);
        if (consoleOpen && (p[1].revents & (POLLIN | POLLHUP | POLLERR)))
            consoleOpen = ReadConsole(console);
        server.Turn(NowMs());
        // What the host wrote is kept at once, as a controller keeps it.
        if (!command.State.empty() && controller.StoreWrites() != storeSaved) {
            storeSaved = controller.StoreWrites();
            const bool saved = SaveSimState(command.State, SimStoreText(controller), error);
            if (!saved && !saveFailed)
                std::cerr << "vek-sim: " << error << "\n";
            saveFailed = !saved;
        }
    }
    return 0;
}
