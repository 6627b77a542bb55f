// The main program against vek-sim through UDPDLL.so when the controller's
// frames are not what they should be: a controller paused near the break
// (its frames come again across a gap), frames split over two datagrams,
// and a flood of garbage from the controller's own address and port.
#include "tests/support/E2EProgram.h"

#include <algorithm>
#include <csignal>

using namespace e2etest;

namespace {

class LinkFaults : public E2EProgram
{
protected:
    // Each case sets the program up with its own test (SetUpStrength, SetUpModulus).
    void SetUp() override {}
    // The strength test alone, one block per group at 1 MPa/s (22.5 kN/s over
    // the 150 mm cube); vek-sim with its console; contact lost after 10 s.
    void SetUpStrength()
    {
        SetUpProgram({"device/Vek.so", "UDPDLL.so", "test/Kelt.so", "test/xml/KELT01.xml", "test/index/Kelt.mdb",
                      "test/data/Kelt.mdb"},
                     {"--console"});
        ASSERT_NO_FATAL_FAILURE(PointDeviceAt(sim->UdpPort(), DeviceDefinition::Built, 10000));
        pugi::xml_document test;
        ASSERT_TRUE(LoadXMLFile(test, Path("test/xml/KELT01.xml")));
        pugi::xml_node root = test.document_element();
        Set(Item(root, "PARAM", "ZH"), "K001");
        Set(Item(root, "PARAM", "KS"), "1");
        Set(Item(root, "PARAM", "SD"), "1");
        Set(Item(root, "PROTECT", "P01"), "1000");
        ASSERT_TRUE(SaveXMLFile(test, Path("test/xml/KELT01.xml")));
    }
    // The modulus test alone: cycles between 10 and 50 kN at 2 MPa/s (45 kN/s),
    // 1 s holds, then the rise to the break; contact lost after 10 s.
    void SetUpModulus()
    {
        SetUpProgram({"device/Vek.so", "UDPDLL.so", "test/Lumo.so", "test/xml/LUMO01.xml", "test/index/Lumo.mdb",
                      "test/data/Lumo.mdb"});
        ASSERT_NO_FATAL_FAILURE(PointDeviceAt(sim->UdpPort(), DeviceDefinition::Built, 10000));
        pugi::xml_document test;
        ASSERT_TRUE(LoadXMLFile(test, Path("test/xml/LUMO01.xml")));
        pugi::xml_node root = test.document_element();
        Set(Item(root, "PARAM", "ZH"), "G001");
        Set(Item(root, "PARAM", "LX"), "1");
        Set(Item(root, "PARAM", "SD"), "2");
        Set(Item(root, "PARAM", "P02"), "10");
        Set(Item(root, "PARAM", "P03"), "50");
        Set(Item(root, "PARAM", "P08"), "1");
        Set(Item(root, "PARAM", "P09"), "1");
        Set(Item(root, "PROTECT", "P01"), "1000");
        pugi::xml_node tp = root.child("TESTPARAMLIST").first_child();
        Set(tp.find_child_by_attribute("key", "TP23"), "0");
        Set(tp.find_child_by_attribute("key", "TP30"), "100");
        Set(tp.find_child_by_attribute("key", "TP34"), "False");
        ASSERT_TRUE(SaveXMLFile(test, Path("test/xml/LUMO01.xml")));
    }
    // The controller paused 5 s at force N on the rise (shorter than its
    // lost-contact time of 10 s); the specimen, breaking at 150 kN, fails
    // meanwhile. The run must end as at a lost link, the block not kept.
    void PauseBeforeTheBreak(ITest& test, double force)
    {
        dialog.answers = {false};  // the block is not kept when asked
        ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
        ASSERT_TRUE(TickUntil([force] { return Force() >= force; }, 60000)) << int(sys().TestState());
        ASSERT_EQ(sys().TestState(), tsTest);
        Signal(SIGSTOP);
        TickUntil([] { return sys().TestState() != tsTest; }, 5000);
        Signal(SIGCONT);
        ASSERT_EQ(sys().TestState(), tsTest) << "5 s of silence is not yet a lost link";
        ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 10000));
        EXPECT_TRUE(ErrorSays("与控制器失去联系")) << qPrintable(dialog.calls.join('\n'));
        EXPECT_TRUE(dialog.calls.contains(U("ask: 提示|是否保存试验数据?"))) << qPrintable(dialog.calls.join('\n'));
        EXPECT_EQ(Value("SELECT COUNT(*) FROM param").toInt(), 0) << "no break across the gap";
    }
};

} // namespace

// About 20 s.
TEST_F(LinkFaults, AStrengthBlockPausedNearItsBreakEndsAsALostLinkNotABreak)
{
    ASSERT_NO_FATAL_FAILURE(SetUpStrength());
    ITest& test = Start();
    PauseBeforeTheBreak(test, 130000);
}

// About 25 s.
TEST_F(LinkFaults, AModulusBlockPausedInItsLastRiseEndsAsALostLinkNotABreak)
{
    ASSERT_NO_FATAL_FAILURE(SetUpModulus());
    ITest& test = Start();
    PauseBeforeTheBreak(test, 125000);
}

// About 15 s: three frames reporting 200 kN, each split over two datagrams,
// while the specimen is at 100 kN; it breaks at 150 kN.
TEST_F(LinkFaults, AFrameSplitOverTwoDatagramsIsNoReading)
{
    ASSERT_NO_FATAL_FAILURE(SetUpStrength());
    ITest& test = Start();
    double highest = 0;
    afterTick = [&highest] { highest = std::max(highest, Force()); };
    ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([] { return Force() >= 100000; }, 30000)) << int(sys().TestState());
    for (int i = 0; i < 3; ++i) {
        sim->Command(QStringLiteral("split 200000"));
        TickUntil([] { return false; }, 200);
    }
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 20000));
    EXPECT_EQ(Errors(), QStringList());
    EXPECT_LE(highest, 151000) << "no reading of the split frames";
    EXPECT_NEAR(Value("SELECT yxlz FROM param WHERE bmxh=1").toDouble(), 150, 1.5) << "the true break, kN";
}

// About 20 s: 100,000 datagrams of garbage from the controller's address
// and port during the rise. The run goes on with the true readings or ends
// as at a lost link; no forged value becomes a reading.
TEST_F(LinkFaults, AFloodOfGarbageMakesNoReading)
{
    ASSERT_NO_FATAL_FAILURE(SetUpStrength());
    ITest& test = Start();
    double highest = 0;
    double lowest = 0;
    afterTick = [&] {
        highest = std::max(highest, Force());
        lowest = std::min(lowest, Force());
    };
    dialog.answers = {false};
    ASSERT_TRUE(test.Run()) << qPrintable(dialog.calls.join('\n'));
    ASSERT_TRUE(TickUntil([] { return Force() >= 60000; }, 30000)) << int(sys().TestState());
    sim->Command(QStringLiteral("garbage 100000"));
    ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 30000));
    EXPECT_LE(highest, 151000);
    EXPECT_GE(lowest, -1000);
    const int stored = Value("SELECT COUNT(*) FROM param").toInt();
    if (ErrorSays("与控制器失去联系")) {
        EXPECT_EQ(stored, 0);
    } else {
        EXPECT_EQ(Errors(), QStringList());
        EXPECT_NEAR(Value("SELECT yxlz FROM param WHERE bmxh=1").toDouble(), 150, 1.5) << "the true break, kN";
    }
}
