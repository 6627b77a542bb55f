// The simulated controller without a process: protocol handling on a
// synthetic clock, and the machine it drives.
#include "tools/vek-sim/SimController.h"
#include "tools/vek-sim/SimStateFile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// XOR of the first n bytes. It builds the check byte of host frames and verifies the last byte of
// the controller's frames.
uint8_t Xor(const Bytes& b, size_t n)
{
    uint8_t x = 0;
    for (size_t i = 0; i < n; ++i)
        x ^= b[i];
    return x;
}

// A host frame with the given trailer pair.
Bytes Host(uint16_t command, const Bytes& payload, uint8_t seq, uint8_t check)
{
    // Same layout as the console test's helper, but the trailer pair is chosen by the caller.
    // Example: Host(0x0005, {}, 1, 0xF8) is FE 03 00 00 05 00, then XOR F8, then 01 F8. There the
    // trailer's check equals the frame's own XOR.
    Bytes f{0xFE, 0x03, static_cast<uint8_t>(payload.size()), static_cast<uint8_t>(command >> 8),
            static_cast<uint8_t>(command & 0xFF), 0};
    f.insert(f.end(), payload.begin(), payload.end());
    f.push_back(Xor(f, f.size()));
    f.push_back(seq);
    f.push_back(check);
    return f;
}

int32_t Word(const Bytes& b, size_t at)
{
    // Reads a big-endian 32-bit word at the given offset; the cast to int32_t turns high-bit
    // values into negatives.
    return static_cast<int32_t>((uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3]);
}

// A controller on a synthetic clock in milliseconds, collecting every frame it sends. The callback
// captures this, so a copy of Sim would still push into the original's sent.
struct Sim
{
    std::vector<Bytes> sent;
    double now = 0;
    TSimController controller;
    explicit Sim(TSimOptions options = {})
        : controller(options, [this](const Bytes& f) { sent.push_back(f); }, 0)
    {
    }
    // Receive followed by a Tick at the same time, so replies to the frame go out before Send
    // returns, unless a fault option delays them.
    void Send(const Bytes& frame)
    {
        controller.Receive(frame.data(), frame.size(), now);
        controller.Tick(now);
    }
    // Runs the clock forward in 10 ms ticks.
    void Run(double ms)
    {
        // Each tick adds 10 ms until now reaches the end. A span that is not a multiple of 10
        // overshoots to the next multiple.
        for (double end = now + ms; now < end;) {
            now += 10;
            controller.Tick(now);
        }
    }
    Bytes LastRealtime() const
    {
        // Searches newest first for command code 0x0C. It returns an empty vector when no
        // real-time frame was sent, so callers check the size.
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if ((*it)[4] == 0x0C)
                return *it;
        return {};
    }
};

}  // namespace

TEST(SimController, EchoesCommandsAndTakesThePairFromTheTrailer)
{
    Sim sim;
    sim.Send(Host(0x0005, {}, 0x01, 0xF8));
    ASSERT_EQ(sim.sent.size(), 1u);
    // Echo FC 03 00 00 05 00 FA: FC ^ 03 ^ 05 = FA. The pair (1, F8) is taken from the trailer.
    EXPECT_EQ(sim.sent[0], (Bytes{0xFC, 0x03, 0x00, 0x00, 0x05, 0x00, 0xFA}));
    EXPECT_EQ(sim.controller.SeqEcho(), 1);
    EXPECT_EQ(sim.controller.CheckEcho(), 0xF8);

    // ClearCommands restarts the pair at (1, its X).
    sim.Send(Host(0x000A, {}, 0x02, 0x0F));
    // ClearCommands 0x000A carried the trailer (2, 0x0F), yet the pair is now (1, F7). F7 is that
    // frame's own XOR, FE ^ 03 ^ 0A, not its trailer's check.
    EXPECT_EQ(sim.controller.SeqEcho(), 1);
    EXPECT_EQ(sim.controller.CheckEcho(), 0xF7);

    // The same frame again is a retry: echoed, not executed twice.
    const int executed = sim.controller.CommandsExecuted();
    const Bytes step = Host(0x0000, {0, 0, 0, 3, 0xE8, 0, 0, 0x27, 0x10, 0, 5}, 2, 0x0F);
    sim.Send(step);
    sim.Send(step);
    EXPECT_EQ(sim.controller.CommandsExecuted(), executed + 1);
    EXPECT_EQ(sim.sent.size(), 4u);

    // A keep-alive is neither echoed nor a pair.
    sim.Send(Host(0x000D, {}, 3, 0x55));
    // The keep-alive with sequence 3 sends nothing and leaves SeqEcho at 2.
    EXPECT_EQ(sim.sent.size(), 4u);
    EXPECT_EQ(sim.controller.SeqEcho(), 2);
}

