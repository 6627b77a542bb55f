// The simulator's console for tests that run it as a process: the host
// frames it took, reported on standard output, and the load changed from
// standard input.
#include "tools/vek-sim/SimConsole.h"

#include <QElapsedTimer>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A host frame with the trailer pair (1, 0).
Bytes Host(uint16_t command, const Bytes& payload)
{
    // The header is 0xFE 0x03, the payload length, the command code high byte first, and a zero
    // byte. The XOR byte covers those six bytes plus the payload, and the trailer pair follows
    // outside it. A payload above 255 bytes would wrap in the length byte. Example: Host(0x000D,
    // {}) is FE 03 00 00 0D 00, then XOR F0, then 01 00, nine bytes in all.
    Bytes f{0xFE, 0x03, static_cast<uint8_t>(payload.size()), static_cast<uint8_t>(command >> 8),
            static_cast<uint8_t>(command & 0xFF), 0};
    f.insert(f.end(), payload.begin(), payload.end());
    uint8_t x = 0;
    for (const uint8_t b : f)
        x ^= b;
    f.push_back(x);
    f.push_back(1);
    f.push_back(0);
    return f;
}

} // namespace

TEST(SimConsole, LinesSetTheForceAndAnythingElseIsRefusedWithAReason)
{
    // The send callback discards every frame here; only the machine's force and the text Feed
    // returns are checked.
    TSimController controller(TSimOptions(), [](const Bytes&) {}, 0);
    TSimConsole console(controller);
    // Feed keeps partial input. "force 1250" without a newline sets nothing, and the next piece
    // "0\r\n" completes it into "force 12500". This also shows that a carriage return before the
    // newline is accepted.
    const std::string input = "force 1250";
    EXPECT_EQ(console.Feed(input.data(), input.size()), "") << "nothing until the line ends";
    EXPECT_EQ(controller.Machine().Force(), 0);
    EXPECT_EQ(console.Feed("0\r\n", 3), "");
    EXPECT_EQ(controller.Machine().Force(), 12500);
    // Code(0) is channel 0's load-cell reading: 12500 N at 10 counts per newton gives 125000.
    EXPECT_EQ(controller.Machine().Code(0), 125000) << "the load cell reads it";

    // Each refused line must produce a reply containing its reason. The stutter rows send three
    // numbers, a zero first value, a first above the last, a zero step, a fractional run, a last
    // of 60001, and five numbers. All of them get the same usage text.
    const struct
    {
        const char* line;
        const char* reason;
    } refused[] = {
        {"force\n", "force needs one number"},
        {"force -5\n", "force needs one number"},
        {"force 5kN\n", "force needs one number"},
        {"force 5 6\n", "force needs one number"},
        {"force nan\n", "force needs one number"},
        {"push 5\n", "\"push 5\" is not a console command"},
        {"stutter 10 400 10\n", "stutter needs FIRST LAST STEP RUN"},
        {"stutter 0 400 10 20\n", "stutter needs FIRST LAST STEP RUN"},
        {"stutter 400 10 10 20\n", "stutter needs FIRST LAST STEP RUN"},
        {"stutter 10 400 0 20\n", "stutter needs FIRST LAST STEP RUN"},
        {"stutter 10 400 10 2.5\n", "stutter needs FIRST LAST STEP RUN"},
        {"stutter 10 60001 10 20\n", "stutter needs FIRST LAST STEP RUN"},
        {"stutter 10 400 10 20 5\n", "stutter needs FIRST LAST STEP RUN"},
    };
    // Complaints come back as Feed's return value, so each refused line's reply is read from there
    // and not from the controller.
    for (const auto& c : refused) {
        const std::string complaints = console.Feed(c.line, std::string(c.line).size());
        EXPECT_NE(complaints.find(c.reason), std::string::npos) << c.line << complaints;
    }
    EXPECT_EQ(controller.Machine().Force(), 12500) << "a refused line changes nothing";
    EXPECT_FALSE(controller.Held(0)) << "no stutter taken";
    EXPECT_EQ(console.Feed("\n", 1), "") << "an empty line is no command";

    // kMaxLine digits after "force " push the line past the console's limit, so it is refused
    // whole and the force stays unchanged. The console then starts afresh after the newline, which
    // is why "force 0" straight after is taken.
    const std::string longLine = "force " + std::string(TSimConsole::kMaxLine, '1') + "\n";
    EXPECT_NE(console.Feed(longLine.data(), longLine.size()).find("line longer than"), std::string::npos);
    EXPECT_EQ(controller.Machine().Force(), 12500);
    EXPECT_EQ(console.Feed("force 0\n", 8), "") << "the next line is read again";
    EXPECT_EQ(controller.Machine().Force(), 0);

    // "break": the specimen fails now; "lose": what waits unread is dropped by the next turn.
    EXPECT_EQ(console.Feed("force 5000\nbreak\n", 17), "");
    // The preceding Feed carried two lines in 17 bytes; both were taken in order, so the specimen
    // is broken at a 5000 N load.
    EXPECT_TRUE(controller.Machine().Broken());
    // The machine is advanced directly by one second, without a controller tick, and the broken
    // specimen's force drops from 5000 N to below 1000 N.
    controller.Machine().Advance(1.0);
    EXPECT_LT(controller.Machine().Force(), 1000) << "its force falls with the fall time";
    EXPECT_EQ(console.Feed("lose\n", 5), "");
    // TakeLoseWaiting returns the pending "lose" and clears it, which is why the second call is
    // false.
    EXPECT_TRUE(controller.TakeLoseWaiting());
    EXPECT_FALSE(controller.TakeLoseWaiting()) << "asked once";
    // Break and lose take no argument; a word after either is refused with "takes nothing".
    for (const char* line : {"break 1\n", "lose all\n"})
        EXPECT_NE(console.Feed(line, std::string(line).size()).find("takes nothing"), std::string::npos) << line;
}

