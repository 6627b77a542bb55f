// The controller link: framing and trailer, echo wait and retry, the
// sequence/check pair, keep-alive, real-time frames, queries and opening
// the link, on a test clock and a scripted transport.
#include "tests/support/FakeLink.h"
#include "plugins/device/link/VekAdapter.h"
#include "tests/support/Raised.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

using namespace Vek;

namespace {

Bytes Realtime(quint8 error, quint8 seq, quint8 check, qint32 code0, quint8 status = 0)
{
    Bytes data{error, seq, check, 0, 0, 0, 10};
    for (int shift = 24; shift >= 0; shift -= 8)
        data.push_back(static_cast<quint8>(static_cast<quint32>(code0) >> shift));
    data.insert(data.end(), {0, 0, 0, 0, status, 0, 0, 0, 1});
    return ControllerFrame(Cmd::RealtimeData, data);
}

// The adapter's timing with edit applied.
void Retime(TVekAdapter& adapter, const std::function<void(TVekTiming&)>& edit)
{
    TVekTiming timing = adapter.Timing();
    edit(timing);
    adapter.SetTiming(timing);
}

class VekAdapterTest : public ::testing::Test
{
protected:
    TTestClock clock;
    TFakeCommunication link{clock};
    TVekAdapter adapter{&link, QStringLiteral("/opt/lab/"), &clock};

    void SetUp() override { ASSERT_TRUE(adapter.OpenConnection(QStringLiteral("UDP"), 0, QStringLiteral("x"))); }
};

// The same over a serial line: a byte stream, whose reads end anywhere.
class VekAdapterStreamTest : public VekAdapterTest
{
protected:
    void SetUp() override { ASSERT_TRUE(adapter.OpenConnection(QStringLiteral("COM"), 1, QStringLiteral("x"))); }
};

// A real-time frame with these readings and time count (and error code).
Bytes RealtimeAt(qint32 code0, qint32 code1, qint32 time, quint8 error = 0)
{
    Bytes data{error, 0, 0, 0, 0, 0, 0};
    for (qint32 value : {code0, code1}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back(static_cast<quint8>(static_cast<quint32>(value) >> shift));
    }
    data.push_back(1);
    for (int shift = 24; shift >= 0; shift -= 8)
        data.push_back(static_cast<quint8>(static_cast<quint32>(time) >> shift));
    return ControllerFrame(Cmd::RealtimeData, data);
}

}  // namespace

TEST_F(VekAdapterTest, StopOnAFreshAdapter)
{
    link.AutoEcho();
    ASSERT_TRUE(adapter.Stop());
    ASSERT_EQ(link.Writes.size(), 1u);
    EXPECT_EQ(ToHex(link.Writes[0]), "FE 03 00 00 05 00 F8 01 F8");
    EXPECT_EQ(adapter.SendSeq(), 1);
    EXPECT_EQ(adapter.SendCheck(), 0xF8);
    EXPECT_EQ(adapter.GetFrameText(), QStringLiteral("FE 03 00 00 05 00 F8 "));
}

TEST_F(VekAdapterTest, SequenceWrapsFrom255To1)
{
    link.AutoEcho();
    for (int i = 0; i < 255; ++i)
        ASSERT_TRUE(adapter.Stop());
    ASSERT_EQ(adapter.SendSeq(), 255);
    ASSERT_EQ(adapter.SendCheck(), 0xF8);  // an odd number of X = F8
    ASSERT_TRUE(adapter.Stop());
    EXPECT_EQ(ToHex(link.Writes.back()), "FE 03 00 00 05 00 F8 01 00");  // the trailer announces 1, not 0
    EXPECT_EQ(adapter.SendSeq(), 1);
    EXPECT_EQ(adapter.SendCheck(), 0);
}

TEST_F(VekAdapterTest, ClearCommandsRestartsThePair)
{
    link.AutoEcho();
    ASSERT_TRUE(adapter.Stop());
    ASSERT_TRUE(adapter.Reset());
    ASSERT_TRUE(adapter.ClearCommands());
    EXPECT_EQ(ToHex(link.Writes.back()), "FE 03 00 00 0A 00 F7 03 F4");  // trailer as usual: seq 3, F8^FB^F7
    EXPECT_EQ(adapter.SendSeq(), 1);
    EXPECT_EQ(adapter.SendCheck(), 0xF7);  // X of the ClearCommands frame
    ASSERT_TRUE(adapter.Stop());
    EXPECT_EQ(ToHex(link.Writes.back()), "FE 03 00 00 05 00 F8 02 0F");
}

TEST_F(VekAdapterTest, KeepAliveCarriesTheTrailerButNeverAdvancesNorRetries)
{
    adapter.SendKeepAliveIfDue();
    EXPECT_TRUE(link.Writes.empty()) << "not due right after the reset";
    clock.Advance(499);
    adapter.SendKeepAliveIfDue();
    EXPECT_TRUE(link.Writes.empty());
    clock.Advance(1);
    const quint32 before = clock.Now();
    adapter.SendKeepAliveIfDue();
    ASSERT_EQ(link.Writes.size(), 1u) << "written once, no echo, no retry";
    EXPECT_EQ(ToHex(link.Writes[0]), "FE 03 00 00 0D 00 F0 01 F0");
    EXPECT_EQ(adapter.GetFrameText(), QStringLiteral("FE 03 00 00 0D 00 F0 "));
    EXPECT_EQ(clock.Now(), before) << "no echo wait";
    EXPECT_EQ(adapter.SendSeq(), 0);
    EXPECT_EQ(adapter.SendCheck(), 0);
    adapter.SendKeepAliveIfDue();
    EXPECT_EQ(link.Writes.size(), 1u) << "the write restarted the interval";

    // Any frame written restarts it, a query too.
    clock.Advance(400);
    link.AutoEcho();
    ASSERT_TRUE(adapter.Stop());
    clock.Advance(499);
    adapter.SendKeepAliveIfDue();
    EXPECT_EQ(link.Writes.size(), 2u);
}