TEST(SimController, AnswersQueriesFromTheParameterStore)
{
    Sim sim;
    // The payload is channel 1 and op 0, a read. The reply is 13 bytes: a 6-byte header, 6 payload
    // bytes and the XOR, with the value at offset 8 after the channel and op bytes.
    sim.Send(Host(0x0102, {1, 0, 0, 0, 0, 0}, 1, 0x00));  // GetMaxValue, op 0
    ASSERT_EQ(sim.sent.size(), 1u);
    EXPECT_EQ(sim.sent[0].size(), 13u);
    EXPECT_EQ(Word(sim.sent[0], 8), 3000000) << "channel 1 is the 3000 kN channel";
    EXPECT_EQ(sim.controller.SeqEcho(), 0) << "queries leave the pair";

    // Op 3 writes 0x01F4 = 500 into channel 1's store only.
    sim.Send(Host(0x0102, {1, 3, 0, 0, 0x01, 0xF4}, 1, 0x33));  // SetMaxValue 500, op 3
    sim.Send(Host(0x0102, {1, 0, 0, 0, 0, 0}, 2, 0x00));
    EXPECT_EQ(Word(sim.sent.back(), 8), 500);
    sim.Send(Host(0x0102, {0, 0, 0, 0, 0, 0}, 2, 0x00));
    EXPECT_EQ(Word(sim.sent.back(), 8), 300000) << "channel 0 kept its own value";

    sim.Send(Host(0x0200, {0, 0}, 2, 0));
    // The expected reply's XOR is computed inline from its own other bytes.
    EXPECT_EQ(sim.sent.back(), (Bytes{0xFC, 0x03, 0x02, 0x02, 0x00, 0x00, 1, 0, static_cast<uint8_t>(0xFC ^ 0x03 ^ 0x02 ^ 0x02 ^ 1)}));
}

TEST(SimController, FindsFramesInASplitStreamWithNoise)
{
    Sim sim;
    // Three noise bytes, a copy of the stop with its XOR byte flipped, then the real stop. The
    // first 10-byte read ends inside the corrupt copy, so bytes must carry across reads and
    // parsing must resume past the bad check. Only the real stop is echoed.
    Bytes stream{0x00, 0xFE, 0x11};
    const Bytes stop = Host(0x0005, {}, 1, 0xF8);
    Bytes corrupt = stop;
    corrupt[6] ^= 1;
    stream.insert(stream.end(), corrupt.begin(), corrupt.end());
    stream.insert(stream.end(), stop.begin(), stop.end());
    sim.controller.Receive(stream.data(), 10, 0);
    sim.controller.Receive(stream.data() + 10, stream.size() - 10, 0);
    sim.controller.Tick(0);
    EXPECT_EQ(sim.sent.size(), 1u);
    EXPECT_EQ(sim.controller.SeqEcho(), 1);
}

