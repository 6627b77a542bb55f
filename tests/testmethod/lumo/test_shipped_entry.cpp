// The entry settings of the shipped modulus test against the climb of its
// first step at the default tick: whatever the phase of the ticks, and with
// a tick late, a block begins recording.
#include "tests/testmethod/RunFixture.h"

#include "package/registry/Sys.h"

#include <algorithm>

using namespace TestMethod;
using tmfakes::RunFixture;

namespace {

class ShippedEntry : public RunFixture
{
};

} // namespace

TEST_F(ShippedEntry, TheModulusTestBeginsRecordingAtAnyPhaseOfTheDefaultTick)
{
    // The first step of the shipped definition climbs at 0.5 MPa/s over the
    // 150 mm cube (11.25 kN/s) to F0 = 11.25 kN and holds it; the entry
    // force is 5 kN. Ticks of 0.2 s, the climb begun at any moment between
    // two of them, one tick late by 0.4 s or none.
    constexpr double kRate = 11.25; // kN/s
    for (int phase = 0; phase < 200; phase += 20) {
        for (int late : {0, 400}) {
            SCOPED_TRACE(QStringLiteral("phase %1 ms, late %2 ms").arg(phase).arg(late).toStdString());
            LoadRun();
            ASSERT_TRUE(test->Run());
            double t = phase / 1000.0;
            for (int tick = 0; tick < 30 && sys().TestState() == tsBefore; ++tick) {
                const int ms = tick == 2 ? 200 + late : 200;
                t += ms / 1000.0;
                Tick(std::min(kRate * t, 11.25), ms);
            }
            EXPECT_EQ(sys().TestState(), tsEntry) << qPrintable(Status(5));
            test->Stop();
            Tick(0);
            TearDown();
            SetUp();
        }
    }
}