TEST_F(VekAdapterTest, LostFirstEchoIsRetriedWithTheSameTrailerAndALateEchoCounts)
{
    const quint32 start = clock.Now();
    link.OnWrite = [&](const Bytes& frame) {
        if (link.Writes.size() == 1) {
            // Half of an echo arrives during the first wait and is dropped before the retry ...
            const Bytes echo = EchoOf(frame);
            link.Deliver(Bytes(echo.begin(), echo.begin() + 4), start + 100);
            // ... and the echo of the first write comes only after the second write.
            link.Deliver(Bytes(echo.begin() + 4, echo.end()), start + 700);
            link.Deliver(echo, start + 800);
        }
    };
    ASSERT_TRUE(adapter.Stop());
    ASSERT_EQ(link.Writes.size(), 2u);
    EXPECT_EQ(link.Writes[0], link.Writes[1]);
    EXPECT_EQ(ToHex(link.Writes[1]), "FE 03 00 00 05 00 F8 01 F8");
    EXPECT_GT(link.WriteTimes[1] - start, 500u) << "the retry follows the 500 ms echo wait";
    EXPECT_GE(clock.Now() - start, 800u) << "the two halves around the retry did not make an echo";
    EXPECT_EQ(adapter.SendSeq(), 1) << "advanced once";
}

TEST_F(VekAdapterTest, NoEchoGivesFalseAfterTwoWaits)
{
    const quint32 start = clock.Now();
    EXPECT_FALSE(adapter.Stop());
    EXPECT_EQ(link.Writes.size(), 2u);
    EXPECT_GT(clock.Now() - start, 1000u);
    EXPECT_LE(clock.Now() - start, 1030u);
    EXPECT_EQ(adapter.SendSeq(), 0);
    EXPECT_TRUE(adapter.LastError().contains(QStringLiteral("Stop")));
}

TEST_F(VekAdapterTest, EchoWaitIsKeptBetweenMinimumAndMaximum)
{
    struct Case
    {
        quint32 ds10, ds11, ds12;
        int payload;  // LEN of the command
        quint32 wait; // expected echo wait, ms
    };
    const Case cases[] = {
        {500, 3000, 20, 0, 500},     // 7 bytes x 20 = 140 -> 500
        {500, 3000, 20, 122, 2580},  // 129 bytes x 20
        {500, 3000, 100, 122, 3000}, // capped
        {800, 600, 20, 0, 600},      // the maximum wins
    };
    for (const Case& c : cases) {
        Retime(adapter, [&](TVekTiming& t) {
            t.DS10 = c.ds10;
            t.DS11 = c.ds11;
            t.DS12 = c.ds12;
        });
        link.Writes.clear();
        link.WriteTimes.clear();
        const bool ok = c.payload == 0 ? adapter.Reset() : adapter.SetCALI(0, 3, TCaliTable{});
        EXPECT_FALSE(ok);
        ASSERT_EQ(link.WriteTimes.size(), 2u);
        // The retry is written in the first poll after the wait has run out.
        EXPECT_EQ(link.WriteTimes[1] - link.WriteTimes[0], (c.wait / 10 + 1) * 10) << c.wait;
    }
}

TEST_F(VekAdapterTest, EchoMustMatchLengthAndCommand)
{
    link.OnWrite = [&](const Bytes&) {
        if (link.Writes.size() == 1)
            link.Deliver(ControllerFrame(Cmd::Reset, {}), clock.Now() + 10);  // another command
        else
            link.Deliver(ControllerFrame(Cmd::Stop, {}), clock.Now() + 10);
    };
    ASSERT_TRUE(adapter.Stop());
    EXPECT_EQ(link.Writes.size(), 2u);
}

TEST_F(VekAdapterTest, WriteFailureIsRetriedOnceAndReported)
{
    link.WriteResult = false;
    EXPECT_FALSE(adapter.Stop());
    EXPECT_EQ(link.Writes.size(), 2u);
}

TEST_F(VekAdapterTest, NoExceptionLeavesTheAdapter)
{
    link.ThrowOnWrite = true;
    EXPECT_FALSE(adapter.Stop());
    EXPECT_FALSE(adapter.SetMaxValue(0, 3, 1));
    qint64 value = 0;
    EXPECT_FALSE(adapter.GetMaxValue(0, value));
    EXPECT_EQ(adapter.GetVersion(), QString());
    adapter.SendKeepAliveIfDue();
    link.ThrowOnWrite = false;
    link.ThrowOnRead = true;
    EXPECT_FALSE(adapter.ReadRealtime());
    EXPECT_FALSE(adapter.Stop());
    link.ThrowOnRead = false;
    adapter.OnFrameSent = [](TVekAdapter&) { throw std::runtime_error("monitor failed"); };
    EXPECT_FALSE(adapter.Stop());
    adapter.OnFrameSent = nullptr;
    link.ThrowOnCreate = true;
    EXPECT_FALSE(adapter.OpenConnection(QStringLiteral("COM"), 1, QStringLiteral("9600,N,8,1")));
    EXPECT_FALSE(adapter.LastError().isEmpty());
}

// A transport that failed is named as the cause, never taken for a silent controller.
TEST(VekAdapterFailure, TheTransportsReasonIsNamedNotTakenForSilence)
{
    struct Case
    {
        const char* name;
        std::function<void(TFakeCommunication&)> arrange;
        std::function<bool(TVekAdapter&)> send;
        const char* operation;  // what the message names first
        const char* cause;      // and why
    };
    const auto stop = [](TVekAdapter& a) { return a.Stop(); };
    const auto query = [](TVekAdapter& a) {
        qint64 value = 0;
        return a.GetMaxValue(0, value);
    };
    const auto version = [](TVekAdapter& a) { return !a.GetVersion().isEmpty(); };
    const auto cali = [](TVekAdapter& a) { return a.SetCALI(0, 3, TCaliTable{}); };
    const Case cases[] = {
        {"command, write refused", [](auto& l) { l.WriteResult = false; }, stop, "Stop", "发送失败"},
        {"command, write raises", [](auto& l) { l.ThrowOnWrite = true; }, stop, "Stop", "write failed"},
        {"command, read raises", [](auto& l) { l.ThrowOnRead = true; }, stop, "Stop", "read failed"},
        {"table, write raises", [](auto& l) { l.ThrowOnWrite = true; }, cali, "SetCALI", "write failed"},
        {"query, write refused", [](auto& l) { l.WriteResult = false; }, query, "GetMaxValue", "发送失败"},
        {"query, write raises", [](auto& l) { l.ThrowOnWrite = true; }, query, "GetMaxValue", "write failed"},
        {"query, read raises", [](auto& l) { l.ThrowOnRead = true; }, query, "GetMaxValue", "read failed"},
        {"version, read raises", [](auto& l) { l.ThrowOnRead = true; }, version, "GetVersion", "read failed"},
        {"link never opened", [](auto& l) { l.TryResult = false; l.WriteResult = false; }, stop, "Stop", "连接未打开"},
        {"silent controller", [](auto&) {}, stop, "Stop", "控制器无应答"},
        {"silent controller, query", [](auto&) {}, query, "GetMaxValue", "控制器无应答"},
    };
    for (const Case& c : cases) {
        TTestClock clock;
        TFakeCommunication link(clock);
        TVekAdapter adapter(&link, QStringLiteral("/opt/lab/"), &clock);
        c.arrange(link);
        adapter.OpenConnection(QStringLiteral("UDP"), 0, QStringLiteral("x"));
        EXPECT_FALSE(c.send(adapter)) << c.name;
        const QString error = adapter.LastError();
        EXPECT_TRUE(error.startsWith(QLatin1String(c.operation))) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.cause))) << c.name << ": " << error.toStdString();
        if (std::string_view(c.name).find("silent") == std::string_view::npos) {
            EXPECT_FALSE(error.contains(QStringLiteral("无应答"))) << c.name << ": " << error.toStdString();
        }
    }
}

