// The simulator's options: malformed values are refused with a reason, never
// read as a default; the program itself ends with the reason or the usage.
#include "tools/vek-sim/SimCommandLine.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

}  // namespace

// Each case pairs an argument list with a piece of the reason it must produce, matched as a
// substring, so the full message may say more around it. The port cases cover letters, trailing
// letters, an empty port, 70000 (above 65535) and a sign. The "localhost" case shows a host name
// is refused, not looked up. A bare positional word like "extra" is reported as an unknown option.
TEST(SimCommandLine, RefusesMalformedOptionsWithAReason)
{
    const std::vector<std::pair<Args, std::string>> cases{
        {{"--udp", "127.0.0.1:abc"}, "\"abc\" is not a port number"},
        {{"--udp", "127.0.0.1:5000x"}, "not a port number"},
        {{"--udp", "127.0.0.1:"}, "not a port number"},
        {{"--udp", "127.0.0.1:70000"}, "not a port number"},
        {{"--udp", "127.0.0.1:-1"}, "not a port number"},
        {{"--udp", "127.0.0.1"}, "no port"},
        {{"--udp", "localhost:5000"}, "not a numeric IPv4 address"},
        {{"--udp"}, "--udp needs a value"},
        {{"--pty", "--udp", "127.0.0.1:0"}, "exclude each other"},
        {{"--rate-ms", "0"}, "must be above 0"},
        {{"--rate-ms", "20ms"}, "is not a number"},
        {{"--rate-ms", "nan"}, "is not a number"},
        {{"--watchdog-ms", "-1"}, "must be at least 0"},
        {{"--counts-per-newton", "1e6"}, "at most 1000"},
        {{"--counts-per-newton", "10,0"}, "above 0"},
        {{"--set", "2:MaxValue=1"}, "CH 0 or 1"},
        {{"--set", "0:PID=1,2"}, "wrong number of values"},
        {{"--fall-time", "0"}, "must be above 0"},
        {{"--version", "300.1"}, "MAJOR.MINOR"},
        {{"--version", "1.x"}, "MAJOR.MINOR"},
        {{"--sensor-offset", "3000000000"}, "out of range"},
        {{"--corrupt-every", "-1"}, "out of range"},
        {{"--drop-echo-every", "2.5"}, "not a whole number"},
        {{"--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"extra"}, "unknown option"},
    };
    for (const auto& [args, reason] : cases) {
        TSimCommandLine command;
        std::string error;
        // args[0] is streamed into the failure message so that a failing row can be told apart
        // from the rest of the table.
        EXPECT_FALSE(ParseSimCommandLine(args, command, error)) << args[0];
        EXPECT_NE(error.find(reason), std::string::npos) << args[0] << ": " << error;
    }
}

// One command line holding most options at once. "5,2" gives the two channels different counts per
// newton. "--watchdog-ms 0" shows that zero is taken there, while --rate-ms refuses it.
TEST(SimCommandLine, TakesTheDocumentedForms)
{
    TSimCommandLine command;
    std::string error;
    ASSERT_TRUE(ParseSimCommandLine({"--udp", "127.0.0.1:0", "--version", "2.7", "--rate-ms", "12.5", "--watchdog-ms",
                                     "0", "--sensor-offset", "-500", "--corrupt-every", "3", "--silent",
                                     "--die-with-parent", "--counts-per-newton", "5,2", "--set", "1:EntryValue=7",
                                     "--hold-pair"},
                                    command, error))
        << error;
    EXPECT_EQ(command.Udp, "127.0.0.1:0");
    EXPECT_FALSE(command.Pty);
    EXPECT_EQ(command.Options.VersionMajor, 2);
    EXPECT_EQ(command.Options.VersionMinor, 7);
    EXPECT_EQ(command.Options.RateMs, 12.5);
    EXPECT_EQ(command.Options.WatchdogMs, 0);
    // Only channel 1's entry is checked for the single --sensor-offset value.
    EXPECT_EQ(command.Options.Machine.SensorOffset[1], -500);
    EXPECT_EQ(command.Options.CorruptEvery, 3);
    EXPECT_TRUE(command.Options.Silent);
    EXPECT_TRUE(command.DieWithParent);
    EXPECT_EQ(command.Options.Machine.CountsPerNewton[0], 5);
    EXPECT_EQ(command.Options.Machine.CountsPerNewton[1], 2);
    EXPECT_EQ(command.Options.Channels[1].EntryValue, 7);
    EXPECT_TRUE(command.Options.HoldPair);

    // A fresh object is parsed with --pty alone, so Udp still holds its default address; setting
    // Pty does not clear the UDP field.
    TSimCommandLine defaults;
    ASSERT_TRUE(ParseSimCommandLine({"--pty"}, defaults, error)) << error;
    EXPECT_TRUE(defaults.Pty);
    EXPECT_EQ(defaults.Udp, "127.0.0.1:5000");
}

TEST(SimCommandLine, TheProgramEndsWithTheUsageOrTheReason)
{
    QProcess help;
    // VEK_SIM_PATH names the built simulator. The 10 s wait bounds a hung process instead of
    // blocking the whole suite.
    help.start(QStringLiteral(VEK_SIM_PATH), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(10000));
    EXPECT_EQ(help.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.readAllStandardOutput().startsWith("usage: vek-sim"));

    // A malformed port ends the program before it binds anything.
    QProcess bad;
    bad.start(QStringLiteral(VEK_SIM_PATH), {QStringLiteral("--udp"), QStringLiteral("127.0.0.1:abc")});
    ASSERT_TRUE(bad.waitForFinished(10000));
    // Exit code 2 marks a refused command line, apart from the 0 of --help. The reason reaches
    // standard error prefixed with the program name and the option, and nothing is printed on
    // standard output.
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(bad.readAllStandardOutput().isEmpty()) << "no listening line";
    EXPECT_TRUE(bad.readAllStandardError().contains("vek-sim: --udp: \"abc\" is not a port number"));
}
