// The force channels: values from the controller's codes in base units,
// zeroing against a cell with an offset (idempotent, kept over a reconnect,
// stored in the definition only once the controller took it), and the
// channel check before a run.
#include "tests/device/VekFixture.h"

#include <algorithm>

namespace {

constexpr quint16 kZeroChannel = 0x0002;

class Zeroing : public VekFixture
{
protected:
    // Channel 0's cell reads 5000 counts at no force: 500 N at 10 counts/N.
    void SetUp() override
    {
        TSimOptions options;
        options.Machine.SensorOffset = {5000, 0};
        Open(options);
        Ticks(3);
    }

    QString StoredZero() { return FileValue(file, QStringLiteral("SAMPLELIST/SP00/CALI")); }

    // Loads channel 0 to the target (N) and waits until the controller holds it.
    void LoadTo(double target)
    {
        TStepValue step;
        step.SpeedChannel = &device->ControlChannel(0);
        step.Speed = 50000;
        step.TargetChannel = &device->ControlChannel(0);
        step.Target = target;
        step.Hold = 65535;
        ASSERT_TRUE(device->GetController()->RunStep(step));
        for (int i = 0; i < 100 && device->GetController()->GetDeviceState() != dsKeep; ++i)
            Tick();
        Ticks(2);
    }
};

TEST_F(Zeroing, ZeroingCancelsTheOffsetOnceAndForAll)
{
    EXPECT_NEAR(Force(0), 500, 0.01) << "the offset reads as force before zeroing";
    EXPECT_NEAR(Force(1), 0, 0.01);

    device->LoadChannel(0).Zero();
    EXPECT_EQ(Force(0), 0) << "at once";
    Tick();
    EXPECT_NEAR(Force(0), 0, 0.01);
    EXPECT_EQ(StoredZero(), "5000");
    EXPECT_EQ(device->LoadChannel(0).ZeroCode(), 5000);

    device->LoadChannel(0).Zero();
    device->LoadChannel(0).Zero();  // again before any tick: the zero just sent is not counted twice
    Tick();
    EXPECT_NEAR(Force(0), 0, 0.01);
    EXPECT_EQ(StoredZero(), "5000");

    ASSERT_TRUE(device->Link().Reconnect()) << "sends the stored zero code again";
    Ticks(3);
    EXPECT_NEAR(Force(0), 0, 0.01);
    EXPECT_EQ(StoredZero(), "5000");
    EXPECT_TRUE(stand.dialog.calls.isEmpty()) << stand.dialog.calls.join("; ").toStdString();

    LoadTo(100000);
    EXPECT_NEAR(Force(0), 100000, 0.5) << "the force follows the load, in N";
    EXPECT_NEAR(Force(1), 100000, 0.5) << "both cells see the one piston";
}

TEST_F(Zeroing, AZeroTheControllerDoesNotTakeChangesNothing)
{
    link->Down = true;
    device->LoadChannel(0).Zero();
    EXPECT_EQ(stand.dialog.calls, QStringList({"error: 清零失败!\n没有收到控制器的实时数据"}));
    EXPECT_EQ(StoredZero(), "0");
    EXPECT_EQ(device->LoadChannel(0).ZeroCode(), 0);
    link->Down = false;
    Ticks(2);
    EXPECT_NEAR(Force(0), 500, 0.01);
}

TEST_F(Zeroing, AChannelThatMayNotBeZeroedLeavesTheControllerAlone)
{
    type.reset();
    TSimOptions options;
    options.Machine.SensorOffset = {5000, 0};
    Open(options, [](pugi::xml_document& d) {
        NodeByKeys(d, QStringLiteral("EXPORTCHANNEL/EC00")).attribute("iscanzero").set_value("0");
    });
    Ticks(3);
    link->Writes.clear();
    device->LoadChannel(0).Zero();
    const std::vector<quint16> sent = link->Commands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kZeroChannel), 0);
    EXPECT_NEAR(Force(0), 500, 0.01);
    EXPECT_EQ(StoredZero(), "0");
}

TEST_F(Zeroing, TheChannelCheckWantsTheForceBelowTheEntryForce)
{
    EXPECT_TRUE(device->CheckChannel(0)) << "500 N is below the entry force of 1 kN";
    LoadTo(2000);
    EXPECT_FALSE(device->CheckChannel(0));
    EXPECT_TRUE(device->CheckChannel(1)) << "channel 1's entry force is 10 kN";
    EXPECT_FALSE(device->CheckChannel(2));
    EXPECT_EQ(stand.dialog.calls, QStringList({"error: 初始值过大,请清零!", "error: 找不到SP!"}));
}

TEST_F(Zeroing, TheStatusLineShowsTheLinkTheStateTheCodeAndTheValve)
{
    device->ShowStatus(0);
    EXPECT_EQ(stand.window.statusLog, QStringList({"1 联机", "2 自动", "3 5000", "4 0"}));
    stand.window.statusLog.clear();
    LoadTo(2000);
    device->ShowStatus(-1);
    EXPECT_EQ(stand.window.statusLog, QStringList({"1 联机", "2 自动定荷", "4 0"})) << "no channel: no code";

    link->Down = true;
    Ticks(11);
    stand.window.statusLog.clear();
    device->ShowStatus(1);
    EXPECT_EQ(stand.window.statusLog.first(), "1 脱机1s *");
    Ticks(100);
    stand.window.statusLog.clear();
    device->ShowStatus(1);
    EXPECT_EQ(stand.window.statusLog.first(), "1 保护255 *");
    EXPECT_EQ(device->GetErrorText(device->GetErrorCode()), "与控制器失去联系");

    link->TryResult = false;
    device->Connect(QString(), 0, QString());
    stand.window.statusLog.clear();
    device->ShowStatus(1);
    EXPECT_EQ(stand.window.statusLog.first(), "1 脱机 *");
}

}  // namespace

namespace {

// Between the connection and the initialisation, which turns the
// controller's upload on, no real-time frame is due: the silence is no lost
// contact. Once the upload is on, silence counts again.
class LinkStatus : public VekFixture
{
protected:
    QString DeviceStatus()
    {
        stand.window.statusLog.clear();
        device->ShowStatus(0);
        return stand.window.statusLog.isEmpty() ? QString() : stand.window.statusLog.first();
    }
};

TEST_F(LinkStatus, AConnectedControllerIsNotLostBeforeItsUploadIsTurnedOn)
{
    Open(TSimOptions(), {}, false);
    ASSERT_TRUE(device->Connect(QString(), 0, QString()));
    QStringList shown;
    for (int i = 0; i < 40; ++i) {  // four seconds, as long as an operator may take to confirm the link
        Tick();
        shown << DeviceStatus();
    }
    EXPECT_EQ(shown.filter(QString::fromUtf8("脱机")), QStringList());
    EXPECT_EQ(device->GetErrorCode(), 0);

    device->CheckParam();
    Ticks(3);
    EXPECT_EQ(DeviceStatus(), QString::fromUtf8("1 联机"));
    link->Down = true;
    Ticks(11);
    EXPECT_EQ(DeviceStatus(), QString::fromUtf8("1 脱机1s *")) << "a running upload that stops is lost contact";

    // The upload stopped by the program (a parameter send) is no loss either.
    link->Down = false;
    Ticks(3);
    ASSERT_TRUE(device->ControllerObject().Adapter().ContinuousUpload(true));
    Ticks(20);
    EXPECT_EQ(DeviceStatus(), QString::fromUtf8("1 联机"));
}

}  // namespace