// A header with the fixed bytes right and a large length, whose frame never
// comes: it must neither hold back nor swallow the real frames behind it.
TEST(SimController, AGarbageHeaderDoesNotSwallowTheFramesBehindIt)
{
    // A length of 0xFF would need 264 bytes (255 + 9). Keeping PendingBytes below 264 shows the
    // parser never waits for a whole maximal frame behind a false head.
    const Bytes garbage{0xFE, 0x03, 0xFF, 0x00, 0x05, 0x00, 0x12};
    const Bytes stop = Host(0x0005, {}, 1, 0xF8);
    const Bytes clear = Host(0x000A, {}, 2, 0x0F);

    Bytes together = garbage;
    together.insert(together.end(), stop.begin(), stop.end());
    struct Case
    {
        const char* name;
        std::vector<Bytes> pieces;  // as they arrive, one read each
    };
    // The last case splits a false head whose length is 0xC8 across reads. A clear frame follows
    // the stop there, so up to two commands may run, which the GE check allows.
    const std::vector<Case> cases{
        {"in one read", {together}},
        {"garbage first, the frame in a later read", {garbage, stop}},
        {"the frame split after the garbage", {garbage, Bytes(stop.begin(), stop.begin() + 4), Bytes(stop.begin() + 4, stop.end())}},
        {"the garbage header itself split", {Bytes{0xFE}, Bytes{0x03, 0xC8, 0x01, 0x02, 0x00}, stop, clear}},
    };
    for (const Case& c : cases) {
        Sim sim;
        for (const Bytes& piece : c.pieces)
            sim.Send(piece);
        EXPECT_GE(sim.controller.CommandsExecuted(), 1) << c.name;
        ASSERT_FALSE(sim.sent.empty()) << c.name;
        EXPECT_EQ(sim.sent[0], (Bytes{0xFC, 0x03, 0x00, 0x00, 0x05, 0x00, 0xFA})) << c.name;
        EXPECT_LT(sim.controller.PendingBytes(), 264u) << c.name;
    }
}

// Positions where a well-formed host frame starts, found by brute force.
size_t CountWellFormed(const Bytes& s)
{
    // Checks each offset for the header bytes, the zero byte, room for the whole frame with its
    // trailer (length + 9), and the XOR at i + length + 6. The trailer itself is not checked.
    // Every offset is scanned, so a frame inside another's bytes would be counted too.
    size_t count = 0;
    for (size_t i = 0; i + 6 <= s.size(); ++i) {
        const size_t length = s[i + 2];
        if (s[i] != 0xFE || s[i + 1] != 0x03 || s[i + 5] != 0 || i + length + 9 > s.size())
            continue;
        uint8_t x = 0;
        for (size_t k = i; k < i + length + 6; ++k)
            x ^= s[k];
        count += x == s[i + length + 6] ? 1 : 0;
    }
    return count;
}

// A stream of noise full of false heads (right fixed bytes, wrong checks,
// lengths that run past the real frames) with real frames scattered in it,
// taken in one large read. Every real frame is found and the bytes kept stay
// below one frame.
TEST(SimController, AFloodOfNoiseLosesNoFrameAndKeepsItsBufferBounded)
{
    Bytes stream;
    constexpr int kFrames = 100;
    // For each real frame there are 60 false heads of lengths 0 to 236 in steps of 4, each 9 + 4j
    // bytes, 7620 bytes together. Adding 6 garbage bytes and the 9-byte stop gives 7635; a hundred
    // rounds make 763500 bytes, above the 655360 asserted.
    for (int i = 0; i < kFrames; ++i) {
        for (int j = 0; j < 60; ++j) {
            const uint8_t length = static_cast<uint8_t>(j * 4);
            Bytes head{0xFE, 0x03, length, 0x00, 0x05, 0x00};
            head.resize(6u + length, 0x55);
            head.push_back(static_cast<uint8_t>(Xor(head, head.size()) ^ 0xFF));  // wrong check
            head.insert(head.end(), {0x55, 0x55});
            stream.insert(stream.end(), head.begin(), head.end());
        }
        const Bytes garbage{0xFE, 0x03, 0xFF, 0x00, 0x05, 0x00};  // a length running into the next frame
        stream.insert(stream.end(), garbage.begin(), garbage.end());
        const Bytes stop = Host(0x0005, {}, static_cast<uint8_t>(i + 1), 0xF8);
        stream.insert(stream.end(), stop.begin(), stop.end());
    }
    ASSERT_GT(stream.size(), 65536u * 10);
    // The brute-force count confirms exactly the hundred stops are valid frames, so any loss below
    // would be the parser's.
    ASSERT_EQ(CountWellFormed(stream), size_t{kFrames}) << "no frame hidden in the noise";

    Sim sim;
    // One Receive over the whole stream, without the datagram flag, returns the count of frames it
    // took.
    EXPECT_EQ(sim.controller.Receive(stream.data(), stream.size(), 0), size_t{kFrames});
    EXPECT_EQ(sim.controller.CommandsExecuted(), kFrames);
    EXPECT_LT(sim.controller.PendingBytes(), 264u);
}

