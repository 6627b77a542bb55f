// What the device shows of its link on the status bar's panel 1 when the
// controller goes during a parameter send, on the simulator inside the test
// process and the main window's timer.
#include "tests/device/VekFixture.h"

#include "package/registry/SysException.h"
#include "plugins/device/model/ParamSend.h"
#include "plugins/device/model/SampleList.h"

namespace {

class LinkDuringSend : public VekFixture
{
};

// The controller dies after the send switched the upload off: its silence
// must read as a lost link within DS15 + 1 s, never as "联机".
TEST_F(LinkDuringSend, AControllerGoneDuringAParameterSendReadsAsLostNotConnected)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Ticks(5);
    device->ShowStatus(0);
    ASSERT_TRUE(stand.window.statusLog.contains(QStringLiteral("1 联机"))) << qPrintable(stand.window.statusLog.join('\n'));
    link->OnWrite = [this](const Bytes& frame) {
        if (((frame[3] << 8) | frame[4]) == 0x0105)  // SetMaxValve, the first write of the group CTRL
            link->Down = true;
    };
    TSampleParam* channel = device->Samples().Channel(0);
    ASSERT_NE(channel, nullptr);
    EXPECT_THROW(SendChannelParams(*device, QStringLiteral("参数"), 10, {{channel, {}}}), Exception);

    // DS15 is 10 s: the panel goes from "联机" to lost within 11 s and stays there.
    stand.window.statusLog.clear();
    for (int i = 0; i < 110; ++i) {
        Tick(100);
        device->ShowStatus(0);  // as the main window's tick shows the device's status
    }
    QStringList panel1;
    for (const QString& line : stand.window.statusLog)
        if (line.startsWith(QLatin1String("1 ")))
            panel1 << line;
    ASSERT_FALSE(panel1.isEmpty());
    EXPECT_FALSE(panel1.contains(QStringLiteral("1 联机"))) << qPrintable(panel1.join('\n'));
    EXPECT_TRUE(panel1.last().startsWith(QStringLiteral("1 脱机")) || panel1.last() == QStringLiteral("1 保护255 *"))
        << qPrintable(panel1.last());
    EXPECT_EQ(device->ControllerObject().Status(), kStatusContactLost);
}

}  // namespace
