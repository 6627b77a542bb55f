/*
 * Parses the simulator's arguments into a TSimCommandLine. Flags are matched directly in
 * ParseSimCommandLine. Options that take a value are looked up in a table from name to setter, and
 * each setter checks the next argument and either stores it or returns the reason it is refused.
 * Every numeric check needs the whole text to be a number, so an empty value or trailing
 * characters are refused rather than partly read. Parsing stops at the first problem, and --help
 * stops it at once with success.
 */
#include "tools/vek-sim/SimCommandLine.h"
#include "tools/vek-sim/SimEndpoint.h"

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <functional>
#include <map>

namespace {

// Cap for --counts-per-newton: 300000 N × 1000 counts/N = 3e8, well below the largest 32-bit
// signed value (about 2.147e9).
constexpr double kMaxCountsPerNewton = 1000;  // keeps a 300 kN reading within 32 bits

// An option that takes a value: stores it, or answers why it cannot.
using TSetter = std::function<std::string(const std::string& value, TSimCommandLine& out)>;

// from_chars must consume every character and the result must be finite, so "1.5x", "" and "inf"
// are refused; from_chars also takes no leading '+' or whitespace, so "+5" and " 5" are refused
// too.
bool WholeReal(const std::string& text, double& value)
{
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    return !text.empty() && error == std::errc() && end == last && std::isfinite(value);
}

// Same whole-text rule as WholeReal; a number outside the range of long long makes from_chars
// report an error, so it is refused rather than clamped.
bool WholeInteger(const std::string& text, long long& value)
{
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    return !text.empty() && error == std::errc() && end == last;
}

// The shortest text that reads back as the same double, used only inside refusal messages; 32
// bytes hold any such form.
std::string Text(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A real number not below min (above min when `above`) and not above max.
TSetter Real(double min, bool above, double max, std::function<void(TSimCommandLine&, double)> store)
{
    // The limits and store are captured by value, so the setter stays valid after Real returns.
    // With above set, Real(0, true, ...) refuses "0" ("must be above 0") but accepts "0.001"; with
    // above clear, "0" is accepted.
    return [=](const std::string& text, TSimCommandLine& out) -> std::string {
        double value = 0;
        if (!WholeReal(text, value))
            return "\"" + text + "\" is not a number";
        if (above ? value <= min : value < min)
            return text + " must be " + (above ? "above " : "at least ") + Text(min);
        if (value > max)
            return text + " must be at most " + Text(max);
        store(out, value);
        return {};
    };
}

// A whole number from min to max.
TSetter Integer(long long min, long long max, std::function<void(TSimCommandLine&, long long)> store)
{
    // Both bounds are inclusive: Integer(0, 1, ...) accepts only "0" and "1".
    return [=](const std::string& text, TSimCommandLine& out) -> std::string {
        long long value = 0;
        if (!WholeInteger(text, value))
            return "\"" + text + "\" is not a whole number";
        if (value < min || value > max)
            return text + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")";
        store(out, value);
        return {};
    };
}

// A count of frames: 0 or more.
TSetter Count(int TSimOptions::*field)
{
    // Binds a pointer to an int member of TSimOptions; the 0..INT_MAX range makes the cast to int
    // exact.
    return Integer(0, INT_MAX, [field](TSimCommandLine& out, long long v) { out.Options.*field = static_cast<int>(v); });
}

// Without a dot the whole text is the major part and minor stays 0, so "2" means 2.0. "1." leaves
// an empty minor part, and "1.2.3" leaves "2.3", which is not a whole number; both are refused, as
// is "-1".
std::string Version(const std::string& text, TSimCommandLine& out)
{
    const auto dot = text.find('.');
    long long major = 0;
    long long minor = 0;
    if (!WholeInteger(text.substr(0, dot), major) || (dot != std::string::npos && !WholeInteger(text.substr(dot + 1), minor))
        || major < 0 || major > 255 || minor < 0 || minor > 255)
        return "\"" + text + "\" is not MAJOR.MINOR with each part 0 to 255";
    out.Options.VersionMajor = static_cast<uint8_t>(major);
    out.Options.VersionMinor = static_cast<uint8_t>(minor);
    return {};
}

// The parsed address is not kept: once ParseUdpAddress accepts the text, only the text is stored.
std::string Udp(const std::string& text, TSimCommandLine& out)
{
    sockaddr_in address{};
    std::string error;
    if (!ParseUdpAddress(text, address, error))
        return error;
    out.Udp = text;
    return {};
}

// "C" for both load cells, or "C0,C1" for channel 0 and channel 1.
std::string Gains(const std::string& text, TSimCommandLine& out)
{
    // Without a comma the same text is used for both channels; "10,1" gives 10 and 1. "10,1,2"
    // makes the second part "1,2", which is not a number, so it is refused.
    const auto comma = text.find(',');
    std::array<double, 2> gains{};
    for (size_t ch = 0; ch < 2; ++ch) {
        const std::string part = comma == std::string::npos ? text
                                 : ch == 0                   ? text.substr(0, comma)
                                                             : text.substr(comma + 1);
        if (!WholeReal(part, gains[ch]) || gains[ch] <= 0 || gains[ch] > kMaxCountsPerNewton)
            return "\"" + text + "\" is not C or C0,C1 with each above 0 and at most " + Text(kMaxCountsPerNewton);
    }
    // Gains are stored only after both parts pass, so a refused value leaves the earlier gains in
    // place.
    out.Options.Machine.CountsPerNewton = gains;
    return {};
}

// Hands the text to TSimOptions::Set and passes its error text on as the reason.
std::string Set(const std::string& text, TSimCommandLine& out)
{
    std::string error;
    return out.Options.Set(text, error) ? std::string() : error;
}

// Any non-empty text is taken as the file name; nothing about the file is checked here.
std::string State(const std::string& text, TSimCommandLine& out)
{
    if (text.empty())
        return "the state file needs a name";
    out.State = text;
    return {};
}

// Built once on first use and shared by every later call; names must match exactly, and a name
// that is neither a flag nor in this table is an unknown option.
const std::map<std::string, TSetter>& ValueOptions()
{
    static const std::map<std::string, TSetter> options{
        {"--udp", Udp},
        {"--version", Version},
        {"--rate-ms", Real(0, true, 1e9, [](TSimCommandLine& o, double v) { o.Options.RateMs = v; })},
        {"--watchdog-ms", Real(0, false, 1e9, [](TSimCommandLine& o, double v) { o.Options.WatchdogMs = v; })},
        {"--counts-per-newton", Gains},
        {"--set", Set},
        {"--sensor-offset", Integer(INT32_MIN, INT32_MAX, [](TSimCommandLine& o, long long v) {
             // The one value given is written to every channel's offset.
             o.Options.Machine.SensorOffset.fill(static_cast<int32_t>(v));
         })},
        {"--stiffness", Real(0, true, 1e12, [](TSimCommandLine& o, double v) { o.Options.Machine.Stiffness = v; })},
        {"--gap", Real(0, false, 1e6, [](TSimCommandLine& o, double v) { o.Options.Machine.Gap = v; })},
        {"--failure-load", Real(0, false, 1e12, [](TSimCommandLine& o, double v) { o.Options.Machine.FailureLoad = v; })},
        {"--failure-channel", Integer(0, 1, [](TSimCommandLine& o, long long v) {
             // The 0..1 range of Integer keeps this cast exact.
             o.Options.Machine.FailureChannel = static_cast<int>(v);
         })},
        {"--state", State},
        {"--fall-time", Real(0, true, 1e6, [](TSimCommandLine& o, double v) { o.Options.Machine.FallTime = v; })},
        {"--delay-ms", Real(0, false, 1e9, [](TSimCommandLine& o, double v) { o.Options.DelayMs = v; })},
        {"--drop-echo-first", Count(&TSimOptions::DropEchoFirst)},
        {"--drop-echo-every", Count(&TSimOptions::DropEchoEvery)},
        {"--drop-reply-first", Count(&TSimOptions::DropReplyFirst)},
        {"--drop-realtime-every", Count(&TSimOptions::DropRealtimeEvery)},
        {"--corrupt-every", Count(&TSimOptions::CorruptEvery)},
    };
    return options;
}

}  // namespace

// Options may repeat: a later value overwrites an earlier one, and flags can only be turned on.
bool ParseSimCommandLine(const std::vector<std::string>& arguments, TSimCommandLine& out, std::string& error)
{
    bool udpGiven = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        // Returns at once, so the arguments after --help are not checked and the --pty/--udp
        // conflict is not tested.
        if (name == "--help" || name == "-h") {
            out.Help = true;
            return true;
        }
        if (name == "--pty")
            out.Pty = true;
        else if (name == "--silent")
            out.Options.Silent = true;
        else if (name == "--hold-pair")
            out.Options.HoldPair = true;
        else if (name == "--failure-to-max")
            out.Options.Machine.FailureToMax = true;
        else if (name == "--die-with-parent")
            out.DieWithParent = true;
        else if (name == "--console")
            out.Console = true;
        else if (const auto option = ValueOptions().find(name); option != ValueOptions().end()) {
            // A value option given as the last argument has no value and is refused.
            if (i + 1 >= arguments.size()) {
                error = name + " needs a value";
                return false;
            }
            // ++i consumes the value so it is not read as an option; a value starting with "--" is
            // still taken as the value, e.g. "--state --pty" names a state file "--pty".
            const std::string problem = option->second(arguments[++i], out);
            if (!problem.empty()) {
                error = name + ": " + problem;
                return false;
            }
            // Set only once --udp's value is accepted; the conflict is tested after the loop, so
            // the order of --pty and --udp does not matter.
            udpGiven = udpGiven || name == "--udp";
        } else {
            error = "unknown option \"" + name + "\"";
            return false;
        }
    }
    if (out.Pty && udpGiven) {
        error = "--pty and --udp exclude each other";
        return false;
    }
    return true;
}

