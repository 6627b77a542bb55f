// Lumo.so as the start-up loads it: the type registered under the library's
// file name, the default test selected, run commands and unloaded.
#include "tests/testmethod/TestSystem.h"

#include <QFile>

#include <gtest/gtest.h>

// Loads the plugin and the default test the way start-up does, then runs and unloads that test
// twice.
TEST(LumoPlugin, TheStartUpLoadsItAndTheDefaultTestComesAndGoesWhole)
{
    // The callback copies the built library and the default definition into the scratch program
    // folder before the system is built, so start-up finds both. A failed copy ends the test at
    // once.
    tmfakes::TestSystem system([](tmfakes::TestSystem& s) {
        ASSERT_TRUE(QFile::copy(OSTRANA_PROGRAM_DIR "/test/Lumo.so", s.Path("test/Lumo.so")));
        ASSERT_TRUE(QFile::copy(OSTRANA_PROGRAM_DIR "/test/xml/LUMO01.xml", s.Path("test/xml/LUMO01.xml")));
    });
    // An empty dialog call list means loading opened no report.
    EXPECT_EQ(system.window.dialog.calls, QStringList()) << "loaded without a report";
    ASSERT_EQ(sys().TestTypeManager()->IndexOf("Lumo.so"), 0);
    EXPECT_EQ(sys().TestTypeManager()->GetItem(0)->GetKey(), "Lumo.so");
    ASSERT_GE(sys().TestManager()->IndexOf("LUMO01"), 0);
    tmfakes::Machine& machine = system.InstallMachine();

    // A second round shows that unloading leaves nothing behind that would get in the way of
    // running the test again. After each UnRunTest, the UI item and the channels named with the
    // test's key prefix are gone.
    for (int round = 0; round < 2; ++round) {
        sys().RunTest("LUMO01");
        ITest* test = sys().Test();
        ASSERT_NE(test, nullptr);
        EXPECT_EQ(test->GetKey(), "LUMO01");
        EXPECT_EQ(test->GetFileName(), system.Path("test/xml/LUMO01.xml"));
        EXPECT_GE(sys().UIManager()->IndexOf("LUMO01.KDVUITESTPARAM"), 0);
        EXPECT_GE(sys().ChannelManager()->IndexOf("LUMO01.ECSTRENGTH"), 0);
        EXPECT_TRUE(test->Up()) << "bound to the machine's load channel";
        EXPECT_TRUE(test->SendProtect(QString()));
        EXPECT_TRUE(test->Stop());
        sys().UnRunTest();
        EXPECT_EQ(sys().Test(), nullptr);
        EXPECT_EQ(sys().UIManager()->IndexOf("LUMO01.KDVUITESTPARAM"), -1) << "round " << round;
        EXPECT_EQ(sys().ChannelManager()->IndexOf("LUMO01.ECSTRENGTH"), -1);
        EXPECT_EQ(sys().ControlChannelManager()->IndexOf("LUMO01.ECCSTRENGTH"), -1);
    }
    // Each round's Up and Stop reached the machine's controller exactly once, so each appears
    // twice over both rounds.
    EXPECT_EQ(machine.device.controller.calls.count("Up 1"), 2);
    EXPECT_EQ(machine.device.controller.calls.count("Stop"), 2);
}