TEST(VekAdapterFailure, RealtimeReadAndMissingTransportSayWhy)
{
    TTestClock clock;
    TFakeCommunication link(clock);
    TVekAdapter adapter(&link, QStringLiteral("/opt/lab/"), &clock);
    ASSERT_TRUE(adapter.OpenConnection(QStringLiteral("UDP"), 0, QStringLiteral("x")));
    link.ThrowOnRead = true;
    EXPECT_FALSE(adapter.ReadRealtime());
    EXPECT_TRUE(adapter.LastError().contains(QStringLiteral("read failed"))) << adapter.LastError().toStdString();
    link.ThrowOnRead = false;
    EXPECT_FALSE(adapter.ReadRealtime());
    EXPECT_EQ(adapter.LastError(), QString()) << "no frame waiting is no failure";

    TVekAdapter alone(nullptr, QString(), &clock);
    EXPECT_FALSE(alone.Reset());
    EXPECT_TRUE(alone.LastError().contains(QStringLiteral("没有通讯服务"))) << alone.LastError().toStdString();
}

TEST_F(VekAdapterTest, OnFrameSentSeesEveryFrameWithItsCheckByte)
{
    link.AutoEcho();
    QStringList seen;
    adapter.OnFrameSent = [&](TVekAdapter& a) { seen << a.GetFrameText(); };
    ASSERT_TRUE(adapter.Stop());
    qint64 value = 0;
    Retime(adapter, [](TVekTiming& t) { t.DS11 = 10; });
    adapter.GetMaxValue(1, value);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], QStringLiteral("FE 03 00 00 05 00 F8 "));
    EXPECT_EQ(seen[1], QStringLiteral("FE 03 06 01 02 00 01 00 00 00 00 00 F9 "));
}

// ---- real-time frames ---------------------------------------------------------

TEST_F(VekAdapterTest, NewestRealtimeFrameWins)
{
    link.Deliver(Realtime(0, 1, 2, 100) + Realtime(0, 1, 2, 200));
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_EQ(adapter.GetRealtimeRecord().Code0, 200);
    // The buffer was emptied: a later read without a frame keeps the record.
    link.Deliver(Hex("00 11"));
    EXPECT_FALSE(adapter.ReadRealtime());
    EXPECT_EQ(adapter.GetRealtimeRecord().Code0, 200);
}

TEST_F(VekAdapterTest, CorruptedNewestFrameLetsTheOlderOneThrough)
{
    Bytes bad = Realtime(0, 1, 2, 200);
    bad.back() ^= 0x55;
    link.Deliver(Realtime(0, 1, 2, 100) + bad);
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_EQ(adapter.GetRealtimeRecord().Code0, 100);
}

TEST_F(VekAdapterStreamTest, FrameSplitAcrossTwoReads)
{
    const Bytes frame = Realtime(5, 1, 2, -7, 1);
    link.Deliver(Bytes(frame.begin(), frame.begin() + 11));
    EXPECT_FALSE(adapter.ReadRealtime());
    EXPECT_EQ(adapter.GetRealtimeRecord(), TRealtimeRecord());
    link.Deliver(Bytes(frame.begin() + 11, frame.end()));
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_EQ(adapter.GetRealtimeRecord().ErrorCode, 5);
    EXPECT_EQ(adapter.GetRealtimeRecord().Code0, -7);
    EXPECT_EQ(adapter.GetRealtimeRecord().Status, 1);
}

// Over UDP the controller sends a frame in one datagram: bytes that make a
// frame only together with another datagram's are none, however well formed
// the joined frame would be, and what lies around a whole frame is left out.
TEST_F(VekAdapterTest, ADatagramLinkTakesOnlyFramesWholeInOneDatagram)
{
    const Bytes forged = RealtimeAt(268435440, 268435440, 5);
    link.Deliver(Bytes(forged.begin(), forged.begin() + 13));
    link.Deliver(Bytes(forged.begin() + 13, forged.end()));
    EXPECT_FALSE(adapter.ReadRealtime()) << "head and tail of a frame in two datagrams";
    EXPECT_FALSE(adapter.ReadRealtime());
    EXPECT_EQ(adapter.GetRealtimeRecord(), TRealtimeRecord());
    EXPECT_EQ(adapter.RecordSequence(), 0u);
    EXPECT_EQ(adapter.GarbledCount(), 2u);

    // A whole frame among garbage, and two whole frames, in one datagram each.
    link.Deliver(Hex("FC 03 14 00") + RealtimeAt(100, 10, 6) + Hex("FC 03"));
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_EQ(adapter.GetRealtimeRecord().Code0, 100);
    EXPECT_EQ(adapter.GarbledCount(), 3u);
    link.Deliver(RealtimeAt(200, 20, 7) + RealtimeAt(300, 30, 8));
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_EQ(adapter.GetRealtimeRecord().Code0, 300);
    EXPECT_EQ(adapter.GarbledCount(), 3u);

    // Several datagrams waiting are all taken by one read, each on its own.
    link.Deliver(Bytes(forged.begin(), forged.begin() + 20));
    link.Deliver(RealtimeAt(400, 40, 9));
    link.Deliver(Bytes(forged.begin() + 20, forged.end()));
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_EQ(adapter.GetRealtimeRecord().Code0, 400);
    EXPECT_FALSE(adapter.ReadRealtime());
    EXPECT_EQ(adapter.GetRealtimeRecord().Code0, 400);
}