// What a test injects: one real-time frame in two sends (datagrams), and
// garbage that never holds a frame a host may take whole within one send.
TEST(SimConsole, SplitAndGarbageSendPiecesThatAreNoWholeFrame)
{
    std::vector<Bytes> sent;
    TSimController controller(TSimOptions(), [&sent](const Bytes& b) { sent.push_back(b); }, 0);
    TSimConsole console(controller);
    // Upload is switched on with 0x000B and one tick starts the real-time stream. Clearing sent
    // drops the echo and the first frame, so the checks below count only from the split on.
    const Bytes upload = Host(0x000B, {0});
    ASSERT_EQ(controller.Receive(upload.data(), upload.size(), 0, true), 1u);
    controller.Tick(1);
    sent.clear();

    // "split 200000" asks for 200000 N. The next real-time frame, at tick 100, leaves as a 13-byte
    // head and a 14-byte tail, 27 bytes together.
    ASSERT_EQ(console.Feed("split 200000\n", 13), "");
    controller.Tick(100);
    ASSERT_EQ(sent.size(), 2u) << "head and tail of one frame";
    EXPECT_EQ(sent[0].size(), 13u);
    EXPECT_EQ(sent[1].size(), 14u);
    Bytes joined = sent[0];
    joined.insert(joined.end(), sent[1].begin(), sent[1].end());
    // XOR of every byte but the last must equal the last, so the two pieces rejoin into one valid
    // controller frame; controller frames carry no trailer pair.
    uint8_t x = 0;
    for (size_t i = 0; i + 1 < joined.size(); ++i)
        x ^= joined[i];
    EXPECT_EQ(x, joined.back()) << "joined, a well-formed frame";
    // The reading sits high byte first at bytes 13 to 16: 200000 N times 10 counts per newton is
    // 2000000.
    const uint32_t code0 = (uint32_t(joined[13]) << 24) | (uint32_t(joined[14]) << 16) | (uint32_t(joined[15]) << 8) | joined[16];
    EXPECT_EQ(code0, 2000000u) << "200 kN on the 10 counts/N cell";
    sent.clear();
    controller.Tick(200);
    ASSERT_EQ(sent.size(), 1u) << "the next frame whole again";
    EXPECT_EQ(sent[0].size(), 27u);

    ASSERT_EQ(console.Feed("garbage 1000\n", 13), "");
    sent.clear();
    // Ticks step 5 ms from 201 until GarbageLeft reaches zero, so the loop ends exactly when the
    // requested amount of garbage has gone out.
    for (double now = 201; controller.GarbageLeft() > 0; now += 5)
        controller.Tick(now);
    size_t garbage = 0;
    size_t whole = 0;
    // A send counts as a true frame only if all of these hold: it is 27 bytes, it has the
    // real-time header with code 0x0C, its XOR is correct, and its reading is below 2^28 in
    // magnitude. Everything else counts as garbage, including well-formed frames with readings at
    // or beyond 2^28. Exactly 1000 garbage sends are expected.
    for (const Bytes& b : sent) {
        const bool frame = b.size() == 27 && b[0] == 0xFC && b[1] == 0x03 && b[2] == 0x14 && b[4] == 0x0C;
        uint8_t check = 0;
        for (size_t i = 0; frame && i < 26; ++i)
            check ^= b[i];
        if (frame && check == b[26]) {
            const int32_t c0 = int32_t((uint32_t(b[13]) << 24) | (uint32_t(b[14]) << 16) | (uint32_t(b[15]) << 8) | b[16]);
            if (std::abs(int64_t(c0)) >= (int64_t(1) << 28))
                ++garbage;  // a whole frame of readings beyond any cell
            else
                ++whole;    // a true frame of the machine
        } else {
            ++garbage;
        }
    }
    EXPECT_EQ(garbage, 1000u);
    EXPECT_GT(whole, 0u) << "the true frames go on between";
    // Three bad lines in one Feed give three newline-ended complaints: a zero garbage count, a
    // fractional one, and a negative split force.
    const std::string refused = "garbage 0\ngarbage 2.5\nsplit -1\n";
    const std::string complaints = console.Feed(refused.data(), refused.size());
    EXPECT_EQ(std::count(complaints.begin(), complaints.end(), '\n'), 3) << complaints;
}

