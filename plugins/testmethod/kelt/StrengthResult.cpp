/*
 * Computes the strength test's per-block texts and its group result. A block's force and strength
 * are formatted from its peak load, and the group rule either averages the blocks' texts or hands
 * over to ApplyGroupRule. R00 is averaged here, and so are R01, R02 and R12 when the group does
 * not have their size.
 */
#include "plugins/testmethod/kelt/StrengthResult.h"

#include "plugins/testmethod/common/definition/NumberText.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/files/Format.h"

namespace TestMethod {

TStrengthTexts StrengthTexts(const TStrengthInput& input)
{
    TStrengthTexts texts;
    texts.Force = Format(input.Lz, {double(input.PeakLoad) / input.K});
    if (input.Area == 0)
        texts.Strength = Utf8("面积为零");
    else
        texts.Strength = Format(input.Qd, {double(input.PeakLoad / input.Area * input.XS)});
    return texts;
}

TGroupResult StrengthMeanRule(const TGroupRuleSettings& settings, std::span<TQDData> blocks)
{
    TGroupResult result;
    // Marks are cleared first so that no block stays left out from an earlier rule, since R00
    // averages all of them.
    for (TQDData& block : blocks)
        block.Excluded = false;
    if (blocks.empty())
        return result;
    double force = 0, strength = 0;
    for (const TQDData& block : blocks) {
        // A text that is not a number adds 0 but still counts in n: 30, 32 and "面积为零" give 62 / 3.
        force += TextToFloat(block.Text1, 0);
        strength += TextToFloat(block.Text2, 0);
    }
    const double n = double(blocks.size());
    result.Text1 = Format(settings.Lz, {force / n});
    result.Text2 = Format(settings.Qd, {strength / n});
    return result;
}

TGroupResult StrengthGroupRule(const TGroupRuleSettings& settings, std::span<TQDData> blocks)
{
    // R01, R02 and R12 fall back to R00 when the group is not of their size:
    // this test's R00, the strength mean.
    const QString rule = settings.Rule.toUpper();
    const size_t n = blocks.size();
    // R01 and R12 apply only when exactly three blocks are done and settings.KS is also 3, and R02
    // only at six and 6; otherwise they fall to the mean.
    const bool three = n == 3 && settings.KS == 3;
    const bool six = n == 6 && settings.KS == 6;
    if (rule == QLatin1String("R00") || (rule == QLatin1String("R01") && !three)
        || (rule == QLatin1String("R02") && !six) || (rule == QLatin1String("R12") && !three))
        return StrengthMeanRule(settings, blocks);
    return ApplyGroupRule(settings, blocks);
}

} // namespace TestMethod