// A reading beyond what the channel can give is a garbled frame: no record,
// no extremes, counted; the frames around it are taken as usual.
TEST_F(VekAdapterTest, AReadingBeyondTheChannelsCodeLimitIsAGarbledFrame)
{
    adapter.SetCodeLimit(0, 6000000);
    adapter.SetCodeLimit(1, 600000);
    struct Case
    {
        qint32 code0;
        qint32 code1;
        bool taken;
    } cases[] = {
        {6000000, 600000, true},   {-6000000, -600000, true},  {6000001, 0, false},
        {0, -600001, false},       {268435440, 0, false},      {-2147483647 - 1, 0, false},
        {1500000, 150000, true},
    };
    quint64 garbled = adapter.GarbledCount();
    qint32 time = 100;
    for (const Case& c : cases) {
        const TRealtimeRecord before = adapter.GetRealtimeRecord();
        link.Deliver(RealtimeAt(c.code0, c.code1, time += 10));
        EXPECT_EQ(adapter.ReadRealtime(), c.taken) << c.code0 << " " << c.code1;
        if (c.taken) {
            EXPECT_EQ(adapter.GetRealtimeRecord().Code0, c.code0);
        } else {
            EXPECT_EQ(adapter.GetRealtimeRecord(), before) << c.code0 << " " << c.code1;
            EXPECT_EQ(adapter.GarbledCount(), ++garbled);
        }
    }
    // Among true frames in one read the garbled one is no peak.
    adapter.TakeExtremes();
    link.Deliver(RealtimeAt(1000, 0, 300) + RealtimeAt(99999999, 0, 310) + RealtimeAt(1200, 0, 320));
    ASSERT_TRUE(adapter.ReadRealtime());
    const TFrameExtremes extremes = adapter.TakeExtremes();
    EXPECT_EQ(extremes.Frames, 2);
    EXPECT_EQ(extremes.Codes[0].High, 1200);
    // Without a limit every reading counts.
    adapter.SetCodeLimit(0, 0);
    link.Deliver(RealtimeAt(99999999, 0, 330));
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_EQ(adapter.GetRealtimeRecord().Code0, 99999999);
}

// Between two frames more than DS14 ms of the controller's time: what the
// machine did in between is unknown, and the link says so once.
TEST_F(VekAdapterTest, FramesAcrossAGapInTheControllersTimeAreReported)
{
    Retime(adapter, [](TVekTiming& t) {
        t.DS00 = 2;  // a count is 2 ms
        t.DS14 = 500;
    });
    struct Case
    {
        qint32 step;  // counts from the frame before
        bool gap;
    } cases[] = {{10, false}, {250, false}, {251, true}, {0, false}, {-1, true}, {2500, true}, {1, false}};
    qint32 time = 2147483000;  // the count runs over 2^31 on the way
    link.Deliver(RealtimeAt(0, 0, time));
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_FALSE(adapter.TakeGap()) << "the first frame follows none";
    // The breaks counted, for a reader that looks only now and then.
    quint64 breaks = adapter.GapCount();
    for (const Case& c : cases) {
        time = qint32(quint32(time) + quint32(c.step));
        link.Deliver(RealtimeAt(0, 0, time));
        ASSERT_TRUE(adapter.ReadRealtime());
        EXPECT_EQ(adapter.TakeGap(), c.gap) << c.step;
        EXPECT_FALSE(adapter.TakeGap()) << "told once";
        breaks += c.gap ? 1 : 0;
        EXPECT_EQ(adapter.GapCount(), breaks) << c.step << ": counted, and kept after it was told";
    }
    // In one read, the gap between two frames of it counts as well.
    link.Deliver(RealtimeAt(0, 0, time + 5) + RealtimeAt(0, 0, time + 3000) + RealtimeAt(0, 0, time + 3005));
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_TRUE(adapter.TakeGap());
    EXPECT_EQ(adapter.GapCount(), ++breaks);

    // The upload stopped and started again: the frames after it follow none,
    // and the run of frames broke there.
    link.AutoEcho();
    ASSERT_TRUE(adapter.ContinuousUpload(true));
    ASSERT_TRUE(adapter.ContinuousUpload(false));
    link.Deliver(RealtimeAt(0, 0, time + 90000));
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_FALSE(adapter.TakeGap());
    EXPECT_EQ(adapter.GapCount(), ++breaks);
    // A new link too.
    ASSERT_TRUE(adapter.OpenConnection(QStringLiteral("UDP"), 0, QStringLiteral("x")));
    link.Deliver(RealtimeAt(0, 0, 7));
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_FALSE(adapter.TakeGap());
    EXPECT_EQ(adapter.GapCount(), ++breaks);
    // Without a time factor no gap is judged.
    Retime(adapter, [](TVekTiming& t) { t.DS00 = 0; });
    link.Deliver(RealtimeAt(0, 0, 90000));
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_FALSE(adapter.TakeGap());
    EXPECT_EQ(adapter.GapCount(), breaks);
}