// "deaf": the controller streams on and its machine goes on with its step,
// but what the host sends is neither acted on, echoed nor reported;
// "listen": the next frame is taken again.
TEST(SimConsole, ADeafControllerStreamsButTakesNoCommandUntilItListens)
{
    std::vector<Bytes> sent;
    std::vector<uint16_t> reported;
    TSimOptions options;
    // The watchdog is off, so the host's silence during the deaf period cannot stop the step by
    // itself.
    options.WatchdogMs = 0;
    TSimController controller(options, [&sent](const Bytes& b) { sent.push_back(b); }, 0);
    controller.SetHostFrameReport([&reported](uint16_t code) { reported.push_back(code); });
    TSimConsole console(controller);
    const Bytes upload = Host(0x000B, {0});
    // Channel 0 at 1000 N/s towards 100 kN, held without limit.
    const Bytes step = Host(0x0000, {0, 0, 0, 0x03, 0xE8, 0, 0x01, 0x86, 0xA0, 0xFF, 0xFF});
    ASSERT_EQ(controller.Receive(upload.data(), upload.size(), 0, true), 1u);
    ASSERT_EQ(controller.Receive(step.data(), step.size(), 0, true), 1u);
    controller.Tick(1);
    ASSERT_EQ(controller.Machine().Status(), 1) << "loading";
    // Reads the command code from bytes 3 and 4 of each sent frame and empties sent, so each call
    // sees only what went out since the previous call.
    const auto codes = [&sent] {
        std::vector<uint16_t> out;
        for (const Bytes& b : sent)
            out.push_back(uint16_t((b[3] << 8) | b[4]));
        sent.clear();
        return out;
    };
    codes();
    reported.clear();

    ASSERT_EQ(console.Feed("deaf\n", 5), "");
    const Bytes stop = Host(0x0005, {});
    // Receive returns how many frames it took. While deaf, the stop frame counts as zero taken,
    // and it is neither echoed nor reported.
    EXPECT_EQ(controller.Receive(stop.data(), stop.size(), 100, true), 0u);
    controller.Tick(1000);
    EXPECT_EQ(codes(), std::vector<uint16_t>{0x000C}) << "real-time frames only, no echo";
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(controller.Machine().Status(), 1) << "the step goes on";
    // About one second at 1000 N/s has passed, so a force above 500 N shows the step kept running
    // while deaf.
    EXPECT_GT(controller.Machine().Force(), 500);

    ASSERT_EQ(console.Feed("listen\n", 7), "");
    // After listen, the same stop frame at 1100 ms is counted, echoed, reported and stops the
    // machine. Nothing received during the deaf period was queued.
    EXPECT_EQ(controller.Receive(stop.data(), stop.size(), 1100, true), 1u);
    controller.Tick(1100);
    const std::vector<uint16_t> after = codes();
    EXPECT_NE(std::find(after.begin(), after.end(), uint16_t(0x0005)), after.end()) << "the stop echoed";
    EXPECT_EQ(reported, std::vector<uint16_t>{0x0005});
    EXPECT_EQ(controller.Machine().Status(), 0) << "stopped";

    // A word after deaf or listen is refused. The refused "deaf now" leaves the controller
    // listening, as the last check confirms.
    for (const char* line : {"deaf now\n", "listen 1\n"})
        EXPECT_NE(console.Feed(line, std::string(line).size()).find("takes nothing"), std::string::npos) << line;
    EXPECT_FALSE(controller.Deaf());
}