// Over UDP a frame never spans datagrams: a datagram's incomplete rest is
// dropped, so it cannot combine with the bytes of the next datagram.
TEST(SimController, ADatagramsIncompleteRestIsDropped)
{
    Sim sim;
    const Bytes stop = Host(0x0005, {}, 1, 0xF8);
    const Bytes head(stop.begin(), stop.begin() + 5);
    const Bytes tail(stop.begin() + 5, stop.end());
    // With the datagram flag, a 5-byte head alone is dropped when the call ends (PendingBytes is
    // 0). The 4-byte tail in the next datagram is then no frame.
    EXPECT_EQ(sim.controller.Receive(head.data(), head.size(), 0, true), 0u);
    EXPECT_EQ(sim.controller.PendingBytes(), 0u);
    EXPECT_EQ(sim.controller.Receive(tail.data(), tail.size(), 0, true), 0u);
    EXPECT_EQ(sim.controller.CommandsExecuted(), 0);

    Bytes two = stop;
    const Bytes clear = Host(0x000A, {}, 2, 0x0F);
    two.insert(two.end(), clear.begin(), clear.end());
    // Two frames back to back in one datagram are both taken.
    EXPECT_EQ(sim.controller.Receive(two.data(), two.size(), 0, true), 2u) << "several frames in one datagram";
}

TEST(SimController, LoadsAtTheStepRateHoldsAndEndsTheHold)
{
    TSimOptions options;
    options.WatchdogMs = 0;
    Sim sim(options);
    sim.Send(Host(0x000B, {0}, 1, 0));                                   // upload on
    // Payload: channel 0, rate 0x03E8 = 1000, target 0x1388 = 5000, hold 2.
    sim.Send(Host(0x0000, {0, 0, 0, 3, 0xE8, 0, 0, 0x13, 0x88, 0, 2}, 2, 0));  // 1000 N/s to 5000 N, hold 2 s
    sim.Run(2500);
    // After 2500 ms at 1000 N/s the force is 2500 N. Byte 21 of the real-time frame is the status,
    // and the reading is 25000 counts.
    EXPECT_NEAR(sim.controller.Machine().Force(), 2500, 15);
    Bytes rt = sim.LastRealtime();
    ASSERT_EQ(rt.size(), 27u);
    EXPECT_EQ(rt[21], 1) << "loading";
    EXPECT_NEAR(Word(rt, 13), 25000, 200) << "10 counts per N";
    // Now at 5100 ms, the 5000 N target was reached at about 5000 ms, so the status is holding. By
    // 7200 ms the 2 s hold has ended, and the force stays at 5000.
    sim.Run(2600);
    EXPECT_EQ(sim.controller.Machine().Force(), 5000);
    EXPECT_EQ(sim.LastRealtime()[21], 2) << "holding";
    sim.Run(2100);
    EXPECT_EQ(sim.LastRealtime()[21], 0) << "hold over";
    EXPECT_EQ(sim.controller.Machine().Force(), 5000);
}

TEST(SimController, SpecimenBreaksAndTheForceFalls)
{
    TSimOptions options;
    options.Machine.FailureLoad = 3000;
    options.WatchdogMs = 0;
    Sim sim(options);
    // Rate and target are both 0x2710 = 10000. A failure load of 3000 is passed at about 300 ms.
    sim.Send(Host(0x0000, {0, 0, 0, 0x27, 0x10, 0, 0, 0x27, 0x10, 0xFF, 0xFF}, 1, 0));  // 10 kN/s to 10 kN
    sim.Run(300);
    EXPECT_TRUE(sim.controller.Machine().Broken());
    sim.Run(1000);
    EXPECT_LT(sim.controller.Machine().Force(), 300);

    // The next block of a group: stopped, then loaded again, on a new specimen.
    sim.Send(Host(0x0005, {}, 2, 0));
    // A stop and a new step start a fresh specimen. After 200 ms it carries 2000 N; the next 200
    // ms would take it past 3000, so it breaks again.
    sim.Send(Host(0x0000, {0, 0, 0, 0x27, 0x10, 0, 0, 0x27, 0x10, 0xFF, 0xFF}, 3, 0));
    EXPECT_FALSE(sim.controller.Machine().Broken());
    sim.Run(200);
    EXPECT_NEAR(sim.controller.Machine().Force(), 2000, 15) << "the new specimen carries load";
    sim.Run(200);
    EXPECT_TRUE(sim.controller.Machine().Broken());
}

