// Where the simulated specimen breaks. The default installation's machine
// (the options scripts/run starts vek-sim with) breaks the specimen that the
// tests load to failure, but lets a calibration take a proving device to
// every check point of either channel. The host's step sequences are played
// on a synthetic clock.
#include "tools/vek-sim/SimCommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The default installation's options file: one option a line, its value after a space.
std::vector<std::string> DefaultInstallationOptions()
{
    std::ifstream file(VEK_SIM_DEFAULT_OPTIONS);
    EXPECT_TRUE(file) << VEK_SIM_DEFAULT_OPTIONS;
    std::vector<std::string> arguments;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        for (std::string word; words >> word;)
            arguments.push_back(word);
    }
    return arguments;
}

TSimMachineOptions MachineOf(const std::vector<std::string>& arguments)
{
    TSimCommandLine command;
    std::string error;
    EXPECT_TRUE(ParseSimCommandLine(arguments, command, error)) << error;
    return command.Options.Machine;
}

// A machine with the limits the host sets for a run on the channel: the
// controller's maximum force and valve from the default store, the run's
// force and speed protections (N, N/s).
struct Press
{
    TSimMachine machine;
    Press(const TSimMachineOptions& options, int channel, int64_t protectForce, int64_t protectSpeed)
        : machine(options)
    {
        TSimLimits& limits = machine.Limits()[size_t(channel)];
        limits.MaxValue = TSimOptions().Channels[size_t(channel)].MaxValue;
        limits.MaxValve = TSimOptions().Channels[size_t(channel)].MaxValve;
        limits.Protect0 = protectForce;
        limits.Protect1 = protectSpeed;
    }
    // Runs 10 ms at a time until the condition holds; false after limitS seconds.
    template <typename Condition>
    bool RunUntil(Condition done, double limitS)
    {
        for (double t = 0; t < limitS; t += 0.01) {
            if (done())
                return true;
            machine.Advance(0.01);
        }
        return done();
    }
};

// A calibration of the default definition's channel in automatic mode: fast
// towards each check point, slow from `advance` before it towards 10 advances
// past it, the point captured once the force reaches it. The captured forces
// (N); fewer than five when the run could not reach a point.
std::vector<double> Calibrate(const TSimMachineOptions& options, int channel)
{
    const bool big = channel == 1;
    const double fast = big ? 100000 : 10000, slow = big ? 20000 : 2000, advance = big ? 50000 : 5000;  // N/s, N
    const int64_t maximum = TSimOptions().Channels[size_t(channel)].MaxValue;
    Press press(options, channel, maximum + maximum / 60, big ? 500000 : 50000);
    TSimMachine& m = press.machine;
    std::vector<double> captured;
    for (int i = 1; i <= 5; ++i) {
        const double point = double(maximum * i / 5);
        const auto slowDown = [&] { m.LoadStep(channel, uint32_t(slow), uint32_t(point + 10 * advance), 65535); };
        if (m.Force() >= point - advance) {
            slowDown();
        } else {
            m.LoadStep(channel, uint32_t(fast), uint32_t(point), 65535);
            if (!press.RunUntil([&] { return m.Force() >= point - advance || m.Broken(); }, 60) || m.Broken())
                break;
            slowDown();
        }
        if (!press.RunUntil([&] { return m.Force() >= point || m.Broken(); }, 60) || m.Broken())
            break;
        captured.push_back(m.Force());
    }
    m.Stop();
    return captured;
}

} // namespace

TEST(SimSpecimen, TheDefaultMachineCalibratesEveryCheckPointOfBothChannels)
{
    const TSimMachineOptions options = MachineOf(DefaultInstallationOptions());
    ASSERT_GT(options.FailureLoad, 0) << "the default machine breaks specimens";
    for (int channel : {0, 1}) {
        const std::vector<double> captured = Calibrate(options, channel);
        ASSERT_EQ(captured.size(), 5u) << "channel " << channel;
        const double top = double(TSimOptions().Channels[size_t(channel)].MaxValue);
        EXPECT_NEAR(captured.back(), top, top * 0.001) << "channel " << channel << ": the last point at full scale";
    }
    // A specimen that breaks wherever the force reaches the failure load ends
    // either calibration before its last point.
    const TSimMachineOptions plain = MachineOf({"--failure-load", "250000"});
    EXPECT_EQ(Calibrate(plain, 0).size(), 4u);
    EXPECT_EQ(Calibrate(plain, 1).size(), 0u);
}

TEST(SimSpecimen, TheDefaultMachineBreaksTheSpecimensTheTestsLoadToFailure)
{
    const TSimMachineOptions options = MachineOf(DefaultInstallationOptions());
    const int64_t maximum = TSimOptions().Channels[1].MaxValue;

    // The strength test: one step from no load towards the channel's maximum.
    // The peak force (N) until the condition holds.
    double peak = 0;
    const auto brokenAt = [&peak](TSimMachine& m) {
        return [&peak, &m] {
            peak = std::max(peak, m.Force());
            return m.Broken();
        };
    };
    Press strength(options, 1, 0, 0);
    strength.machine.LoadStep(1, 11250, uint32_t(maximum), 65535);
    ASSERT_TRUE(strength.RunUntil(brokenAt(strength.machine), 60));
    EXPECT_NEAR(peak, options.FailureLoad, 200);

    // The modulus test: cycles between F0 and Fa below the failure load, then
    // towards the maximum from Fa.
    Press modulus(options, 1, 2000000, 50000);
    TSimMachine& m = modulus.machine;
    for (const auto& [target, hold] : {std::pair{11250.0, 1}, {225000.0, 1}, {11250.0, 1}, {225000.0, 1}}) {
        m.LoadStep(1, 11250, uint32_t(target), uint16_t(hold));
        ASSERT_TRUE(modulus.RunUntil([&] { return m.CurrentMotion() == TSimMachine::Motion::Idle; }, 60));
        ASSERT_FALSE(m.Broken()) << "the cycles stay below the failure load";
    }
    m.LoadStep(1, 11250, uint32_t(maximum), 65535);
    peak = 0;
    ASSERT_TRUE(modulus.RunUntil(brokenAt(m), 60));
    EXPECT_NEAR(peak, options.FailureLoad, 200);
}

TEST(SimSpecimen, OnlyStepsOfTheFailureChannelTowardsItsMaximumBreakTheSpecimen)
{
    struct Case
    {
        std::vector<std::string> options;
        int channel;
        uint32_t target;  // N
        bool breaks;
    };
    const std::vector<std::string> toMax{"--failure-load", "1000", "--failure-to-max"};
    const std::vector<Case> cases{
        {{"--failure-load", "1000"}, 0, 5000, true},
        {{"--failure-load", "1000", "--failure-channel", "1"}, 0, 5000, false},
        {{"--failure-load", "1000", "--failure-channel", "1"}, 1, 5000, true},
        {toMax, 0, 5000, false},
        {toMax, 0, 300000, true},
        {toMax, 1, 3000000, true},
    };
    for (const Case& c : cases) {
        Press press(MachineOf(c.options), c.channel, 0, 0);
        press.machine.LoadStep(c.channel, 100000, c.target, 65535);
        press.RunUntil([&] { return press.machine.Broken(); }, 0.2);
        EXPECT_EQ(press.machine.Broken(), c.breaks) << c.options.back() << " channel " << c.channel << " to " << c.target;
    }
}