// A frame beyond the code limits that follows the controller's frames in
// its time, no faster than our clock, is the controller's own, read through
// a table that does not fit its sensor: no reading, but the controller is
// heard and, once that lasts longer than a gap, its error code is taken and
// the channel told. One out of step with them is garbled, as a forged frame
// is. A frame every 100 ms of both clocks.
TEST_F(VekAdapterTest, AReadingBeyondTheLimitInStepWithTheFramesIsHeardButIsNoReading)
{
    Retime(adapter, [](TVekTiming& t) {
        t.DS00 = 1;
        t.DS14 = 100;
    });
    adapter.SetCodeLimit(0, 1000);
    adapter.SetCodeLimit(1, 1000);
    qint32 time = 0;
    for (int i = 0; i < 4; ++i) {
        clock.Advance(10);
        link.Deliver(RealtimeAt(500, 0, time += 10));
        ASSERT_TRUE(adapter.ReadRealtime());
    }
    ASSERT_EQ(adapter.GapLimit(), 100u);
    struct Case
    {
        qint32 code0;
        qint32 code1;
        qint32 step;  // ms of the controller's time after the frame before
        quint8 error;
        int beyond;   // BeyondChannels after it; -1: garbled
    } cases[] = {
        // Told once the frames have been beyond for 100 ms (the gap limit).
        {5000, 0, 100, 0, 0},        {0, -3000, 100, 0, 2},          {-4000, 4000, 100, 3, 3},
        {268435456, 0, -100, 0, -1}, {0, 268435456, 100000, 0, -1}, {-4000, 4000, 100, 3, 3},
    };
    quint64 garbled = adapter.GarbledCount();
    const quint64 breaks = adapter.GapCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code0 << " " << c.code1 << " +" << c.step);
        const int told = adapter.BeyondChannels();
        const quint64 silent = adapter.SinceLastReceive();
        clock.Advance(100);
        link.Deliver(RealtimeAt(c.code0, c.code1, time + c.step, c.error));
        EXPECT_FALSE(adapter.ReadRealtime()) << "no reading";
        EXPECT_EQ(adapter.GetRealtimeRecord().Code0, 500);
        if (c.beyond < 0) {
            EXPECT_EQ(adapter.GarbledCount(), ++garbled);
            EXPECT_EQ(adapter.BeyondChannels(), told);
            EXPECT_EQ(adapter.SinceLastReceive(), silent + 100) << "not heard";
            continue;
        }
        time += c.step;
        EXPECT_EQ(adapter.GarbledCount(), garbled);
        EXPECT_EQ(adapter.BeyondChannels(), c.beyond);
        EXPECT_EQ(adapter.SinceLastReceive(), 0u) << "heard";
        EXPECT_EQ(adapter.GetRealtimeRecord().ErrorCode, c.beyond == 0 ? 0 : c.error);
    }
    // Readings again: the frames beyond bridged the time, so no gap, but
    // the readings broke.
    clock.Advance(100);
    link.Deliver(RealtimeAt(700, 0, time += 100));
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_EQ(adapter.BeyondChannels(), 0);
    EXPECT_EQ(adapter.GetRealtimeRecord().ErrorCode, 0);
    EXPECT_FALSE(adapter.TakeGap());
    EXPECT_EQ(adapter.GapCount(), breaks + 1);
    const TFrameExtremes extremes = adapter.TakeExtremes();
    EXPECT_EQ(extremes.Codes[0].High, 700) << "nothing beyond among the extremes";
    EXPECT_EQ(extremes.Codes[1].Low, 0);

    // Beyond from the first frame of a new link on (the machine loaded as
    // it opened): the first follows none, those in step with it are heard.
    ASSERT_TRUE(adapter.OpenConnection(QStringLiteral("UDP"), 0, QStringLiteral("x")));
    for (int i = 0; i < 3; ++i) {
        clock.Advance(100);
        link.Deliver(RealtimeAt(5000, 0, time += 100));
        EXPECT_FALSE(adapter.ReadRealtime());
        EXPECT_EQ(adapter.SinceLastReceive(), i == 0 ? 100u : 0u) << i;
    }
    EXPECT_EQ(adapter.BeyondChannels(), 1);
}

// What counts as a gap widens beyond DS14 to ten times the controller's
// own frame spacing: at a keep-alive interval of 10 ms a controller that
// sends every 20 ms breaks nothing, a few frames lost neither; a step
// longer than ten spacings does, and a pause never widens the spacing.
TEST_F(VekAdapterTest, AGapIsJudgedAgainstTheControllersOwnFrameSpacing)
{
    Retime(adapter, [](TVekTiming& t) {
        t.DS00 = 1;
        t.DS14 = 10;
    });
    struct Case
    {
        qint32 step;  // ms of the controller's time after the frame before
        bool gap;
    } cases[] = {{20, false}, {20, false}, {21, false},  {19, false}, {60, false},  {200, false},
                 {201, true}, {1000, true}, {1000, true}, {20, false}, {2, false},   {20, false},
                 {201, true}, {-1, true}};
    qint32 time = 0;
    link.Deliver(RealtimeAt(0, 0, time));
    ASSERT_TRUE(adapter.ReadRealtime());
    for (const Case& c : cases) {
        time += c.step;
        link.Deliver(RealtimeAt(0, 0, time));
        ASSERT_TRUE(adapter.ReadRealtime());
        EXPECT_EQ(adapter.TakeGap(), c.gap) << c.step;
    }
    EXPECT_EQ(adapter.GapLimit(), 200u);
    // A new link may lead to another controller: its spacing is learnt anew.
    ASSERT_TRUE(adapter.OpenConnection(QStringLiteral("UDP"), 0, QStringLiteral("x")));
    EXPECT_EQ(adapter.GapLimit(), 10u);
    for (qint32 t : {0, 50, 100, 150}) {
        link.Deliver(RealtimeAt(0, 0, t));
        ASSERT_TRUE(adapter.ReadRealtime());
        EXPECT_FALSE(adapter.TakeGap()) << t;
    }
    EXPECT_EQ(adapter.GapLimit(), 500u);
}

namespace {

// A run of the controller's frames on a new link, each read as it comes:
// Step tells whether the step to it was a gap. Its time counts ms (DS00 =
// 1); the keep-alive interval is ds14.
class FrameRun
{
public:
    FrameRun(TFakeCommunication& link, TVekAdapter& adapter, quint32 ds14)
        : m_link(link)
        , m_adapter(adapter)
    {
        Retime(adapter, [ds14](TVekTiming& t) {
            t.DS00 = 1;
            t.DS14 = ds14;
        });
        EXPECT_TRUE(adapter.OpenConnection(QStringLiteral("UDP"), 0, QStringLiteral("x")));
        Frame();
    }
    // The next frame stepMs after the one before: a gap?
    bool Step(qint32 stepMs)
    {
        m_time += stepMs;
        Frame();
        return m_adapter.TakeGap();
    }

private:
    void Frame()
    {
        m_link.Deliver(RealtimeAt(0, 0, m_time));
        EXPECT_TRUE(m_adapter.ReadRealtime());
    }
    TFakeCommunication& m_link;
    TVekAdapter& m_adapter;
    qint32 m_time = 0;
};

}  // namespace

// What the frames teach has a fixed bound: ten spacings, at most 1000 ms
// (or DS14 when longer). Controllers sending every 20, 50 and 100 ms at a
// keep-alive interval of 10 ms learn their spacing from the first steps,
// a few ms early or late and a frame missed now and then, and are never
// judged a gap; slower ones, or one held up every time, teach no more
// than the bound.
TEST_F(VekAdapterTest, WhatTheFramesTeachNeverWidensTheGapLimitPastItsBound)
{
    ASSERT_EQ(TVekAdapter::kLongestTaughtGapMs, 1000u);
    struct Case
    {
        quint32 ds14;
        qint32 spacing;  // ms between the controller's frames
        quint64 limit;   // GapLimit() once it has sent a while
    } cases[] = {
        {10, 20, 200},   {10, 50, 500},  {10, 100, 1000},  {10, 200, 1000},
        {10, 430, 1000}, {500, 20, 500}, {500, 430, 1000}, {2000, 430, 2000},
    };
    const qint32 jitter[] = {0, 2, 0, -2, 0, 1, 0, -1};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "DS14 " << c.ds14 << ", a frame every " << c.spacing << " ms");
        FrameRun run(link, adapter, c.ds14);
        for (int i = 1; i <= 40; ++i) {
            const qint32 step = i % 10 == 0 ? 2 * c.spacing : c.spacing + jitter[i % 8];
            EXPECT_FALSE(run.Step(step)) << "step " << i << ": " << step << " ms";
        }
        EXPECT_EQ(adapter.GapLimit(), c.limit);
        EXPECT_FALSE(run.Step(qint32(c.limit)));
        EXPECT_TRUE(run.Step(qint32(c.limit) + 1));
    }
    // The first step of a link has no spacing to go by: the bound alone.
    for (const quint32 ds14 : {10u, 2000u}) {
        const qint32 bound = qint32(std::max<quint64>(ds14, TVekAdapter::kLongestTaughtGapMs));
        for (const qint32 first : {bound, bound + 1}) {
            FrameRun run(link, adapter, ds14);
            EXPECT_EQ(run.Step(first), first > bound) << "DS14 " << ds14 << ", first step " << first << " ms";
        }
    }
}

