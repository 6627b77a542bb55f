// vek-sim: the loading machine's controller, simulated, over UDP or a
// pseudo-terminal. See README.md for the options and every choice made
// where the protocol leaves the controller's behaviour open.
#include "SimCommandLine.h"
#include "SimController.h"
#include "SimEndpoint.h"
#include "SimServer.h"

#include <poll.h>
#include <sys/prctl.h>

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
    while (!g_stop) {
        pollfd p{endpoint->Fd(), POLLIN, 0};
        ::poll(&p, 1, kPollMs);
        server.Turn(NowMs());
    }
    return 0;
}
