// The five group rules over the block results of a group.
#include "plugins/testmethod/common/run/GroupRules.h"
#include "plugins/testmethod/common/TestText.h"

#include "tests/testmethod/TestSystem.h"

#include <gtest/gtest.h>

#include <vector>

using namespace TestMethod;

namespace {

// One table row: the rule name, the block count ks, the qd rounding setting, the blocks' second
// texts, the expected group texts, and the indexes of the blocks expected to end up Excluded.
struct RuleCase
{
    const char* name;
    const char* rule;
    int ks;
    const char* qd;
    std::vector<const char*> text2; // the blocks' second texts (first texts: "1".."n")
    const char* text1;              // expected group texts
    const char* text2Expected;
    std::vector<int> excluded;      // blocks marked Excluded
};

// The text the table expects when a rule gives no valid result. The inputs also use it, with a
// trailing *, for a starred block.
const char* const kInvalid = "结果无效";

std::vector<RuleCase> Cases()
{
    // Worked rows: R01 on 25, 34, 36 has median 34, and 25 lies about 26% below it, beyond 15%, so
    // the result is the median. R01 with qd 500 rounds the mean 30466.7 to 30500. R02 drops the
    // single 13 among five 10s and marks it. R12 on 5, 10, 15 finds two blocks off, voids the
    // result and marks the first.
    return {
        {"R00OneValidBlockChangesNothing", "R00", 3, "1", {"30", "结果无效*", "0"}, "", kInvalid, {}},
        {"R00MeanOfTheValidBlocks", "R00", 3, "1", {"30", "0", "31"}, "2.0", "31", {}},
        {"R01NoneOffGivesTheMean", "R01", 3, "%.2f", {"30", "34", "36"}, "", "33.33", {}},
        {"R01LowOffGivesTheMedian", "R01", 3, "%.2f", {"25", "34", "36"}, "", "34.00", {}},
        {"R01BothOffIsInvalid", "R01", 3, "%.2f", {"25", "34", "45"}, "", kInvalid, {}},
        {"R01NumericQdRoundsTheMean", "R01", 3, "500", {"30000", "30400", "31000"}, "", "30500", {}},
        {"R01ZeroQdCountsAsOne", "R01", 3, "0", {"30", "34", "36"}, "", "33", {}},
        {"R01ExactlyFifteenPercentIsNotOff", "R01", 3, "1", {"85", "100", "115"}, "", "100", {}},
        {"R01JustBeyondFifteenPercentIsOff", "R01", 3, "1", {"84.9", "100", "101"}, "", "100", {}},
        {"R01OnTwoBlocksFallsBackToTheMean", "R01", 3, "1", {"30", "33"}, "1.5", "32", {}},
        {"R02OneFarBlockLeaves", "R02", 6, "1", {"10", "10", "10", "10", "10", "13"}, "", "10", {5}},
        {"R02NoneOffGivesTheMean", "R02", 6, "0.1", {"10", "10", "10", "10", "11", "11"}, "", "10.3", {}},
        {"R02ASecondOffVoidsTheResult", "R02", 6, "1", {"10", "10", "10", "10", "8.5", "14"}, "", kInvalid, {4, 5}},
        {"R12OneOffIsLeftOutUnmarked", "R12", 3, "1", {"10", "10", "12"}, "", "10", {}},
        {"R12ExactlyTenPercentIsNotOff", "R12", 3, "1", {"9", "10", "11"}, "", "10", {}},
        {"R12TwoOffMarksTheFirst", "R12", 3, "1", {"5", "10", "15"}, "", kInvalid, {0}},
        {"R11OneStarredKeepsTheOtherTwo", "R11", 3, "0.1", {"30", "结果无效*", "33"}, "", "31.5", {}},
        {"R11OtherTwoTooFarApartIsInvalid", "R11", 3, "1", {"30", "结果无效*", "35"}, "", kInvalid, {}},
        {"R11TwoStarredIsInvalid", "R11", 3, "1", {"30*", "结果无效*", "33"}, "", kInvalid, {}},
        {"R11NoneStarredIsTheMedianRule", "R11", 3, "1", {"25", "34", "36"}, "", "34", {}},
        {"R11OtherCountsAverageTheUnstarred", "R11", 4, "1", {"30", "x*", "33", "36"}, "2.7", "33", {}},
        {"UnknownRuleAppliesNone", "R99", 3, "1", {"30", "34", "36"}, "", kInvalid, {}},
        {"RuleNamesIgnoreCase", "r01", 3, "1", {"30", "34", "36"}, "", "33", {}},
    };
}

class GroupRules : public ::testing::TestWithParam<RuleCase>
{
};

} // namespace

TEST_P(GroupRules, GiveTheTabledTextsAndMarks)
{
    const RuleCase& c = GetParam();
    std::vector<TQDData> blocks;
    for (size_t i = 0; i < c.text2.size(); ++i) {
        TQDData b;
        b.Text1 = QString::number(i + 1);
        b.Text2 = Utf8(c.text2[i]);
        // Starting every mark at true checks that each rule clears the marks it does not set; a
        // rule that skipped the clearing would put every block in the excluded list.
        b.Excluded = true; // every rule starts from clear marks
        blocks.push_back(b);
    }
    // Fields in order: rule name, the first-text pattern %.1f, qd, ks. For example, the R00 row's
    // 2.0 is the mean of the valid blocks' first texts, 1 and 3, under that pattern.
    TGroupRuleSettings s{QString::fromLatin1(c.rule), QStringLiteral("%.1f"), QString::fromLatin1(c.qd), c.ks};
    const TGroupResult r = ApplyGroupRule(s, blocks);
    EXPECT_EQ(r.Text1, Utf8(c.text1));
    EXPECT_EQ(r.Text2, Utf8(c.text2Expected));
    std::vector<int> excluded;
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].Excluded)
            excluded.push_back(int(i));
    // The indexes are collected in ascending order, so the table must list them in that order too.
    EXPECT_EQ(excluded, c.excluded);
}

INSTANTIATE_TEST_SUITE_P(Table, GroupRules, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST(GroupRuleFormat, QdIsARoundingStepWhenANumberAndAPatternOtherwise)
{
    // 30333.3 / 500 ≈ 60.67, which rounds to 61 steps, giving 30500. In the 0.1 row, 10.25 is
    // 102.5 steps, taken to the even 102.
    EXPECT_EQ(FormatQd(QStringLiteral("500"), 30333.3), "30500");
    EXPECT_EQ(FormatQd(QStringLiteral("1"), 10.5), "10") << "halves to even";
    EXPECT_EQ(FormatQd(QStringLiteral("1"), 11.5), "12");
    EXPECT_EQ(FormatQd(QStringLiteral("0.1"), 10.25f), "10.2");
    EXPECT_EQ(FormatQd(QStringLiteral("%.0f"), 33.333), "33");
    EXPECT_EQ(FormatQd(QStringLiteral("%.2f"), 2.675), "2.68") << "the library's rounding: halves away from zero";
}