// Steps that are stalls of the controller, more than twice its spacing,
// are judged but teach no wider spacing, even when each is only a little
// longer than the one before: eight holds of 150 ms in a row at a spacing
// of 20 ms; a controller sending every 50 ms held up again and again,
// 10 ms longer each time up to 400 ms, running 30 ms between holds (a frame
// after each, up to 430 ms apart). None of them is a gap; a pause longer
// than the limit after them still is (3 s, in which the specimen may break).
TEST_F(VekAdapterTest, StallsOfTheControllerTeachNoWiderSpacing)
{
    std::vector<qint32> stutter;
    for (qint32 hold = 10; hold <= 400; hold += 10)
        stutter.push_back(30 + hold);
    struct Case
    {
        quint32 ds14;
        qint32 spacing;               // ms between the controller's frames before
        std::vector<qint32> stalls;   // the steps of the stalls, ms
        quint64 limit;                // GapLimit() after them: the steps up to twice the spacing taught
    } cases[] = {
        {10, 20, std::vector<qint32>(8, 150), 200},
        {10, 50, stutter, 600},
        {500, 50, stutter, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "DS14 " << c.ds14 << ", a frame every " << c.spacing << " ms");
        FrameRun run(link, adapter, c.ds14);
        for (int i = 0; i < 8; ++i)
            ASSERT_FALSE(run.Step(c.spacing));
        for (const qint32 stall : c.stalls)
            EXPECT_FALSE(run.Step(stall)) << stall << " ms";
        EXPECT_EQ(adapter.GapLimit(), c.limit);
        EXPECT_TRUE(run.Step(3000));
        EXPECT_TRUE(run.Step(qint32(c.limit) + 1));
    }
}

TEST_F(VekAdapterStreamTest, ReceiveOverflowDropsWhatCameBefore)
{
    const Bytes frame = Realtime(0, 0, 0, 42);
    // 20000 bytes without a frame stay in the buffer, ending in half a frame.
    Bytes first(20000, 0x55);
    std::copy(frame.begin(), frame.begin() + 10, first.end() - 10);
    link.Deliver(first);
    EXPECT_FALSE(adapter.ReadRealtime());
    // The next read would fill the buffer to 32768 or more: the earlier bytes go,
    // so the frame's first half is lost.
    Bytes second(frame.begin() + 10, frame.end());
    second.resize(12768, 0x55);
    link.Deliver(second);
    EXPECT_FALSE(adapter.ReadRealtime());
    // Below the limit the halves join.
    link.Deliver(Bytes(frame.begin(), frame.begin() + 10));
    link.Deliver(Bytes(frame.begin() + 10, frame.end()));
    EXPECT_FALSE(adapter.ReadRealtime());
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_EQ(adapter.GetRealtimeRecord().Code0, 42);
}

TEST_F(VekAdapterTest, EveryFrameOfAReadCountsTowardsTheExtremesAndOnlyANewOneIsNumbered)
{
    EXPECT_EQ(adapter.RecordSequence(), 0u) << "no frame yet";
    link.Deliver(Realtime(0, 1, 2, 100) + Realtime(0, 1, 2, 300) + Realtime(0, 1, 2, -50) + Realtime(0, 1, 2, 200));
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_EQ(adapter.GetRealtimeRecord().Code0, 200) << "the newest is the record";
    const quint64 first = adapter.RecordSequence();
    EXPECT_GT(first, 0u);
    const TFrameExtremes extremes = adapter.TakeExtremes();
    EXPECT_EQ(extremes.Frames, 4);
    EXPECT_EQ(extremes.Codes[0].High, 300);
    EXPECT_EQ(extremes.Codes[0].Low, -50);
    EXPECT_EQ(adapter.TakeExtremes().Frames, 0) << "taken: they start again";

    link.Deliver(Realtime(0, 1, 2, 200));
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_EQ(adapter.RecordSequence(), first) << "the same frame again is no new reading";
    link.Deliver(Realtime(0, 1, 2, 201));
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_EQ(adapter.RecordSequence(), first + 1);
}

// The program held up some twelve seconds while the controller uploads at
// 5 ms: about as many frames as the link's receive buffer keeps wait in it.
// One read takes them all, so the record is the newest frame, not one of
// seconds before it; none of them is taken for a gap.
TEST_F(VekAdapterTest, OneReadTakesTheWholeBacklogOfAStall)
{
    Retime(adapter, [](TVekTiming& t) { t.DS00 = 1; });
    constexpr int kWaiting = 2500;
    for (int i = 0; i < kWaiting; ++i)
        link.Deliver(RealtimeAt(i, 0, 5 * i));
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_EQ(adapter.GetRealtimeRecord().Code0, kWaiting - 1) << "the newest frame";
    EXPECT_EQ(adapter.TakeExtremes().Frames, kWaiting);
    EXPECT_FALSE(adapter.TakeGap());
    EXPECT_FALSE(adapter.ReadRealtime()) << "nothing left waiting";
}

TEST_F(VekAdapterTest, FramesThatCameDuringAnExchangeAreTakenLater)
{
    link.AutoEcho();
    // A frame that arrives while the host waits for an echo stays behind the
    // echo in the buffer; the next real-time read takes it even when the
    // transport has nothing new.
    link.Deliver(Realtime(0, 0, 0, 500));
    ASSERT_TRUE(adapter.Stop());
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_EQ(adapter.GetRealtimeRecord().Code0, 500);
    // A frame a query drains before it writes counts before it is dropped.
    adapter.TakeExtremes();
    link.Deliver(Realtime(0, 1, 0xF8, 900));
    qint64 value = 0;
    Retime(adapter, [](TVekTiming& t) { t.DS11 = 10; });
    adapter.GetMaxValue(1, value);  // a query nobody answers drains the buffer first
    EXPECT_EQ(adapter.TakeExtremes().Codes[0].High, 900);
    EXPECT_EQ(adapter.GetRealtimeRecord().Code0, 900);
}

