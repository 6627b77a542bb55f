// The command set: the payload of every command and query on the wire, the
// decoding of replies, and the refusal of values a field cannot carry.
#include "tests/support/FakeLink.h"
#include "plugins/device/link/VekAdapter.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vek;

namespace {

// Members are built in declaration order, so the clock exists before the fake link that holds it,
// and the link exists before the adapter that is given its address; reordering these fields would
// hand them unbuilt objects.
struct Rig
{
    TTestClock clock;
    TFakeCommunication link{clock};
    TVekAdapter adapter{&link, QStringLiteral("/p/"), &clock};
    Rig()
    {
        adapter.OpenConnection(QStringLiteral("UDP"), 0, QString());
        // From here on the fake echoes each write, so a query gets its own request back as a reply
        // of the right length.
        link.AutoEcho();
    }
};

// Header and payload given; X and the trailer of a fresh adapter (01, X) appended.
Bytes FreshFrame(const char* headerAndPayload)
{
    // For the Stop frame "FE 03 00 00 05 00" the running XOR goes FE, FD, FD, FD, F8, F8, so the
    // expected frame ends F8 01 F8.
    Bytes frame = Hex(headerAndPayload);
    quint8 x = 0;
    for (quint8 b : frame)
        x ^= b;
    return frame + Bytes{x, 0x01, x};
}

// Points fill the table from index 0 in the order given, and the rest keep the zeros of value
// initialisation; passing more points than the table holds would run past its end.
TCaliTable Cali(std::initializer_list<std::pair<qint64, qint64>> points)  // (value, code)
{
    TCaliTable table{};
    size_t i = 0;
    for (const auto& [value, code] : points)
        table[i++] = {value, code};
    return table;
}

}  // namespace

TEST(VekCommands, PayloadsOnTheWire)
{
    struct Case
    {
        const char* name;
        std::function<bool(TVekAdapter&)> send;
        const char* frame;  // header and payload
    };
    // Each frame is FE 03, a payload length byte, the two-byte command, 00, then the payload with
    // numbers big-endian and negatives in two's complement (-2 is FF FF FF FE). LoadStep's 11
    // bytes are channel 1, then 500 and 100000 in four bytes each, then 65535 in two; the step's
    // first field, 9, is not in the payload.
    const Case cases[] = {
        {"LoadStep", [](TVekAdapter& a) { return a.LoadStep(1, {9, 500, 100000, 65535}); },
         "FE 03 0B 00 00 00  01 00 00 01 F4 00 01 86 A0 FF FF"},
        {"ZeroChannel", [](TVekAdapter& a) { return a.ZeroChannel(0, -2); }, "FE 03 05 00 02 00  00 FF FF FF FE"},
        {"Stop", [](TVekAdapter& a) { return a.Stop(); }, "FE 03 00 00 05 00"},
        {"Reset", [](TVekAdapter& a) { return a.Reset(); }, "FE 03 00 00 06 00"},
        {"ClearCommands", [](TVekAdapter& a) { return a.ClearCommands(); }, "FE 03 00 00 0A 00"},
        {"ContinuousUpload stop", [](TVekAdapter& a) { return a.ContinuousUpload(true); }, "FE 03 01 00 0B 00  01"},
        {"ContinuousUpload start", [](TVekAdapter& a) { return a.ContinuousUpload(false); }, "FE 03 01 00 0B 00  00"},
        {"ClearErrorBits", [](TVekAdapter& a) { return a.ClearErrorBits(); }, "FE 03 00 00 0E 00"},
        {"ProtectPrepare", [](TVekAdapter& a) { return a.ProtectPrepare(1); }, "FE 03 01 01 13 00  01"},
        {"ProtectValue0", [](TVekAdapter& a) { return a.ProtectValue0(0, 1, 1000); }, "FE 03 06 01 0C 00  00 01 00 00 03 E8"},
        {"ProtectValue1", [](TVekAdapter& a) { return a.ProtectValue1(1, 1, 0); }, "FE 03 06 01 0D 00  01 01 00 00 00 00"},
        {"ProtectValue2", [](TVekAdapter& a) { return a.ProtectValue2(0, 1, 7); }, "FE 03 06 01 0E 00  00 01 00 00 00 07"},
        {"Position", [](TVekAdapter& a) { return a.Position(0); }, "FE 03 01 01 15 00  00"},
        {"Up", [](TVekAdapter& a) { return a.Up(1); }, "FE 03 01 01 16 00  01"},
        {"SetMaxValue", [](TVekAdapter& a) { return a.SetMaxValue(1, 3, 300000); }, "FE 03 06 01 02 00  01 03 00 04 93 E0"},
        {"SetMaxValve", [](TVekAdapter& a) { return a.SetMaxValve(0, 3, 30000); }, "FE 03 06 01 05 00  00 03 00 00 75 30"},
        {"SetEntryValue", [](TVekAdapter& a) { return a.SetEntryValue(0, 3, -1); }, "FE 03 06 01 07 00  00 03 FF FF FF FF"},
        {"SetOpenValve", [](TVekAdapter& a) { return a.SetOpenValve(0, 3, 1); }, "FE 03 06 01 08 00  00 03 00 00 00 01"},
        {"SetBackValve", [](TVekAdapter& a) { return a.SetBackValve(0, 3, 2); }, "FE 03 06 01 09 00  00 03 00 00 00 02"},
        {"SetPIDSection", [](TVekAdapter& a) { return a.SetPIDSection(0, 3, 1, 4294967295LL); },
         "FE 03 0A 01 0A 00  00 03 00 00 00 01 FF FF FF FF"},
        {"SetProtectK", [](TVekAdapter& a) { return a.SetProtectK(0, 3, 255); }, "FE 03 03 01 10 00  00 03 FF"},
        {"SetStepMaxValve", [](TVekAdapter& a) { return a.SetStepMaxValve(1, 3, 5000); }, "FE 03 06 01 11 00  01 03 00 00 13 88"},
        {"SetStepMinValve", [](TVekAdapter& a) { return a.SetStepMinValve(1, 3, 10); }, "FE 03 06 01 12 00  01 03 00 00 00 0A"},
        {"SetPosiValve", [](TVekAdapter& a) { return a.SetPosiValve(1, 3, 500); }, "FE 03 06 01 14 00  01 03 00 00 01 F4"},
    };
    // A new Rig per case keeps every adapter fresh, so each expected frame ends in the same 01
    // trailer.
    for (const Case& c : cases) {
        Rig rig;
        ASSERT_TRUE(c.send(rig.adapter)) << c.name;
        ASSERT_EQ(rig.link.Writes.size(), 1u) << c.name;
        EXPECT_EQ(ToHex(rig.link.Writes[0]), ToHex(FreshFrame(c.frame))) << c.name;
    }
}

