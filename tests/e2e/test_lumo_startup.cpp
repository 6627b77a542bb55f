// The main program's start-up with the device plug-in and the elastic-modulus
// test plug-in on a copy of the program folder, the default device pointed at
// vek-sim: the default test is selected, opens its databases from the
// templates and binds to the default device's channels, and its commands
// reach the controller.
#include "ShellFixture.h"

#include "VekSimProcess.h"

#include "files/PackedXml.h"

using namespace shelltest;

namespace {

class LumoStartUp : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        QDir root(Path(QString()));
        ASSERT_TRUE(root.mkpath("test/index"));
        ASSERT_TRUE(root.mkpath("test/data"));
        for (const char* name : {"device/Vek.so", "UDPDLL.so", "test/Lumo.so", "test/xml/LUMO01.xml",
                                 "test/index/Lumo.mdb", "test/data/Lumo.mdb"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(OSTRANA_PROGRAM_DIR "/") + QString::fromLatin1(name),
                                    Path(QString::fromLatin1(name))))
                << name;
        sim = std::make_unique<VekSimProcess>(QStringLiteral(VEK_SIM_PATH),
                                              QStringList{"--udp", "127.0.0.1:0", "--failure-load", "250000"});
        ASSERT_GT(sim->UdpPort(), 0) << sim->Where().toStdString();
        pugi::xml_document device;
        ASSERT_TRUE(LoadXMLFile(device, QStringLiteral(OSTRANA_PROGRAM_DIR "/device/xml/VEK01.xml")));
        device.document_element().child("DEVICESETTINGS").attribute("port").set_value(sim->UdpPort());
        ASSERT_TRUE(SaveXMLFile(device, Path("device/xml/VEK01.xml")));
        AutoLogin();
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        sim.reset();
    }

    std::unique_ptr<VekSimProcess> sim;
};

TEST_F(LumoStartUp, TheDefaultTestBindsToTheDefaultDevice)
{
    Window().FormCreate();
    EXPECT_EQ(dialog.calls, QStringList()) << "nothing reported";
    ITest* test = sys().Test();
    ASSERT_NE(test, nullptr) << "the start-up selects the default test";
    EXPECT_EQ(test->GetKey(), "LUMO01");
    EXPECT_TRUE(QFile::exists(Path("index/LUMO01.mdb"))) << "made from the plug-in's template";
    EXPECT_TRUE(QFile::exists(Path("data/LUMO01.mdb")));
    for (const char* key : {"LUMO01.ECTIME", "LUMO01.ECSTRENGTH"})
        EXPECT_GE(sys().ChannelManager()->IndexOf(QString::fromLatin1(key)), 0) << key;
    EXPECT_GE(sys().ControlChannelManager()->IndexOf(QStringLiteral("LUMO01.ECCSTRENGTH")), 0);

    // Bound to the device's force channel: its controller takes the commands.
    EXPECT_TRUE(test->SendProtect(QString()));
    EXPECT_TRUE(test->Up());
    EXPECT_TRUE(test->Stop());
    EXPECT_EQ(sys().TestState(), tsNone);
    EXPECT_EQ(dialog.calls, QStringList()) << "nothing reported";
}

} // namespace
