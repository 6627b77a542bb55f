// The readiness check before a run, branch by branch, on the simulator
// inside the test process: reconnecting, the calibration tables, the
// controller's status and frames lost for too long.
#include "tests/device/VekFixture.h"

#include <algorithm>

namespace {

constexpr quint16 kClearCommands = 0x000A;
constexpr quint16 kClearErrorBits = 0x000E;

class CheckReady : public VekFixture
{
};

// The controller's watchdog stops it with error 6 after 3 s without a host frame.
void SilenceFor(CheckReady& test, TSimCommunication& link, int seconds)
{
    link.Down = true;
    for (int i = 0; i < seconds * 10; ++i)
        test.Tick(100);
    link.Down = false;
}

// A controller that goes on sending but no longer listens (no watchdog of its own).
TSimOptions Deafening()
{
    TSimOptions options;
    options.WatchdogMs = 0;
    return options;
}

// The controller stops listening, the stop sent goes unanswered, and the
// machine is loaded to 7000 kN, where both channels read beyond their
// tables (twice their codes at the machine's largest force, 3000 kN) and
// the controller trips its maximum force: the stop still due reads 254,
// the channels and the protection named beside it.
void StopDueOverReadingsBeyondTheTables(CheckReady& test, TSimCommunication& link, TVekDevice& device)
{
    link.Sim().SetDeaf(true);
    EXPECT_FALSE(device.ControllerObject().Stop());
    link.Sim().Machine().SetForce(7e6);
    test.Ticks(20);
    EXPECT_EQ(device.ControllerObject().Adapter().BeyondChannels(), 3);
    EXPECT_EQ(device.GetErrorCode(), 254);
    EXPECT_EQ(device.GetErrorText(254), QString::fromUtf8("与控制器指令不一致; 300kN通道、3000kN通道: "
                                                          "读数超出校准表范围, 请校准该通道; 最大力值保护"));
}

TEST_F(CheckReady, EachBranchAnswersAsTheDeviceStands)
{
    const struct
    {
        const char* name;
        TSimOptions options;
        std::function<void(pugi::xml_document&)> edit;
        std::function<void(CheckReady&, TSimCommunication&, TVekDevice&)> before;
        bool ready;
        const char* error;  // the error shown, "" for none
        bool reconnects;    // ClearCommands is sent: the device connected and reconciled again
        bool clears;        // ClearErrorBits is sent for the status
    } cases[] = {
        {"all well", {}, {}, {}, true, "", false, true},
        {"not connected, controller away", {}, {},
         [](CheckReady&, TSimCommunication& l, TVekDevice& d) {
             l.TryResult = false;
             d.Connect(QString(), 0, QString());
         },
         false, "设备联机失败!", false, false},
        {"not connected, controller back", {}, {},
         [](CheckReady&, TSimCommunication& l, TVekDevice& d) {
             l.TryResult = false;
             d.Connect(QString(), 0, QString());
             l.TryResult = true;
         },
         true, "", true, false},
        {"parameters differ", SimWith({"0:MaxValve=25000"}), {}, {}, false,
         "软件与设备参数核对失败!", true, false},
        {"a calibration table of one point", SimWith({"0:CALI=600000:60000"}),
         [](pugi::xml_document& d) {
             pugi::xml_node cali = NodeByKeys(d, QStringLiteral("SAMPLELIST/SP00/CALI"));
             for (const char* key : {"CALI01", "CALI02", "CALI03", "CALI04"})
                 cali.remove_child(FindNodeByAttr(cali, QStringLiteral("key"), QString::fromLatin1(key)));
         },
         {}, false, "300kN通道校准点不能小于2点", false, false},
        {"status 255: contact lost", {}, {},
         [](CheckReady& t, TSimCommunication& l, TVekDevice& d) {
             SilenceFor(t, l, 11);
             EXPECT_EQ(d.GetErrorCode(), 255);
         },
         true, "", true, false},
        {"status 254: commands not confirmed", [] { TSimOptions o; o.HoldPair = true; return o; }(), {},
         [](CheckReady& t, TSimCommunication&, TVekDevice& d) {
             t.Ticks(15);
             EXPECT_EQ(d.GetErrorCode(), 254);
         },
         true, "", true, false},
        {"status 254 over 253: a stop due while the readings lie beyond the tables", Deafening(), {},
         StopDueOverReadingsBeyondTheTables, false, "设备联机失败!", true, false},
        {"status 6: a fault the controller clears", {}, {},
         [](CheckReady& t, TSimCommunication& l, TVekDevice& d) {
             SilenceFor(t, l, 4);
             t.Ticks(2);
             EXPECT_EQ(d.GetErrorCode(), 6);
         },
         true, "", false, true},
        {"status 6: the clearing goes unanswered", {}, {},
         [](CheckReady& t, TSimCommunication& l, TVekDevice& d) {
             SilenceFor(t, l, 4);
             t.Ticks(2);
             EXPECT_EQ(d.GetErrorCode(), 6);
             l.Down = true;
         },
         false, "清除错误失败!", false, true},
        {"no frame for 6 s", {}, {},
         [](CheckReady& t, TSimCommunication& l, TVekDevice& d) {
             l.DropRealtime = true;
             t.Ticks(60);
             EXPECT_EQ(d.GetLostTime(), 6);
             EXPECT_EQ(d.GetErrorCode(), 0);
         },
         false, "联机丢包超过5秒,请先核对设备是否正确联机!", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        type.reset();
        Open(c.options, c.edit);
        Ticks(2);
        if (c.before)
            c.before(*this, *link, *device);
        stand.dialog.calls.clear();
        link->Writes.clear();

        EXPECT_EQ(device->CheckReady(), c.ready);

        const QStringList errors = stand.dialog.calls.filter(QStringLiteral("error: "));
        if (*c.error) {
            EXPECT_EQ(errors, QStringList({QStringLiteral("error: ") + QString::fromUtf8(c.error)}));
        } else {
            EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();
        }
        const std::vector<quint16> sent = link->Commands();
        const auto has = [&sent](quint16 code) { return std::find(sent.begin(), sent.end(), code) != sent.end(); };
        EXPECT_EQ(has(kClearCommands), c.reconnects);
        if (!c.reconnects) {
            EXPECT_EQ(has(kClearErrorBits), c.clears);
        }
    }
}

// Clearing an error as a run asks for it: nothing to do at status 0, a
// reconnection for a lost or unconfirmed link (only when allowed; a stop
// still due is one, whatever the channels read), the controller's own
// clearing for its faults (only when allowed).
TEST_F(CheckReady, ClearErrorTakesTheWayTheStatusAllows)
{
    const auto lost = [](CheckReady& t, TSimCommunication& l) { SilenceFor(t, l, 11); };
    // The controller listens again before the next tick.
    const auto stopDue = [this](CheckReady& t, TSimCommunication& l) {
        StopDueOverReadingsBeyondTheTables(t, l, *device);
        l.Sim().SetDeaf(false);
    };
    const auto fault = [](CheckReady& t, TSimCommunication& l) {
        SilenceFor(t, l, 4);
        t.Ticks(2);
    };
    const struct
    {
        const char* name;
        TSimOptions options;
        std::function<void(CheckReady&, TSimCommunication&)> before;
        int status;
        bool sendClear;
        bool reconnect;
        bool cleared;
        quint16 sent;  // the command that does it, 0 for none
    } cases[] = {
        {"no error", {}, {}, 0, true, true, true, 0},
        {"contact lost, reconnection allowed", {}, lost, 255, false, true, true, kClearCommands},
        {"contact lost, no reconnection", {}, lost, 255, true, false, false, 0},
        {"stop due over 253, reconnection allowed", Deafening(), stopDue, 254, true, true, true, kClearCommands},
        {"stop due over 253, no reconnection", Deafening(), stopDue, 254, true, false, false, 0},
        {"controller fault, clearing allowed", {}, fault, 6, true, false, true, kClearErrorBits},
        {"controller fault, no clearing", {}, fault, 6, false, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        type.reset();
        Open(c.options);
        Ticks(2);
        if (c.before)
            c.before(*this, *link);
        ASSERT_EQ(device->GetErrorCode(), c.status);
        stand.dialog.calls.clear();
        link->Writes.clear();

        EXPECT_EQ(device->ClearError(c.sendClear, c.reconnect), c.cleared);

        std::vector<quint16> sent = link->Commands();
        sent.erase(std::remove_if(sent.begin(), sent.end(),
                                  [](quint16 code) { return code != kClearCommands && code != kClearErrorBits; }),
                   sent.end());
        if (c.sent) {
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.front(), c.sent);
        } else {
            EXPECT_TRUE(sent.empty());
        }
        EXPECT_TRUE(stand.dialog.calls.filter(QStringLiteral("error: ")).isEmpty());
    }
}

}  // namespace