TEST(VekCommands, CalibrationTableIsCodeThenValuePerPoint)
{
    Rig rig;
    ASSERT_TRUE(rig.adapter.SetCALI(1, 3, Cali({{100, 1000}, {-200, -2000}})));
    const Bytes& frame = rig.link.Writes[0];
    // 0x7A = 122 is the channel and op bytes plus 15 points of 8 bytes, inside a 6-byte header and
    // a 3-byte trailer.
    ASSERT_EQ(frame.size(), 6u + 122 + 3);
    // Each point goes code first: 1000 (03 E8) before 100 (64), then -2000 as FF FF F8 30 before
    // -200 as FF FF FF 38.
    EXPECT_EQ(ToHex(Bytes(frame.begin(), frame.begin() + 24)),
              "FE 03 7A 01 00 00 01 03 00 00 03 E8 00 00 00 64 FF FF F8 30 FF FF FF 38");
    // Bytes 24 to 128 are the 13 remaining points, 104 bytes.
    EXPECT_EQ(Bytes(frame.begin() + 24, frame.begin() + 128), Bytes(104, 0)) << "unused points are zeros";
}

TEST(VekCommands, PidTableIsTwentyFourWords)
{
    Rig rig;
    TPidTable table{};
    for (int i = 0; i < kPidNumbers; ++i)
        table[static_cast<size_t>(i)] = 0x0100 + i;
    ASSERT_TRUE(rig.adapter.SetPID(0, 3, table));
    const Bytes& frame = rig.link.Writes[0];
    // 0x32 = 50 is the channel and op bytes, then 24 two-byte words in table order.
    ASSERT_EQ(frame.size(), 6u + 50 + 3);
    EXPECT_EQ(ToHex(Bytes(frame.begin(), frame.begin() + 12)), "FE 03 32 01 01 00 00 03 01 00 01 01");
    // The last word starts at 6 + 2 + 23 × 2 = 54 and carries 0x0100 + 23 = 0x0117.
    EXPECT_EQ(ToHex(Bytes(frame.begin() + 54, frame.begin() + 56)), "01 17");
}