TEST_F(VekAdapterTest, OpeningTheLinkAgainForgetsTheRecord)
{
    link.Deliver(Realtime(3, 1, 2, 4000));
    ASSERT_TRUE(adapter.ReadRealtime());
    ASSERT_GT(adapter.RecordSequence(), 0u);
    ASSERT_TRUE(adapter.OpenConnection(QStringLiteral("UDP"), 0, QStringLiteral("x")));
    EXPECT_EQ(adapter.GetRealtimeRecord(), TRealtimeRecord()) << "a reading of the link before is none now";
    EXPECT_EQ(adapter.RecordSequence(), 0u);
    EXPECT_EQ(adapter.TakeExtremes().Frames, 0);
}

TEST_F(VekAdapterTest, AckPendingComparesThePairOnlyAfterTheDelay)
{
    link.AutoEcho();
    ASSERT_TRUE(adapter.Stop());  // pair (1, F8)
    link.Deliver(Realtime(0, 0, 0, 0));
    ASSERT_TRUE(adapter.ReadRealtime());
    clock.Advance(999);
    EXPECT_FALSE(adapter.AckPending()) << "within DS13";
    clock.Advance(1);
    EXPECT_TRUE(adapter.AckPending());
    link.Deliver(Realtime(0, 1, 0xF8, 0));
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_FALSE(adapter.AckPending());
    link.Deliver(Realtime(0, 1, 0xF7, 0));
    ASSERT_TRUE(adapter.ReadRealtime());
    EXPECT_TRUE(adapter.AckPending()) << "check byte differs";
}

// A stop written without waiting for its echo counts as confirmed once a
// real-time frame reflects the pair its trailer announced, and the host
// holds that pair from then on. Once the pair has moved another way before
// that (a command acknowledged, the pair restarted by ClearCommands, the
// protocol reset), a frame reflecting the stop's pair confirms nothing and
// leaves the pair alone.
TEST_F(VekAdapterTest, APostedStopIsConfirmedByItsPairUnlessThePairMovedFirst)
{
    link.AutoEcho();
    ASSERT_TRUE(adapter.Reset());  // a pair of (1, X) to start from
    // The pair the newest posted stop announced: its trailer.
    const auto announced = [this] {
        const Bytes& stop = link.Writes.back();
        return std::pair{stop[stop.size() - 2], stop.back()};
    };
    const auto reflect = [this](std::pair<quint8, quint8> pair) {
        link.Deliver(Realtime(0, pair.first, pair.second, 0));
        ASSERT_TRUE(adapter.ReadRealtime());
    };

    ASSERT_TRUE(adapter.PostStop());
    const auto stopPair = announced();
    reflect({adapter.SendSeq(), adapter.SendCheck()});
    EXPECT_FALSE(adapter.TakeStopConfirmed()) << "the frame still reflects the pair before";
    reflect(stopPair);
    EXPECT_TRUE(adapter.TakeStopConfirmed());
    EXPECT_FALSE(adapter.TakeStopConfirmed()) << "told once";
    EXPECT_EQ(std::pair(adapter.SendSeq(), adapter.SendCheck()), stopPair);

    const std::pair<const char*, std::function<void()>> moves[] = {
        {"a command acknowledged", [this] { ASSERT_TRUE(adapter.Reset()); }},
        {"ClearCommands", [this] { ASSERT_TRUE(adapter.ClearCommands()); }},
        {"the protocol reset", [this] { adapter.ResetProtocol(); }},
    };
    for (const auto& [what, move] : moves) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(adapter.PostStop());
        const auto stale = announced();
        move();
        const std::pair moved{adapter.SendSeq(), adapter.SendCheck()};
        ASSERT_NE(moved, stale);
        reflect(stale);
        EXPECT_FALSE(adapter.TakeStopConfirmed());
        EXPECT_EQ(std::pair(adapter.SendSeq(), adapter.SendCheck()), moved);
    }
}

TEST_F(VekAdapterTest, ElapsedTimeOutlivesTheWrapOfTheMillisecondTick)
{
    link.AutoEcho();
    ASSERT_TRUE(adapter.Stop());  // acknowledged now; the controller never reflects the pair
    // The device asks every tick; 2^32 ms later the pair is still pending,
    // not taken for an acknowledgement of a moment ago.
    for (int i = 1; i <= 64; ++i) {
        clock.Advance(1u << 26);
        EXPECT_TRUE(adapter.AckPending()) << i << " x 2^26 ms";
    }
}

TEST(VekAdapterTiming, ValuesOutsideTheirRangeAreRefusedByName)
{
    struct Case
    {
        const char* key;
        quint32 TVekTiming::*value;
        quint32 bad;
    };
    const Case cases[] = {
        {"DS11", &TVekTiming::DS11, 0xFFFFFFFFu},  // a definition's "-1"
        {"DS11", &TVekTiming::DS11, 0x80000000u},
        {"DS11", &TVekTiming::DS11, 60001},
        {"DS11", &TVekTiming::DS11, 9},
        {"DS10", &TVekTiming::DS10, 0xFFFFFFFFu},
        {"DS12", &TVekTiming::DS12, 0x80000000u},
        {"DS13", &TVekTiming::DS13, 0xFFFFFFFFu},
        {"DS14", &TVekTiming::DS14, 0},
        {"DS15", &TVekTiming::DS15, 0xFFFFFFFFu},
        {"DS00", &TVekTiming::DS00, 0xFFFFFFFFu},
    };
    TTestClock clock;
    TVekAdapter adapter(nullptr, QString(), &clock);
    for (const Case& c : cases) {
        TVekTiming timing;
        timing.*c.value = c.bad;
        const QString message = RaisedText([&] { adapter.SetTiming(timing); });
        EXPECT_TRUE(message.contains(QLatin1String(c.key))) << c.key << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QString::number(c.bad))) << message.toStdString();
        EXPECT_EQ(adapter.Timing().*c.value, TVekTiming().*c.value) << "kept";
    }
    TVekTiming longest;
    longest.DS10 = longest.DS11 = longest.DS12 = longest.DS13 = longest.DS14 = longest.DS15 = 60000;
    EXPECT_NO_THROW(adapter.SetTiming(longest));
    TVekTiming shortest{0, 0, 10, 0, 0, 10, 10};
    EXPECT_NO_THROW(adapter.SetTiming(shortest));
}

