// The wait for the entry force: arming, and the rising-readings rule.
#include "plugins/testmethod/common/run/EntryWait.h"

#include <gtest/gtest.h>

#include <vector>

using TestMethod::TEntryWait;

namespace {

// One row of the table: the rise count given to Reset, the readings offered one per tick, and the
// tick on which Offer first returns true.
struct EntryCase
{
    const char* name;
    int riseSamples;
    std::vector<float> loads; // one reading a tick, entry force 100 N
    int beginsAt;             // the tick (from 0) where loading begins; -1 never
};

// Produces the readings 100, 101, … up to 100 + count − 1, so every reading is at the entry force
// and each one is above the last.
std::vector<float> Rising(int count)
{
    std::vector<float> loads;
    for (int i = 0; i < count; ++i)
        loads.push_back(100 + float(i));
    return loads;
}

std::vector<EntryCase> Cases()
{
    // The last row asks for 1000 rising readings. Reset bounds that to kSlots, so loading begins
    // on tick kSlots, which the 70 readings have to reach.
    return {
        {"NoReadingsAskedBeginsOnTheArmingTick", 0, {50, 99, 100, 101}, 2},
        {"BelowTheEntryForceNeverBegins", 0, {50, 60, 99.9f}, -1},
        {"ThreeRisingBeginOnTheFourthArmedTick", 3, {50, 100, 110, 120, 130, 140}, 4},
        {"AFlatReadingWaitsUntilItLeavesTheWindow", 3, {100, 110, 110, 120, 130, 140}, 4},
        {"TheOldestKeptMustBeAtTheEntryForce", 2, {100, 90, 95, 99, 105, 110}, 5},
        {"ArmedStaysArmedWhenTheLoadFallsBack", 0, {100, 20}, 0},
        {"MoreThanTheSlotsIsBoundedToThem", 1000, Rising(70), TEntryWait::kSlots},
    };
}

class EntryWait : public ::testing::TestWithParam<EntryCase>
{
};

} // namespace

TEST_P(EntryWait, BeginsLoadingOnTheTabledTick)
{
    const EntryCase& c = GetParam();
    TEntryWait wait;
    wait.Reset(100, c.riseSamples);
    int began = -1;
    // Offer gets tick × 0.1 s as its time. The loop stops at the first true, so later readings
    // cannot change the result.
    for (size_t i = 0; i < c.loads.size() && began < 0; ++i)
        if (wait.Offer(float(i) * 0.1f, c.loads[i]))
            began = int(i);
    EXPECT_EQ(began, c.beginsAt);
}

INSTANTIATE_TEST_SUITE_P(Table, EntryWait, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

TEST(EntryWaitBuffer, KeepsTheNewestReadingsOldestFirst)
{
    TEntryWait wait;
    wait.Reset(100, 3);
    for (float load : {100.0f, 101.0f, 102.0f})
        EXPECT_FALSE(wait.Offer(load / 100, load));
    EXPECT_TRUE(wait.Offer(1.03f, 103));
    // Four readings were offered to three slots, so the first was dropped and Reading(0) is the
    // oldest one kept, 101.
    ASSERT_EQ(wait.Kept(), 3);
    EXPECT_EQ(wait.Reading(0).Load, 101);
    EXPECT_EQ(wait.Reading(2).Load, 103);
    EXPECT_FLOAT_EQ(wait.Reading(2).Time, 1.03f);

    // The second Reset clamps 1000 to kSlots and clears the armed state left over from the first
    // run.
    wait.Reset(100, 1000);
    EXPECT_EQ(wait.RiseSamples(), TEntryWait::kSlots);
    EXPECT_FALSE(wait.Armed()) << "a reset disarms";
}
