// The age of the frames a run takes: a frame that waited for a tick held up
// is as old as the hold, a fresh one after it is not; the controller's clock
// is trusted only as far as the ticks allow.
#include "plugins/testmethod/common/run/FrameAge.h"

#include <gtest/gtest.h>

#include <vector>

using TestMethod::TFrameAge;

namespace {

struct Taken
{
    qint64 now;       // ms of the program's clock
    double frameTime; // s of the controller's clock
    double age;       // s expected
};

struct AgeCase
{
    const char* name;
    std::vector<Taken> takes;
};

class FrameAges : public ::testing::TestWithParam<AgeCase>
{
};

TEST_P(FrameAges, FollowTheFramesStamps)
{
    TFrameAge age;
    int n = 0;
    for (const Taken& t : GetParam().takes) {
        age.Take(t.now, t.frameTime);
        EXPECT_NEAR(age.Age(), t.age, 1e-9) << "take " << n;
        ++n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameAges,
    ::testing::Values(
        AgeCase{"FreshFramesAtEveryTick", {{1000, 50.0, 0}, {1200, 50.2, 0}, {1400, 50.4, 0}}},
        // Read 0.1 s after the tick before, taken 1.6 s after it; then the frames read after the hold.
        AgeCase{"AHeldTick", {{1000, 50.0, 0}, {1200, 50.2, 0}, {2800, 50.3, 1.5}, {3000, 52.0, 0}, {3200, 52.2, 0}}},
        // Frames a little apart from the ticks: the age of the later one.
        AgeCase{"Jitter", {{1000, 50.0, 0}, {1200, 50.15, 0.05}, {1400, 50.4, 0}}},
        // A controller's clock running at half speed (a wrong time factor):
        // never more than the two spans before.
        AgeCase{"ASlowClock", {{1000, 50.0, 0}, {1200, 50.1, 0.1}, {1400, 50.2, 0.2}, {1600, 50.3, 0.3}, {1800, 50.4, 0.4},
                               {2000, 50.5, 0.4}}},
        // A clock that went back starts the count afresh.
        AgeCase{"AClockThatWentBack", {{1000, 50.0, 0}, {2600, 50.1, 1.5}, {2800, 0.2, 0}, {3000, 0.4, 0}}}),
    [](const ::testing::TestParamInfo<AgeCase>& info) { return std::string(info.param.name); });

TEST(FrameAge, OnlyAFrameOlderThanTheTicksJitterCountsAsLate)
{
    TFrameAge age;
    age.Take(1000, 50.0);
    age.Take(1200, 50.12);
    EXPECT_NEAR(age.Age(), 0.08, 1e-9);
    EXPECT_EQ(age.Late(), 0) << "within the tick's jitter";
    age.Take(1700, 50.22);
    EXPECT_NEAR(age.Late(), 0.48, 1e-9);
    age.Reset();
    age.Take(5000, 10.0);
    EXPECT_EQ(age.Age(), 0) << "a new run starts the count";
}

} // namespace