TEST(SimController, ProtectionStopsTheMachineUntilCleared)
{
    Sim sim;
    // Channel 0, op 3 writes 0x07D0 = 2000 as the value read back by 0x0102. The 10000 N/s step
    // would be at 3000 N after 300 ms, past that limit.
    sim.Send(Host(0x0102, {0, 3, 0, 0, 0x07, 0xD0}, 1, 0));  // max force 2000 N
    sim.Send(Host(0x0000, {0, 0, 0, 0x27, 0x10, 0, 0, 0x27, 0x10, 0, 0}, 2, 0));
    sim.Run(300);
    EXPECT_EQ(sim.controller.Machine().ErrorCode(), 3);
    EXPECT_EQ(sim.controller.Machine().CurrentMotion(), TSimMachine::Motion::Idle);
    // 0x000E returns the error code to 0.
    sim.Send(Host(0x000E, {}, 3, 0));
    EXPECT_EQ(sim.controller.Machine().ErrorCode(), 0);
}

TEST(SimController, ALateTickStillStopsTheMachineAtTheForceLimit)
{
    TSimMachine machine{TSimMachineOptions()};
    machine.Limits()[0].Protect0 = 2000;
    // Arguments in payload order: channel 0, rate 5000 N/s, target 3000, hold 0xFFFF. The target
    // lies above the 2000 limit.
    machine.LoadStep(0, 5000, 3000, 0xFFFF);
    machine.Advance(0.1);  // 500 N
    machine.Advance(0.5);  // a tick 500 ms late: the limit is crossed within it
    EXPECT_EQ(machine.ErrorCode(), 3);
    EXPECT_EQ(machine.CurrentMotion(), TSimMachine::Motion::Idle);
    // One 0.5 s advance would otherwise reach the 3000 target. The bound allows the limit plus at
    // most one control cycle of travel at 5000 N/s.
    EXPECT_LE(machine.Force(), 2000 + 5000 * TSimMachine::kControlCycle);
}

TEST(SimController, WatchdogStopsTheMachineWhenTheHostFallsSilent)
{
    Sim sim;
    // Rate 100 N/s towards 10000, with ten keep-alives 400 ms apart. The default watchdog must lie
    // above 400 ms and below 3100 ms for both checks to hold.
    sim.Send(Host(0x0000, {0, 0, 0, 0, 100, 0, 0, 0x27, 0x10, 0xFF, 0xFF}, 1, 0));
    for (int i = 0; i < 10; ++i) {
        sim.Run(400);
        sim.Send(Host(0x000D, {}, 2, 0));
    }
    EXPECT_EQ(sim.controller.Machine().ErrorCode(), 0) << "keep-alives every 400 ms";
    sim.Run(3100);
    EXPECT_EQ(sim.controller.Machine().ErrorCode(), 6);
    EXPECT_EQ(sim.controller.Machine().Status(), 0);
}

TEST(SimController, FaultOptionsDropDelayAndCorrupt)
{
    TSimOptions drop;
    // The first echo is dropped, and the retry's echo is held for 100 ms, so it appears only after
    // Run(100).
    drop.DropEchoFirst = 1;
    drop.DelayMs = 100;
    Sim sim(drop);
    const Bytes stop = Host(0x0005, {}, 1, 0xF8);
    sim.Send(stop);
    sim.Send(stop);
    EXPECT_TRUE(sim.sent.empty()) << "first echo dropped, second delayed";
    sim.Run(100);
    EXPECT_EQ(sim.sent.size(), 1u);

    TSimOptions corrupt;
    corrupt.CorruptEvery = 1;
    Sim bad(corrupt);
    bad.Send(stop);
    ASSERT_EQ(bad.sent.size(), 1u);
    // With CorruptEvery 1 the frame is altered: the 7-byte echo's last byte no longer equals the
    // XOR of its first six.
    EXPECT_NE(bad.sent[0].back(), Xor(bad.sent[0], 6));
}