TEST(SimConsole, EveryWellFormedHostFrameIsReportedWithItsCode)
{
    std::vector<uint16_t> reported;
    TSimController controller(TSimOptions(), [](const Bytes&) {}, 0);
    controller.SetHostFrameReport([&reported](uint16_t code) { reported.push_back(code); });
    Bytes stream = Host(0x000D, {});                       // keep-alive: not echoed, still reported
    const Bytes garbage{0xFE, 0x03, 0x00, 0x00, 0x05, 0x00, 0x00, 0, 0}; // wrong XOR
    stream.insert(stream.end(), garbage.begin(), garbage.end());
    const Bytes stop = Host(0x0005, {});
    stream.insert(stream.end(), stop.begin(), stop.end());
    // The whole stream goes in one Receive without the datagram flag. The frame with the bad XOR
    // is skipped and the stop behind it is still found. Reports are made inside Receive, before
    // any Tick.
    controller.Receive(stream.data(), stream.size(), 0);
    EXPECT_EQ(reported, (std::vector<uint16_t>{0x000D, 0x0005}));
    // HostFrameLine writes the code as four upper-case hexadecimal digits, zero-padded, followed
    // by a newline.
    EXPECT_EQ(TSimConsole::HostFrameLine(0x000D), "HOST 000D\n");
    EXPECT_EQ(TSimConsole::HostFrameLine(0x0116), "HOST 0116\n");
}

TEST(SimConsole, TheProgramReportsOnStandardOutputAndTakesCommandsOnStandardInput)
{
    QProcess sim;
    // With port 0 the system chooses the port. The program's first line on standard output names
    // the address it bound.
    sim.start(QStringLiteral(VEK_SIM_PATH), {QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0"),
                                             QStringLiteral("--console"), QStringLiteral("--die-with-parent")});
    ASSERT_TRUE(sim.waitForStarted(5000));
    ASSERT_TRUE(sim.waitForReadyRead(5000));
    const QString where = QString::fromUtf8(sim.readLine()).trimmed();
    ASSERT_TRUE(where.startsWith(QLatin1String("UDP "))) << where.toStdString();

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is the text after the last colon of that "UDP" line.
    a.sin_port = htons(static_cast<uint16_t>(where.section(u':', -1).toInt()));
    // Connecting the datagram socket fixes its peer, so plain send and recv reach the simulator.
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    auto send = [fd](const Bytes& frame) { ::send(fd, frame.data(), frame.size(), 0); };

    // "lift" is no console command; its complaint is looked for on standard error only after the
    // process ends.
    sim.write("force 2000\n");
    sim.write("lift\n");
    ASSERT_TRUE(sim.waitForBytesWritten(5000));
    send(Host(0x000D, {}));
    send(Host(0x000B, {0})); // continuous upload on

    // The two frames reported; a real-time frame carrying the force set.
    QStringList lines;
    int32_t code = -1;
    QElapsedTimer waited;
    waited.start();
    // Both standard output and the socket are polled in 50 ms waits for up to 10 s. The loop ends
    // once two HOST lines and a real-time frame reading 20000 have arrived. MSG_DONTWAIT keeps
    // recv from blocking the loop.
    while ((lines.size() < 2 || code != 20000) && waited.elapsed() < 10000) {
        sim.waitForReadyRead(50);
        while (sim.canReadLine())
            lines << QString::fromUtf8(sim.readLine()).trimmed();
        uint8_t buffer[64];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 27 && buffer[4] == 0x0C)
            code = int32_t((uint32_t(buffer[13]) << 24) | (uint32_t(buffer[14]) << 16) | (uint32_t(buffer[15]) << 8)
                           | buffer[16]);
    }
    ::close(fd);
    EXPECT_EQ(lines, QStringList({"HOST 000D", "HOST 000B"}));
    EXPECT_EQ(code, 20000) << "2000 N at 10 counts/N";
    // The process is terminated and awaited so its standard error is complete before it is
    // searched.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_TRUE(sim.readAllStandardError().contains("\"lift\" is not a console command"));
}
