// The fresh parameter store of the simulated controller: the defaults of the
// default installation's device definition, and the --set option that
// changes one channel's store for a test.
#include "tools/vek-sim/SimController.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <map>

namespace {

// Whole numbers separated by sep; false when one is not.
bool Numbers(const std::string& text, char sep, std::vector<int64_t>& out)
{
    // Each part takes one optional leading '-' and 1 to 18 characters in all, so std::stoll cannot
    // overflow. An empty part fails, so "1,,2", a trailing separator or empty text is refused, and
    // so is "+5". On failure, out may hold the parts read before.
    out.clear();
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(sep, start);
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The index where digits must start: 1 after a minus sign, else 0.
        const size_t digits = !part.empty() && part[0] == '-' ? 1 : 0;
        if (part.size() <= digits || part.size() > 18 || part.find_first_not_of("0123456789", digits) != std::string::npos)
            return false;
        out.push_back(std::stoll(part));
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

// Up to 15 points "CODE:VALUE" separated by ",".
bool CaliPoints(const std::string& text, std::vector<std::pair<int64_t, int64_t>>& points)
{
    points.clear();
    std::vector<int64_t> pair;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(',', start);
        const std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A 16th point fails before it is added. Each number must lie between INT32_MIN and
        // UINT32_MAX, so a code can be negative and a value can use all 32 unsigned bits.
        if (!Numbers(item, ':', pair) || pair.size() != 2 || points.size() == 15
            || std::any_of(pair.begin(), pair.end(), [](int64_t x) { return x < INT32_MIN || x > int64_t(UINT32_MAX); }))
            return false;
        points.emplace_back(pair[0], pair[1]);
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

}  // namespace

std::array<int64_t, 24> DefaultPid()
{
    // Three groups of eight; group g is {100+50g, 20+10g, 5, 0, 1000, 500, 0, 0}, so group 2
    // starts 200, 40.
    std::array<int64_t, 24> pid{};
    for (size_t g = 0; g < 3; ++g) {
        const int64_t group[8] = {100 + 50 * static_cast<int64_t>(g), 20 + 10 * static_cast<int64_t>(g), 5, 0,
                                  1000, 500, 0, 0};
        std::copy(std::begin(group), std::end(group), pid.begin() + static_cast<std::ptrdiff_t>(8 * g));
    }
    return pid;
}

TSimOptions::TSimOptions()
{
    for (TSimChannelParams& p : Channels)
        p.PID = DefaultPid();
    // Only channel 1 changes here; channel 0 keeps the member defaults of TSimChannelParams.
    TSimChannelParams& big = Channels[1];
    big.MaxValue = 3000000;
    big.EntryValue = 10000;
    big.PIDSection = {1000000, 2000000};
}

bool TSimOptions::Set(const std::string& setting, std::string& error)
{
    const size_t colon = setting.find(':');
    const size_t equals = setting.find('=');
    // The colon must come before the equals sign and the channel must be exactly "0" or "1", which
    // makes setting[0] below the whole channel text.
    if (colon == std::string::npos || equals == std::string::npos || equals < colon
        || (setting.substr(0, colon) != "0" && setting.substr(0, colon) != "1")) {
        error = "expected CH:NAME=VALUES with CH 0 or 1: " + setting;
        return false;
    }
    TSimChannelParams& p = Channels[setting[0] == '1' ? 1 : 0];
    const std::string name = setting.substr(colon + 1, equals - colon - 1);
    const std::string values = setting.substr(equals + 1);
    std::vector<int64_t> v;
    if (name == "CALI") {
        std::vector<std::pair<int64_t, int64_t>> points;
        // A valid CALI replaces the whole table; a refused one leaves it as it was.
        if (CaliPoints(values, points)) {
            p.Cali = points;
            return true;
        }
        error = "CALI takes up to 15 points CODE:VALUE: " + setting;
        return false;
    }
    if (!Numbers(values, ',', v)) {
        error = "values must be whole numbers: " + setting;
        return false;
    }
    // Every value must fit its wire field: ProtectK one byte, PID two, the others four.
    const int64_t low = name == "ProtectK" || name == "PID" ? 0 : INT32_MIN;
    const int64_t high = name == "ProtectK" ? 255 : name == "PID" ? 65535 : int64_t(UINT32_MAX);
    if (std::any_of(v.begin(), v.end(), [&](int64_t x) { return x < low || x > high; })) {
        error = "a value is out of its field's range " + std::to_string(low) + " to " + std::to_string(high) + ": " + setting;
        return false;
    }
    const std::map<std::string, int64_t*> single{
        {"MaxValue", &p.MaxValue},   {"EntryValue", &p.EntryValue},     {"MaxValve", &p.MaxValve},
        {"StepMinValve", &p.StepMinValve}, {"StepMaxValve", &p.StepMaxValve}, {"OpenValve", &p.OpenValve},
        {"BackValve", &p.BackValve}, {"PosiValve", &p.PosiValve},       {"ProtectK", &p.ProtectK}};
    // A known name with the wrong number of values falls through to the error at the end.
    if (auto it = single.find(name); it != single.end() && v.size() == 1) {
        *it->second = v[0];
        return true;
    }
    if (name == "PIDSection" && v.size() == 2) {
        std::copy(v.begin(), v.end(), p.PIDSection.begin());
        return true;
    }
    if (name == "PID" && v.size() == 24) {
        std::copy(v.begin(), v.end(), p.PID.begin());
        return true;
    }
    error = "unknown parameter or wrong number of values: " + setting;
    return false;
}

