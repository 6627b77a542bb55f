// The strength test's block result (failure force and strength) and its
// group rules: R00 the plain mean over every block, R11 over starred blocks.
#include "plugins/testmethod/kelt/StrengthResult.h"
#include "plugins/testmethod/common/TestText.h"

#include "tests/testmethod/TestSystem.h"

#include <gtest/gtest.h>

#include <vector>

using namespace TestMethod;

namespace {

struct StrengthCase
{
    const char* name;
    float peak; // N
    float area; // mm²
    float xs;
    double k;
    const char* lz;
    const char* qd;
    const char* force;
    const char* strength;
};

class BlockStrength : public ::testing::TestWithParam<StrengthCase>
{
};

TEST_P(BlockStrength, ForceInTheDisplayUnitAndStrengthInMPa)
{
    const StrengthCase& c = GetParam();
    TStrengthInput input;
    input.PeakLoad = c.peak;
    input.Area = c.area;
    input.XS = c.xs;
    input.K = c.k;
    input.Lz = QString::fromUtf8(c.lz);
    input.Qd = QString::fromUtf8(c.qd);
    const TStrengthTexts texts = StrengthTexts(input);
    EXPECT_EQ(texts.Force, QString::fromUtf8(c.force));
    EXPECT_EQ(texts.Strength, QString::fromUtf8(c.strength));
}

INSTANTIATE_TEST_SUITE_P(
    Kelt, BlockStrength,
    ::testing::Values(
        // 675 kN over a 150 mm cube: 30 MPa.
        StrengthCase{"Cube150", 675000, 22500, 1, 1000, "%.2f", "%.1f", "675.00", "30.0"},
        // The coefficient of a 100 mm cube scales the strength, not the force.
        StrengthCase{"Cube100Coefficient", 380000, 10000, 0.95f, 1000, "%.2f", "%.1f", "380.00", "36.1"},
        // Shown in newtons the force is not divided.
        StrengthCase{"ForceInNewtons", 12345, 100, 1, 1, "%.0f", "%.2f", "12345", "123.45"},
        StrengthCase{"AreaZeroKeepsTheForce", 500000, 0, 1, 1000, "%.1f", "%.1f", "500.0", "面积为零"},
        StrengthCase{"NoLoad", 0, 22500, 1, 1000, "%.2f", "%.1f", "0.00", "0.0"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RuleCase
{
    const char* name;
    const char* rule;
    int ks;
    std::vector<const char*> text1;
    std::vector<const char*> text2;
    const char* group1;
    const char* group2;
    std::vector<int> excluded;
};

class StrengthRules : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(StrengthRules, GroupTextsFromTheBlocks)
{
    const RuleCase& c = GetParam();
    std::vector<TQDData> blocks;
    for (size_t i = 0; i < c.text2.size(); ++i)
        blocks.push_back({QString::fromUtf8(c.text1[i]), QString::fromUtf8(c.text2[i]), true});
    TGroupRuleSettings settings;
    settings.Rule = QString::fromLatin1(c.rule);
    settings.Lz = QStringLiteral("%.2f");
    settings.Qd = QStringLiteral("%.1f");
    settings.KS = c.ks;
    const TGroupResult result = StrengthGroupRule(settings, blocks);
    EXPECT_EQ(result.Text1, QString::fromUtf8(c.group1));
    EXPECT_EQ(result.Text2, QString::fromUtf8(c.group2));
    std::vector<int> excluded;
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].Excluded)
            excluded.push_back(int(i));
    EXPECT_EQ(excluded, c.excluded) << "every earlier mark is cleared";
}

const char* const kInvalid = "结果无效";

INSTANTIATE_TEST_SUITE_P(
    Kelt, StrengthRules,
    ::testing::Values(
        RuleCase{"R00MeanOfEveryBlock", "R00", 3, {"600", "650", "700"}, {"26.7", "28.9", "31.1"}, "650.00", "28.9", {}},
        // No validity filter: a block without an area counts as 0 in the mean.
        RuleCase{"R00AreaZeroCountsAsZero", "R00", 3, {"600", "650", "700"}, {"30", "面积为零", "33"}, "650.00", "21.0", {}},
        RuleCase{"R00StarredCountsAsZero", "r00", 2, {"600", "700"}, {"*30", "33"}, "650.00", "16.5", {}},
        RuleCase{"R00OneBlockIsItsOwnMean", "R00", 3, {"600"}, {"26.7"}, "600.00", "26.7", {}},
        RuleCase{"R00NoBlockGivesNothing", "R00", 3, {}, {}, "", kInvalid, {}},
        // R11, three of three: the starred block is left out when the other two agree within 15 %.
        RuleCase{"R11OneStarredTwoAgree", "R11", 3, {"600", "650", "700"}, {"30", "*29", "33"}, "", "31.5", {}},
        RuleCase{"R11OneStarredTwoApart", "R11", 3, {"600", "650", "700"}, {"30", "*29", "35"}, "", kInvalid, {}},
        RuleCase{"R11TwoStarredIsInvalid", "R11", 3, {"600", "650", "700"}, {"*30", "*29", "33"}, "", kInvalid, {}},
        RuleCase{"R11NoneStarredIsTheMedianRule", "R11", 3, {"600", "650", "700"}, {"25", "34", "36"}, "", "34.0", {}},
        // Other counts: the mean of the unstarred blocks.
        RuleCase{"R11FiveBlocksUnstarredMean", "R11", 5, {"4", "5", "6", "7", "8"}, {"4", "*5", "6", "7", "*8"}, "5.67", "5.7", {}},
        // The modulus rules read the strength texts the same way.
        RuleCase{"R01LowOffGivesTheMedian", "R01", 3, {"600", "650", "700"}, {"25", "34", "36"}, "", "34.0", {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
