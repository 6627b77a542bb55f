/*
 * Reads operator commands for the simulator from a byte stream and applies them to the controller.
 * Feed takes input in chunks of any size, gathers bytes into a pending line across calls, and
 * handles each line when its '\n' arrives. It returns complaint text for the caller to print
 * rather than printing it. Handle picks the command by the first word, and each command checks its
 * arguments before calling the controller, so a refused line changes nothing. HostFrameLine
 * formats the report line for a frame from the host.
 */
#include "tools/vek-sim/SimConsole.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <utility>
#include <vector>

namespace {

constexpr double kMaxForce = 1e9; // N
// A double because the count is read with the same real-number reader; Handle then requires it to
// be whole.
constexpr double kMaxGarbage = 1e7; // datagrams of one command
constexpr double kMaxStutterMs = 60000; // longest hold, step and run of a stutter, ms

// Same whole-text rule as the command line's readers: "12abc", "" and "inf" are refused.
bool WholeNumber(const std::string& text, double& value)
{
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    return !text.empty() && error == std::errc() && end == last && std::isfinite(value);
}

} // namespace

TSimConsole::TSimConsole(TSimController& controller)
    : m_controller(controller)
{
}

// Four upper-case hex digits with zero padding: 0x1A gives "HOST 001A\n", 11 bytes with the
// terminator, within the 16-byte buffer.
std::string TSimConsole::HostFrameLine(uint16_t command)
{
    char line[16];
    std::snprintf(line, sizeof line, "HOST %04X\n", unsigned(command));
    return line;
}

std::string TSimConsole::Feed(const char* data, size_t size)
{
    std::string complaints;
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\n') {
            // Characters beyond kMaxLine are dropped and the line is marked; at its newline the
            // whole line is reported once and none of it is handled.
            if (m_pending.size() < kMaxLine)
                m_pending.push_back(c);
            else
                m_discarding = true;
            continue;
        }
        std::string line;
        // The swap hands the collected text to line and leaves m_pending empty for the next line.
        line.swap(m_pending);
        // A trailing '\r' is dropped so CRLF input reads like LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string error;
        if (m_discarding)
            error = "line longer than " + std::to_string(kMaxLine) + " characters";
        else if (!line.empty())
            Handle(line, error);
        // Cleared at each newline, so an overlong line affects only itself.
        m_discarding = false;
        if (!error.empty())
            complaints += "vek-sim: console: " + error + "\n";
    }
    return complaints;
}

bool TSimConsole::Handle(const std::string& line, std::string& error)
{
    // Only the first three words are read: a non-empty rest means too many arguments for force,
    // split and garbage, and a non-empty value means an argument given to break, lose, deaf or
    // listen.
    std::istringstream words(line);
    std::string command;
    std::string value;
    std::string rest;
    words >> command >> value >> rest;
    // Stutter reads the line again itself, because it takes four values.
    if (command == "stutter")
        return Stutter(line, error);
    if (command == "force") {
        double newtons = 0;
        if (!rest.empty() || !WholeNumber(value, newtons) || newtons < 0 || newtons > kMaxForce) {
            error = "\"" + line + "\": force needs one number of newtons, 0 to 1e9";
            return false;
        }
        m_controller.Machine().SetForce(newtons);
        return true;
    }
    if (command == "split") {
        double newtons = 0;
        if (!rest.empty() || !WholeNumber(value, newtons) || newtons < 0 || newtons > kMaxForce) {
            error = "\"" + line + "\": split needs one number of newtons, 0 to 1e9";
            return false;
        }
        m_controller.SplitNextRealtime(newtons);
        return true;
    }
    if (command == "garbage") {
        double count = 0;
        // The floor check refuses "2.5"; "1e3" is accepted as 1000 because the count is read as a
        // real number.
        if (!rest.empty() || !WholeNumber(value, count) || count < 1 || count > kMaxGarbage
            || count != std::floor(count)) {
            error = "\"" + line + "\": garbage needs a whole number of datagrams, 1 to 1e7";
            return false;
        }
        m_controller.SendGarbage(int64_t(count));
        return true;
    }
    if (command == "break") {
        if (!value.empty()) {
            error = "\"" + line + "\": break takes nothing";
            return false;
        }
        m_controller.Machine().Break();
        return true;
    }
    if (command == "lose") {
        if (!value.empty()) {
            error = "\"" + line + "\": lose takes nothing";
            return false;
        }
        m_controller.LoseWaiting();
        return true;
    }
    if (command == "deaf" || command == "listen") {
        if (!value.empty()) {
            error = "\"" + line + "\": " + command + " takes nothing";
            return false;
        }
        // One branch for both words: "deaf" passes true and "listen" passes false.
        m_controller.SetDeaf(command == "deaf");
        return true;
    }
    error = "\"" + line + "\" is not a console command";
    return false;
}

bool TSimConsole::Stutter(const std::string& line, std::string& error)
{
    std::istringstream words(line);
    std::string word;
    words >> word;  // the command
    double ms[4] = {};  // first hold, last hold, step, run
    bool whole = true;
    // Each of the four values must be a whole number from 0 to 60000; the && chain stops reading
    // at the first bad or missing one.
    for (double& value : ms)
        whole = whole && words >> word && WholeNumber(word, value) && value == std::floor(value) && value >= 0
                && value <= kMaxStutterMs;
    const auto [first, last, step, run] = ms;
    // A further successful read means extra words. FIRST and STEP must be at least 1 and LAST at
    // least FIRST; RUN may be 0.
    if (!whole || words >> word || first < 1 || last < first || step < 1) {
        error = "\"" + line + "\": stutter needs FIRST LAST STEP RUN, whole ms up to 60000: holds from FIRST"
                " to LAST (at least 1) growing by STEP (at least 1), running RUN between them";
        return false;
    }
    std::vector<double> holds;
    // Example: "stutter 10 30 10 5" gives holds 10, 20 and 30 with a run of 5. Because STEP is at
    // least 1 and LAST at most 60000, there are at most 60000 holds.
    for (double hold = first; hold <= last; hold += step)
        holds.push_back(hold);
    m_controller.Stutter(std::move(holds), run);
    return true;
}