TEST(VekCommands, QueryRequestsCarryTheReplyLengthAndTheChannel)
{
    struct Case
    {
        const char* name;
        std::function<bool(TVekAdapter&)> read;
        const char* frame;
    };
    qint64 a = 0;
    qint64 b = 0;
    TCaliTable cali{};
    TPidTable pid{};
    // A request's payload is as long as its reply: the channel byte, then zeros, so GetMaxValve
    // asks for 2 + 4 bytes and GetPIDSection for 2 + 8. Each getter uses its setter's command
    // number (0x0105, 0x0110, 0x010A), and GetVersion sends no channel.
    const Case cases[] = {
        {"GetMaxValve", [&](TVekAdapter& x) { return x.GetMaxValve(1, a); }, "FE 03 06 01 05 00  01 00 00 00 00 00"},
        {"GetProtectK", [&](TVekAdapter& x) { return x.GetProtectK(0, a); }, "FE 03 03 01 10 00  00 00 00"},
        {"GetPIDSection", [&](TVekAdapter& x) { return x.GetPIDSection(1, a, b); },
         "FE 03 0A 01 0A 00  01 00 00 00 00 00 00 00 00 00"},
        {"GetVersion", [&](TVekAdapter& x) { return !x.GetVersion().isEmpty(); }, "FE 03 02 02 00 00  00 00"},
        {"GetCALI", [&](TVekAdapter& x) { return x.GetCALI(1, cali); }, nullptr},
        {"GetPID", [&](TVekAdapter& x) { return x.GetPID(1, pid); }, nullptr},
    };
    for (const Case& c : cases) {
        Rig rig;  // the fake echoes the request, which is a reply of the right length
        ASSERT_TRUE(c.read(rig.adapter)) << c.name;
        ASSERT_EQ(rig.link.Writes.size(), 1u) << c.name;
        if (c.frame)
            EXPECT_EQ(ToHex(rig.link.Writes[0]), ToHex(FreshFrame(c.frame))) << c.name;
        else
            EXPECT_EQ(rig.link.Writes[0][6], 1) << c.name;
    }
}

namespace {

// The adapter of a rig whose controller answers every query with this data (after the two unexamined bytes).
void AnswerWith(Rig& rig, const Bytes& data)
{
    // The handler holds the rig by reference and the data by copy, so the rig must outlive every
    // later write. Each reply echoes the written command and is delivered at the clock's current
    // time plus 10.
    rig.link.OnWrite = [&rig, data](const Bytes& frame) {
        const quint16 command = static_cast<quint16>((frame[3] << 8) | frame[4]);
        Bytes payload = Hex("AA BB") + data;
        // The version reply carries only its data, without the two leading bytes that every other
        // reply gets.
        if (command == Cmd::Version)
            payload = data;
        rig.link.Deliver(ControllerFrame(command, payload), rig.clock.Now() + 10);
    };
}

Bytes CaliReply(std::initializer_list<std::pair<qint32, qint32>> points)  // (value, code)
{
    Bytes data;
    for (const auto& [value, code] : points) {
        // Code comes before value, each written most significant byte first from the unsigned bit
        // pattern: -1000 becomes FF FF FC 18.
        for (qint32 v : {code, value})
            for (int shift = 24; shift >= 0; shift -= 8)
                data.push_back(static_cast<quint8>(static_cast<quint32>(v) >> shift));
    }
    // The data is padded with zeros to the 15 points (120 bytes) that a CALI reply carries.
    data.resize(120, 0);
    return data;
}

}  // namespace

TEST(VekCommands, CalibrationReadStopsAtTheFirstFallingValue)
{
    Rig rig;
    // 150 after 200 is the first falling value, so it and every point after it, 300 included, are
    // dropped.
    AnswerWith(rig, CaliReply({{0, 5}, {100, 1000}, {200, 2000}, {150, 1500}, {300, 3000}}));
    // The table is pre-filled with 9s to show that entries past the kept points come back as
    // zeros.
    TCaliTable table = Cali({{9, 9}, {9, 9}, {9, 9}, {9, 9}, {9, 9}, {9, 9}});
    ASSERT_TRUE(rig.adapter.GetCALI(0, table));
    EXPECT_EQ(table, Cali({{0, 5}, {100, 1000}, {200, 2000}}));

    Rig negative;
    AnswerWith(negative, CaliReply({{-100, -1000}, {-50, -500}}));
    // The whole table, still holding the first result, is replaced. The zero padding after -50 is
    // not taken as a third point, though its value 0 is higher.
    ASSERT_TRUE(negative.adapter.GetCALI(0, table));
    EXPECT_EQ(table, Cali({{-100, -1000}, {-50, -500}})) << "signed comparison";
}

