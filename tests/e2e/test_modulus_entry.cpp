// The shipped modulus test, as the default installation runs it (vek-sim
// with its default frame every 50 ms, the main window's tick of 0.2 s),
// started block after block: each begins recording. The first step climbs
// from the entry force to F0 in about half a second and then holds, so the
// entry has two or three ticks to find its readings.
//
// OSTRANA_ENTRY_BLOCKS sets how many blocks are started (3 by default, about
// 4 s each); the entry was tried with 20 in a row by hand.
#include "tests/support/E2EProgram.h"

#include <cstdio>

using namespace e2etest;

namespace {

class ModulusEntry : public E2EProgram
{
protected:
    void SetUp() override
    {
        SetUpProgram({"device/Vek.so", "UDPDLL.so", "test/Lumo.so", "test/xml/LUMO01.xml", "test/index/Lumo.mdb",
                      "test/data/Lumo.mdb"},
                     {"--failure-load", "250000"});
        SetTick("0.2"); // the default installation's tick
    }
};

} // namespace

TEST_F(ModulusEntry, EveryBlockOfTheShippedTestBeginsRecording)
{
    const int blocks = qEnvironmentVariableIsSet("OSTRANA_ENTRY_BLOCKS") ? qEnvironmentVariableIntValue("OSTRANA_ENTRY_BLOCKS") : 3;
    StartProgram();
    ITest* test = sys().Test();
    ASSERT_NE(test, nullptr);
    ASSERT_EQ(test->GetKey(), QStringLiteral("LUMO01"));
    int recording = 0;
    for (int block = 0; block < blocks; ++block) {
        SCOPED_TRACE(block);
        ASSERT_TRUE(test->Run()) << qPrintable(dialog.calls.join('\n'));
        if (TickUntil([] { return sys().TestState() == tsTest || sys().TestState() == tsStop; }, 8000)
            && sys().TestState() == tsTest)
            ++recording;
        else
            ADD_FAILURE() << "no entry, force " << Force() << ": " << qPrintable(dialog.calls.join('\n'));
        // The block is stopped before its first hold ends and the piston
        // lowered, so that the next one starts from no force.
        test->Stop();
        ASSERT_TRUE(TickUntil([] { return sys().TestState() == tsNone; }, 2000));
        ASSERT_TRUE(test->Position());
        ASSERT_TRUE(TickUntil([] { return Force() < 500; }, 5000)) << Force();
    }
    EXPECT_EQ(recording, blocks);
    std::printf("[ entry ] %d of %d blocks began recording\n", recording, blocks);
    EXPECT_EQ(Errors(), QStringList());
}
