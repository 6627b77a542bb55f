// vek-sim: the loading machine's controller, simulated, over UDP or a
// pseudo-terminal. See README.md for the options and every choice made
// where the protocol leaves the controller's behaviour open.
#include "SimController.h"
#include "SimEndpoint.h"

#include <poll.h>
#include <sys/prctl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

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

void Usage()
{
    std::cerr << "usage: vek-sim [--udp ADDR:PORT | --pty] [options]\n"
                 "  --udp ADDR:PORT        listen on UDP (default 127.0.0.1:5000; port 0 = any free port)\n"
                 "  --pty                  open a pseudo-terminal instead of UDP\n"
                 "  --version MAJOR.MINOR  the controller's version (default 1.0)\n"
                 "  --rate-ms MS           real-time frame period while uploading (default 50)\n"
                 "  --watchdog-ms MS       host silence that stops the machine with error 6 (default 3000, 0 = off)\n"
                 "  --counts-per-newton C  load cell gain of both channels (default 10)\n"
                 "  --sensor-offset N      raw reading at zero force, both channels (default 0)\n"
                 "  --stiffness N_PER_MM   specimen stiffness (default 200000)\n"
                 "  --gap MM               piston travel before contact (default 0)\n"
                 "  --failure-load N       force at which the specimen breaks (default 0 = never)\n"
                 "  --fall-time S          time constant of the force after the break (default 0.2)\n"
                 "  --delay-ms MS          delay of every echo and reply\n"
                 "  --drop-echo-first N    do not send the first N echoes\n"
                 "  --drop-echo-every N    do not send every Nth echo\n"
                 "  --drop-reply-first N   do not send the first N query replies\n"
                 "  --drop-realtime-every N  do not send every Nth real-time frame\n"
                 "  --corrupt-every N      send every Nth frame with a wrong XOR byte\n"
                 "  --silent               send nothing at all\n"
                 "  --die-with-parent      end when the starting process ends\n";
}

bool ParseOptions(int argc, char** argv, TSimOptions& options, std::string& udp, bool& pty, bool& dieWithParent)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(name + " needs a value");
            return argv[++i];
        };
        if (name == "--udp")
            udp = value();
        else if (name == "--pty")
            pty = true;
        else if (name == "--version") {
            const std::string v = value();
            const auto dot = v.find('.');
            options.VersionMajor = static_cast<uint8_t>(std::stoi(v.substr(0, dot)));
            options.VersionMinor = dot == std::string::npos ? 0 : static_cast<uint8_t>(std::stoi(v.substr(dot + 1)));
        } else if (name == "--rate-ms")
            options.RateMs = std::stod(value());
        else if (name == "--watchdog-ms")
            options.WatchdogMs = std::stod(value());
        else if (name == "--counts-per-newton")
            options.Machine.CountsPerNewton.fill(std::stod(value()));
        else if (name == "--sensor-offset")
            options.Machine.SensorOffset.fill(std::stoi(value()));
        else if (name == "--stiffness")
            options.Machine.Stiffness = std::stod(value());
        else if (name == "--gap")
            options.Machine.Gap = std::stod(value());
        else if (name == "--failure-load")
            options.Machine.FailureLoad = std::stod(value());
        else if (name == "--fall-time")
            options.Machine.FallTime = std::stod(value());
        else if (name == "--delay-ms")
            options.DelayMs = std::stod(value());
        else if (name == "--drop-echo-first")
            options.DropEchoFirst = std::stoi(value());
        else if (name == "--drop-echo-every")
            options.DropEchoEvery = std::stoi(value());
        else if (name == "--drop-reply-first")
            options.DropReplyFirst = std::stoi(value());
        else if (name == "--drop-realtime-every")
            options.DropRealtimeEvery = std::stoi(value());
        else if (name == "--corrupt-every")
            options.CorruptEvery = std::stoi(value());
        else if (name == "--silent")
            options.Silent = true;
        else if (name == "--die-with-parent")
            dieWithParent = true;
        else
            return false;
    }
    return options.RateMs > 0 && options.Machine.Stiffness > 0 && options.Machine.FallTime > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    TSimOptions options;
    std::string udp = "127.0.0.1:5000";
    bool pty = false;
    bool dieWithParent = false;
    try {
        if (!ParseOptions(argc, argv, options, udp, pty, dieWithParent)) {
            Usage();
            return 2;
        }
    } catch (const std::exception& e) {
        std::cerr << "vek-sim: " << e.what() << "\n";
        Usage();
        return 2;
    }
    if (dieWithParent)
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    std::unique_ptr<TSimEndpoint> endpoint;
    try {
        if (pty)
            endpoint = std::make_unique<TSimPtyEndpoint>();
        else
            endpoint = std::make_unique<TSimUdpEndpoint>(udp);
    } catch (const std::exception& e) {
        std::cerr << "vek-sim: " << e.what() << "\n";
        return 1;
    }
    std::cout << endpoint->Describe() << std::endl;

    TSimController controller(options, [&](const std::vector<uint8_t>& frame) { endpoint->Write(frame); }, NowMs());
    while (!g_stop) {
        pollfd p{endpoint->Fd(), POLLIN, 0};
        ::poll(&p, 1, kPollMs);
        const std::vector<uint8_t> bytes = endpoint->Read();
        if (!bytes.empty())
            controller.Receive(bytes.data(), bytes.size(), NowMs());
        controller.Tick(NowMs());
    }
    return 0;
}