TEST(VekCommands, RepliesAreDecodedFromOffsetTwo)
{
    Rig rig;
    // Read as a signed 32-bit number, FF FF FF 9C after the two unexamined bytes is -100.
    AnswerWith(rig, Hex("FF FF FF 9C"));
    qint64 value = 0;
    ASSERT_TRUE(rig.adapter.GetStepMinValve(0, value));
    EXPECT_EQ(value, -100) << "32-bit numbers read as signed";

    Rig k;
    AnswerWith(k, Hex("C8"));
    ASSERT_TRUE(k.adapter.GetProtectK(0, value));
    EXPECT_EQ(value, 200);

    Rig section;
    // Two four-byte numbers in order: 00 00 01 00 is 256 and 00 00 00 02 is 2.
    AnswerWith(section, Hex("00 00 01 00 00 00 00 02"));
    qint64 s0 = 0;
    qint64 s1 = 0;
    ASSERT_TRUE(section.adapter.GetPIDSection(0, s0, s1));
    EXPECT_EQ(s0, 256);
    EXPECT_EQ(s1, 2);

    Rig pid;
    Bytes words;
    for (int i = 0; i < kPidNumbers; ++i)
        words.insert(words.end(), {static_cast<quint8>(i == 23 ? 0xFF : 0), static_cast<quint8>(i)});
    AnswerWith(pid, words);
    TPidTable table{};
    ASSERT_TRUE(pid.adapter.GetPID(1, table));
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[5], 5);
    EXPECT_EQ(table[23], 0xFF17) << "unsigned 16-bit";

    Rig version;
    AnswerWith(version, Hex("02 07"));
    EXPECT_EQ(version.adapter.GetVersion(), QStringLiteral("2.7"));
}

TEST(VekCommands, ValuesTheWireCannotCarryAreRefusedUnsent)
{
    struct Case
    {
        const char* name;
        std::function<bool(TVekAdapter&)> send;
        const char* mention;  // what the message names
    };
    TCaliTable bigCode{};
    bigCode[3].Code = 4294967296LL;
    TPidTable bigPid{};
    // 65536 is one past 16 bits; the message calls it PID14, the key number PidKeyNumber gives
    // index 4.
    bigPid[4] = 65536;
    qint64 value = 0;
    const Case cases[] = {
        {"SetProtectK 300", [](TVekAdapter& a) { return a.SetProtectK(0, 3, 300); }, "300"},
        {"SetProtectK -1", [](TVekAdapter& a) { return a.SetProtectK(0, 3, -1); }, "SetProtectK"},
        {"hold 70000", [](TVekAdapter& a) { return a.LoadStep(0, {0, 100, 1000, 70000}); }, "hold"},
        {"hold -1", [](TVekAdapter& a) { return a.LoadStep(0, {0, 100, 1000, -1}); }, "hold"},
        {"speed 2^32", [](TVekAdapter& a) { return a.LoadStep(0, {0, 4294967296LL, 1000, 0}); }, "speed"},
        {"channel 256", [](TVekAdapter& a) { return a.Up(256); }, "ch"},
        {"channel -1", [](TVekAdapter& a) { return a.ZeroChannel(-1, 0); }, "ch"},
        {"op 256", [](TVekAdapter& a) { return a.SetMaxValue(0, 256, 1); }, "op"},
        {"value below -2^31", [](TVekAdapter& a) { return a.SetMaxValue(0, 3, -2147483649LL); }, "SetMaxValue"},
        {"CALI code", [&](TVekAdapter& a) { return a.SetCALI(0, 3, bigCode); }, "code"},
        {"PID word", [&](TVekAdapter& a) { return a.SetPID(0, 3, bigPid); }, "PID14"},
        {"read channel 300", [&](TVekAdapter& a) { return a.GetMaxValue(300, value); }, "GetMaxValue"},
    };
    for (const Case& c : cases) {
        Rig rig;
        // A refused value must fail before any byte is written and before the sequence count
        // moves, with LastError naming the field, channel, op or command.
        EXPECT_FALSE(c.send(rig.adapter)) << c.name;
        EXPECT_TRUE(rig.link.Writes.empty()) << c.name;
        EXPECT_TRUE(rig.adapter.LastError().contains(QLatin1String(c.mention))) << c.name << ": "
                                                                                  << rig.adapter.LastError().toStdString();
        EXPECT_EQ(rig.adapter.SendSeq(), 0) << c.name;
    }
}