// Text only: the defaults it names are not applied here.
std::string SimUsage()
{
    return "usage: vek-sim [--udp ADDR:PORT | --pty] [options]\n"
           "  --udp ADDR:PORT        listen on UDP (default 127.0.0.1:5000; port 0 = any free port)\n"
           "  --pty                  open a pseudo-terminal instead of UDP\n"
           "  --version MAJOR.MINOR  the controller's version (default 1.0)\n"
           "  --rate-ms MS           real-time frame period while uploading (default 50)\n"
           "  --watchdog-ms MS       host silence that stops the machine with error 6 (default 3000, 0 = off)\n"
           "  --counts-per-newton C[,C1]  load cell gain of both channels, or of channel 0 and 1\n"
           "                         (default 10,1, at most 1000)\n"
           "  --sensor-offset N      raw reading at zero force, both channels (default 0)\n"
           "  --stiffness N_PER_MM   specimen stiffness (default 200000)\n"
           "  --gap MM               piston travel before contact (default 0)\n"
           "  --failure-load N       force at which the specimen breaks (default 0 = never)\n"
           "  --failure-channel CH   a specimen breaks only under steps of control channel CH (0 or 1)\n"
           "  --failure-to-max       ... and only under a step towards the channel's maximum force\n"
           "                         begun below the failure load\n"
           "  --fall-time S          time constant of the force after the break (default 0.2)\n"
           "  --delay-ms MS          delay of every echo and reply\n"
           "  --drop-echo-first N    do not send the first N echoes\n"
           "  --drop-echo-every N    do not send every Nth echo\n"
           "  --drop-reply-first N   do not send the first N query replies\n"
           "  --drop-realtime-every N  do not send every Nth real-time frame\n"
           "  --corrupt-every N      send every Nth frame with a wrong XOR byte\n"
           "  --silent               send nothing at all\n"
           "  --set CH:NAME=V[,V..]  a parameter of channel CH in the fresh store (see README)\n"
           "  --state FILE           keep the parameter store in FILE across restarts (see README)\n"
           "  --hold-pair            real-time frames never confirm the host's commands\n"
           "  --die-with-parent      end when the starting process ends\n"
           "  --console              report host frames on stdout (\"HOST cccc\"), take\n"
           "                         \"force N\" lines on stdin (see README)\n"
           "  --help                 show this text\n";
}
