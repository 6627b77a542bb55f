// Codec pieces of the controller protocol: field ranges, rounding, the PID
// table layout and the backwards scan for controller frames.
#include "tests/support/FakeLink.h"
#include "plugins/device/link/VekProtocol.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vek;

TEST(VekProtocol, FieldRangesAreWhatTheWireCarries)
{
    struct Case
    {
        qint64 value;
        int size;
        bool fits;
    };
    // One- and two-byte fields take only 0 to 255 and 0 to 65535, while a four-byte field takes
    // both the signed and the unsigned range, -2^31 to 2^32 - 1.
    const Case cases[] = {
        {0, 1, true},           {255, 1, true},          {256, 1, false},        {-1, 1, false},
        {65535, 2, true},       {65536, 2, false},       {-1, 2, false},         {4294967295LL, 4, true},
        {4294967296LL, 4, false}, {-2147483648LL, 4, true}, {-2147483649LL, 4, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitsField(c.value, c.size), c.fits) << c.value << " in " << c.size << " bytes";
}

TEST(VekProtocol, RoundsHalvesToEvenAndRefusesNonNumbers)
{
    struct Case
    {
        double value;
        qint64 code;
    };
    // Exact halves go to the even neighbour, so 0.5 gives 0, 2.5 gives 2 and -2.5 gives -2; -0.4
    // gives 0.
    const Case cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {299999.7, 300000}, {-0.4, 0}};
    for (const Case& c : cases) {
        // The code is preset to 99 so that a result of 0 shows it was written.
        qint64 code = 99;
        ASSERT_TRUE(RoundToCode(c.value, code)) << c.value;
        EXPECT_EQ(code, c.code) << c.value;
    }
    qint64 code = 0;
    EXPECT_FALSE(RoundToCode(std::nan(""), code));
    EXPECT_FALSE(RoundToCode(INFINITY, code));
    // NaN, infinity and a finite value far past the 64-bit range are all refused rather than
    // converted.
    EXPECT_FALSE(RoundToCode(1e300, code));
}

TEST(VekProtocol, PidTableLayoutFollowsTheKeyGroups)
{
    // The 24 indices form six runs of four key numbers, taken in turn from 2 to 13 and from 14 to
    // 25.
    const int expected[kPidNumbers] = {2, 3, 4, 5, 14, 15, 16, 17, 6, 7, 8, 9, 18, 19, 20, 21, 10, 11, 12, 13, 22, 23, 24, 25};
    for (int i = 0; i < kPidNumbers; ++i)
        EXPECT_EQ(PidKeyNumber(i), expected[i]) << i;
}

TEST(VekProtocol, ScanFindsTheNewestValidFrame)
{
    const Bytes older = ControllerFrame(0x0102, Hex("00 00 00 00 00 01"));
    const Bytes newer = ControllerFrame(0x0102, Hex("00 00 00 00 00 02"));
    Bytes bad = newer;
    bad.back() ^= 1;

    // The scan returns the start of the last valid frame with the given payload length and
    // command: here newer, after two noise bytes, older and one more byte.
    Bytes both = Hex("11 22") + older + Hex("33") + newer;
    EXPECT_EQ(FindControllerFrame(both.data(), static_cast<int>(both.size()), 6, 0x0102),
              static_cast<int>(2 + older.size() + 1));
    Bytes corrupted = older + bad;
    // With newer's last byte flipped, the scan falls back to older at offset 0.
    EXPECT_EQ(FindControllerFrame(corrupted.data(), static_cast<int>(corrupted.size()), 6, 0x0102), 0);
    // Another command or length never matches.
    EXPECT_EQ(FindControllerFrame(both.data(), static_cast<int>(both.size()), 6, 0x0105), -1);
    EXPECT_EQ(FindControllerFrame(both.data(), static_cast<int>(both.size()), 5, 0x0102), -1);
    // An incomplete frame at the end is not looked at.
    EXPECT_EQ(FindControllerFrame(newer.data(), static_cast<int>(newer.size()) - 1, 6, 0x0102), -1);
}

TEST(VekProtocol, DecodesEveryRealtimeField)
{
    const Bytes frame = ControllerFrame(0x000C, Hex("03 7F 81  FF FF FF FE  00 01 86 A0  80 00 00 00  02  00 00 05 DC"));
    ASSERT_EQ(frame.size(), 27u);
    // Fields are big-endian after the header: error code, sequence echo and check echo in one byte
    // each, Valve and both codes as signed 32-bit (80 00 00 00 is the minimum), status in one
    // byte, then time in four bytes (05 DC is 1500).
    const TRealtimeRecord r = DecodeRealtime(frame.data());
    EXPECT_EQ(r.ErrorCode, 3);
    EXPECT_EQ(r.SeqEcho, 0x7F);
    EXPECT_EQ(r.CheckEcho, 0x81);
    EXPECT_EQ(r.Valve, -2);
    EXPECT_EQ(r.Code0, 100000);
    EXPECT_EQ(r.Code1, std::numeric_limits<qint32>::min());
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Time, 1500);
    EXPECT_EQ(r.Spare, 0);
}

// The whole controller frames of one datagram, any command; everything else left out.
TEST(VekProtocol, CopyWholeFramesKeepsOnlyCompleteCheckedFrames)
{
    const Bytes echo = ControllerFrame(Cmd::Stop, {});
    const Bytes reply = ControllerFrame(Cmd::Version, {2, 7});
    Bytes bad = reply;
    bad.back() ^= 1;
    struct Case
    {
        const char* name;
        Bytes datagram;
        Bytes kept;
        int skipped;
    } cases[] = {
        {"one frame", echo, echo, 0},
        {"two frames", echo + reply, echo + reply, 0},
        {"noise around", Hex("00 FC") + echo + Hex("FC 03 00"), echo, 5},
        {"a wrong XOR", bad + echo, echo, int(bad.size())},
        {"a head only", Bytes(reply.begin(), reply.end() - 1), {}, int(reply.size()) - 1},
        {"empty", {}, {}, 0},
    };
    // The skipped count covers every byte left out. Noise around contributes 2 bytes before the
    // echo and 3 after it. A frame with a wrong XOR counts in full, as does a frame missing its
    // last byte.
    for (const Case& c : cases) {
        Bytes out(64, 0xEE);
        int skipped = -1;
        const int copied = CopyWholeFrames(c.datagram.data(), int(c.datagram.size()), out.data(), int(out.size()), &skipped);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + copied), c.kept) << c.name;
        EXPECT_EQ(skipped, c.skipped) << c.name;
    }
    // A frame that does not fit into the room left is not copied in part.
    Bytes small(echo.size() + 2);
    // The room holds one echo plus two bytes, so the second echo is left out entirely and only one
    // frame's length is returned.
    EXPECT_EQ(CopyWholeFrames((echo + echo).data(), int(2 * echo.size()), small.data(), int(small.size())),
              int(echo.size()));
}