TEST(SimController, EachChannelHasItsOwnStoreAndCalibrationTable)
{
    Sim sim;
    // Param returns the stored bytes for a channel and command code, without channel or op bytes;
    // the lambda reads one word at an offset.
    auto word = [&](int ch, uint16_t cmd, size_t at = 0) { return Word(sim.controller.Param(ch, cmd), at); };
    EXPECT_EQ(word(0, 0x0102), 300000);
    EXPECT_EQ(word(1, 0x0102), 3000000);
    EXPECT_EQ(word(0, 0x0107), 1000);
    EXPECT_EQ(word(1, 0x0107), 10000);
    EXPECT_EQ(word(1, 0x010A, 4), 2000000);
    // Five points up to the maximum, codes from each cell's gain (10 and 1 counts/N).
    for (int i = 0; i < 5; ++i) {
        // Each point is 8 bytes. On channel 0 the first word is ten times the second, on channel 1
        // they are equal, matching 10 and 1 counts per newton. Channel 0's fifth point, 300000, is
        // its maximum.
        EXPECT_EQ(word(0, 0x0100, 8 * size_t(i)), 600000 * (i + 1));
        EXPECT_EQ(word(0, 0x0100, 8 * size_t(i) + 4), 60000 * (i + 1));
        EXPECT_EQ(word(1, 0x0100, 8 * size_t(i)), 600000 * (i + 1));
        EXPECT_EQ(word(1, 0x0100, 8 * size_t(i) + 4), 600000 * (i + 1));
    }
    // Offset 40 is the first word of a sixth point.
    EXPECT_EQ(word(0, 0x0100, 40), 0) << "slots after the table are zero";
    const Bytes pid = sim.controller.Param(0, 0x0101);
    ASSERT_EQ(pid.size(), 48u);
    EXPECT_EQ((pid[16] << 8) | pid[17], 150) << "group 1 starts with P 150";
}

TEST(SimController, OptionsSetOneChannelsStore)
{
    TSimOptions options;
    std::string error;
    // Set takes "CH:Name=value". For CALI the value is comma-separated points, each two numbers
    // joined by a colon.
    ASSERT_TRUE(options.Set("1:MaxValue=2500000", error)) << error;
    ASSERT_TRUE(options.Set("0:CALI=1000:100,-2000:200", error)) << error;
    ASSERT_TRUE(options.Set("0:PIDSection=7,8", error)) << error;
    // Refused in order: channel 2, a trailing letter, no value, two PID values, an unknown name,
    // three fields in one point, a range-like value, ProtectK 256, and 2^32, one past the unsigned
    // 32-bit range.
    for (const char* bad : {"2:MaxValue=1", "0:MaxValue=1x", "0:MaxValue", "0:PID=1,2", "0:Nothing=1",
                            "0:CALI=1:2:3", "0:MaxValue=1-2", "0:ProtectK=256", "1:MaxValue=4294967296"})
        EXPECT_FALSE(options.Set(bad, error)) << bad;
    Sim sim(options);
    EXPECT_EQ(Word(sim.controller.Param(1, 0x0102), 0), 2500000);
    EXPECT_EQ(Word(sim.controller.Param(0, 0x0102), 0), 300000);
    const Bytes cali = sim.controller.Param(0, 0x0100);
    // The CALI option replaces the whole table: the second point sits at offsets 8 and 12, and the
    // third slot is zero.
    EXPECT_EQ(Word(cali, 8), -2000);
    EXPECT_EQ(Word(cali, 12), 200);
    EXPECT_EQ(Word(cali, 16), 0);
    // PIDSection's second value is the word at offset 4 of 0x010A.
    EXPECT_EQ(Word(sim.controller.Param(0, 0x010A), 4), 8);
}

TEST(SimController, HoldPairKeepsReportingTheFreshPair)
{
    TSimOptions options;
    options.HoldPair = true;
    Sim sim(options);
    sim.Send(Host(0x000B, {0}, 1, 0x11));  // start the upload
    sim.Send(Host(0x0005, {}, 2, 0x22));
    sim.Run(100);
    const Bytes frame = sim.LastRealtime();
    ASSERT_FALSE(frame.empty());
    // Bytes 7 and 8 of the real-time frame stay 0 although both commands carried pairs, (1, 0x11)
    // and (2, 0x22).
    EXPECT_EQ(frame[7], 0);
    EXPECT_EQ(frame[8], 0);
    EXPECT_EQ(sim.controller.CommandsExecuted(), 2) << "the commands still run";
}