TEST_F(VekAdapterTest, LongestWaitsEndAcrossTheWrapOfTheMillisecondTick)
{
    Retime(adapter, [](TVekTiming& t) { t.DS10 = t.DS11 = t.DS12 = 60000; });
    clock.Set(0xFFFFFFFFu - 1000);
    const quint32 start = clock.Now();
    EXPECT_FALSE(adapter.Reset());
    EXPECT_EQ(link.Writes.size(), 2u);
    EXPECT_GT(quint32(clock.Now() - start), 120000u) << "two echo waits of DS11";
    EXPECT_LE(quint32(clock.Now() - start), 120030u);

    const quint32 queryStart = clock.Now();
    EXPECT_EQ(adapter.GetVersion(), QString());
    EXPECT_GT(quint32(clock.Now() - queryStart), 120000u) << "2 x DS11";
    EXPECT_LE(quint32(clock.Now() - queryStart), 120010u);
}

// ---- queries ------------------------------------------------------------------

TEST_F(VekAdapterTest, QueryReplyWithWrongXorIsNotAccepted)
{
    Bytes bad = ControllerFrame(Cmd::MaxValue, Hex("00 00 00 04 93 E0"));
    bad.back() ^= 1;
    link.OnWrite = [&](const Bytes&) { link.Deliver(bad, clock.Now() + 20); };
    const quint32 start = clock.Now();
    qint64 value = -1;
    EXPECT_FALSE(adapter.GetMaxValue(0, value));
    EXPECT_EQ(value, -1);
    EXPECT_GT(clock.Now() - start, 6000u) << "waited 2 x DS11";
    EXPECT_LE(clock.Now() - start, 6010u);
    EXPECT_EQ(link.Writes.size(), 1u) << "queries are not retried";
    EXPECT_TRUE(adapter.LastError().contains(QStringLiteral("GetMaxValue")));
}

TEST_F(VekAdapterTest, QueryTakesTheValidReplyAfterAWrongOne)
{
    Bytes bad = ControllerFrame(Cmd::MaxValue, Hex("00 00 00 00 00 01"));
    bad.back() ^= 1;
    link.OnWrite = [&](const Bytes&) {
        link.Deliver(bad, clock.Now() + 20);
        link.Deliver(ControllerFrame(Cmd::MaxValue, Hex("00 00 00 04 93 E0")), clock.Now() + 40);
    };
    qint64 value = 0;
    ASSERT_TRUE(adapter.GetMaxValue(0, value));
    EXPECT_EQ(value, 300000);
}

TEST_F(VekAdapterTest, NoReplyGivesFalseAfterTwiceDS11)
{
    Retime(adapter, [](TVekTiming& t) { t.DS11 = 1500; });
    const quint32 start = clock.Now();
    EXPECT_EQ(adapter.GetVersion(), QString());
    EXPECT_GT(clock.Now() - start, 3000u);
    EXPECT_LE(clock.Now() - start, 3010u);
}

TEST_F(VekAdapterTest, QueryDrainsStaleBytesAndLeavesThePairAlone)
{
    link.Deliver(ControllerFrame(Cmd::MaxValue, Hex("00 00 00 00 00 01")));  // a stale reply
    link.OnWrite = [&](const Bytes&) {
        link.Deliver(ControllerFrame(Cmd::MaxValue, Hex("00 00 00 00 00 02")), clock.Now() + 30);
    };
    qint64 value = 0;
    ASSERT_TRUE(adapter.GetMaxValue(1, value));
    EXPECT_EQ(value, 2);
    EXPECT_EQ(ToHex(link.Writes[0]), "FE 03 06 01 02 00 01 00 00 00 00 00 F9 01 F9");
    EXPECT_EQ(adapter.SendSeq(), 0);
    EXPECT_EQ(adapter.SendCheck(), 0);
}

// ---- opening the link -------------------------------------------------------------

TEST(VekAdapterOpen, LinkKindNamesALibraryInTheProgramFolder)
{
    TTestClock clock;
    TFakeCommunication link(clock);
    TVekAdapter adapter(&link, QStringLiteral("/opt/lab/"), &clock);

    ASSERT_TRUE(adapter.OpenConnection(QStringLiteral("COM"), 2, QStringLiteral("9600,N,8,1")));
    ASSERT_TRUE(adapter.OpenConnection(QStringLiteral("com"), 3, QStringLiteral("19200,N,8,1")));
    EXPECT_EQ(link.Created, std::vector<QString>{QStringLiteral("/opt/lab/COMDLL.so")}) << "same kind: handle reused";
    EXPECT_EQ(link.Tried.back(), QStringLiteral("7 3 19200,N,8,1"));

    link.NextHandle = 8;
    ASSERT_TRUE(adapter.OpenConnection(QStringLiteral("udp"), 0, QStringLiteral("127.0.0.1:5000;")));
    EXPECT_EQ(link.Freed, std::vector<quint32>{7}) << "the COM connection is freed first";
    EXPECT_EQ(link.Created.back(), QStringLiteral("/opt/lab/UDPDLL.so"));
    EXPECT_EQ(adapter.Handle(), 8u);

    // A kind that is not a plain name never reaches the loader.
    for (const char* kind : {"../bin/X", "/tmp/x", "", "U DP", "a.b"}) {
        EXPECT_FALSE(adapter.OpenConnection(QString::fromLatin1(kind), 0, QString())) << kind;
        EXPECT_FALSE(adapter.LastError().isEmpty());
    }
    EXPECT_EQ(link.Created.size(), 2u);
}

TEST(VekAdapterOpen, FailedCreateStillAsksTryConnectAndKeepsNoKind)
{
    TTestClock clock;
    TFakeCommunication link(clock);
    TVekAdapter adapter(&link, QStringLiteral("/opt/lab/"), &clock);
    link.NextHandle = 0;
    EXPECT_FALSE(adapter.OpenConnection(QStringLiteral("UDP"), 0, QStringLiteral("a")));
    EXPECT_EQ(link.Tried, std::vector<QString>{QStringLiteral("0 0 a")});
    EXPECT_EQ(adapter.LinkKind(), QString());
    EXPECT_FALSE(TVekAdapter(nullptr, QString(), &clock).OpenConnection(QStringLiteral("UDP"), 0, QString()));
}