TEST(SimController, AStateFileKeepsWhatTheHostWroteForTheNextStart)
{
    QTemporaryDir dir;
    // The QTemporaryDir removes the file at the end of the test. A missing file loads as success
    // and keeps the fresh store.
    const std::string path = dir.filePath(QStringLiteral("vek-sim.state")).toStdString();
    TSimOptions fresh;
    std::string error;
    ASSERT_TRUE(LoadSimState(path, fresh, error)) << "no file yet: the fresh store; " << error;

    Sim first;
    // Channel 0, op 3, value 0x61A8 = 25000.
    first.Send(Host(0x0105, {0, 3, 0, 0, 0x61, 0xA8}, 1, 0));  // SetMaxValve 25000 on channel 0
    Bytes cali{1, 3};  // channel 1's table: two points, one with a negative code
    // Each word is written high byte first; shifting the uint32_t cast of -1200 writes its
    // two's-complement bytes. The resize pads the payload to 122 bytes, 2 plus 120.
    for (int64_t word : {-1200, 150000, 2400000, 300000})
        for (int shift = 24; shift >= 0; shift -= 8)
            cali.push_back(static_cast<uint8_t>(static_cast<uint32_t>(word) >> shift));
    cali.resize(122, 0);
    first.Send(Host(0x0100, cali, 2, 0));
    // StoreWrites counts the two store writes made by the host frames above.
    EXPECT_EQ(first.controller.StoreWrites(), 2);
    ASSERT_TRUE(SaveSimState(path, SimStoreText(first.controller), error)) << error;

    TSimOptions kept;
    ASSERT_TRUE(LoadSimState(path, kept, error)) << error;
    Sim second(kept);
    // A controller built from the loaded options must give byte-equal replies for all twelve
    // parameter codes on both channels.
    for (int ch = 0; ch < 2; ++ch)
        for (uint16_t code : {0x0100, 0x0101, 0x0102, 0x0105, 0x0107, 0x0108, 0x0109, 0x010A, 0x0110, 0x0111,
                              0x0112, 0x0114})
            EXPECT_EQ(second.controller.Param(ch, code), first.controller.Param(ch, code))
                << "channel " << ch << " parameter " << std::hex << code;
    EXPECT_EQ(Word(second.controller.Param(0, 0x0105), 0), 25000);
    EXPECT_EQ(Word(second.controller.Param(1, 0x0100), 0), -1200);
}

TEST(SimController, AStateFileThatDoesNotReadIsRefusedWithItsLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vek-sim.state"));
    // An ASSERT inside this void lambda returns from the lambda only, so the test itself carries
    // on after a failed open.
    const auto write = [&](const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    TSimOptions options;
    std::string error;
    write("# kept\n0:MaxValue=250000\r\n\n0:MaxValve=lots\n");
    EXPECT_FALSE(LoadSimState(path.toStdString(), options, error));
    EXPECT_NE(error.find("line 4: values must be whole numbers"), std::string::npos) << error;
    // 70 KiB of '#' is past the 64 KiB limit, so the file is refused on its size.
    write(QByteArray(70 * 1024, '#'));
    EXPECT_FALSE(LoadSimState(path.toStdString(), options, error));
    EXPECT_NE(error.find("larger than 64 KiB"), std::string::npos) << error;

    // The program does not start on it, and says why.
    write("1:Nothing=1\n");
    // Given the unknown parameter through --state, the program exits with 2 before printing the
    // listening line, and names the failing line on standard error.
    QProcess sim;
    sim.start(QStringLiteral(VEK_SIM_PATH), {QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0"),
                                             QStringLiteral("--state"), path});
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitCode(), 2);
    EXPECT_TRUE(sim.readAllStandardOutput().isEmpty()) << "no listening line";
    EXPECT_TRUE(sim.readAllStandardError().contains("line 1: unknown parameter")) << "the reason";
}
