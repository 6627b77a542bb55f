/*
 * Works out a group's two result texts from the texts of its done blocks. ApplyGroupRule clears
 * every block's Excluded mark and picks a rule by name, block count and KS. When the count does
 * not fit a sized rule, it falls back to the plain mean. Each rule either fills the result or
 * leaves the invalid default, and may mark blocks Excluded. FormatQd prints a value, rounded to
 * Qd's step when Qd is a number.
 */
#include "plugins/testmethod/common/run/GroupRules.h"

#include "plugins/testmethod/common/definition/NumberText.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/files/Format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace TestMethod {

QString TGroupResult::kInvalidResult()
{
    return Utf8("结果无效");
}

namespace {

// The NaN default tells a non-number apart from any number. A step of 0, or an infinite one,
// becomes 1, so "0" rounds to whole numbers.
bool QdStep(const QString& qd, double& step)
{
    const double value = TextToFloat(qd, std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(value))
        return false;
    step = value == 0 || !std::isfinite(value) ? 1.0 : value;
    return true;
}

double Value2(const TQDData& block)
{
    return TextToFloat(block.Text2, 0);
}

double Value1(const TQDData& block)
{
    return TextToFloat(block.Text1, 0);
}

bool Starred(const TQDData& block)
{
    return block.Text2.contains(QLatin1Char('*'));
}

// Mean over the blocks whose second value is above 0; needs two of them.
void MeanRule(const TGroupRuleSettings& s, std::span<TQDData> blocks, TGroupResult& r)
{
    double sum1 = 0, sum2 = 0;
    int valid = 0;
    for (const TQDData& b : blocks) {
        if (Value2(b) > 0) {
            sum1 += Value1(b);
            sum2 += Value2(b);
            ++valid;
        }
    }
    // With fewer than two blocks above 0, Text1 stays empty and Text2 stays invalid.
    if (valid < 2)
        return;
    r.Text1 = Format(s.Lz, {sum1 / valid});
    // Text2 here is printed with no decimals and does not go through Qd.
    r.Text2 = Format(QStringLiteral("%.f"), {sum2 / valid});
}

// Median of three; a value off by more than 15 % of the median is left out.
void MedianRule(const TGroupRuleSettings& s, std::span<TQDData> blocks, TGroupResult& r)
{
    std::array<double, 3> v{Value2(blocks[0]), Value2(blocks[1]), Value2(blocks[2])};
    std::sort(v.begin(), v.end());
    const double median = v[1];
    // For 100, 110 and 130 the median is 110 and the bound is 16.5. Only the high value is off
    // (20), so Text2 is the median 110. With none off it is the mean of all three; with both off
    // it stays invalid.
    const bool lowOff = median - v[0] > 0.15 * median;
    const bool highOff = v[2] - median > 0.15 * median;
    if (lowOff && highOff)
        return;
    r.Text2 = lowOff || highOff ? FormatQd(s.Qd, median) : FormatQd(s.Qd, (v[0] + v[1] + v[2]) / 3);
}

bool Off(float m, float v)
{
    // The bound is relative to m. With m at 0, any value other than 0 counts as off.
    return std::fabs(double(m) - double(v)) > 0.1 * double(m);
}

float SingleMean(std::span<TQDData> blocks)
{
    float sum = 0;
    for (const TQDData& b : blocks)
        sum += float(Value2(b));
    return sum / float(blocks.size());
}

// Six blocks: the farthest one beyond 10 % leaves; any other beyond 10 % of the rest's mean voids the result.
void SixRule(const TGroupRuleSettings& s, std::span<TQDData> blocks, TGroupResult& r)
{
    const float m = SingleMean(blocks);
    int worst = -1;
    double worstDev = 0;
    for (int i = 0; i < 6; ++i) {
        const float v = float(Value2(blocks[size_t(i)]));
        const double dev = std::fabs(double(m) - double(v));
        if (Off(m, v) && (worst < 0 || dev > worstDev)) {
            worst = i;
            worstDev = dev;
        }
    }
    if (worst < 0) {
        r.Text2 = FormatQd(s.Qd, m);
        return;
    }
    blocks[size_t(worst)].Excluded = true;
    // The mean of the other five comes from the total. For 100, 100, 100, 100, 100 and 130: m is
    // 105, 130 is the worst, and rest is (630 − 130) / 5 = 100.
    const float rest = (6 * m - float(Value2(blocks[size_t(worst)]))) / 5;
    for (int i = 0; i < 6; ++i) {
        if (i != worst && Off(rest, float(Value2(blocks[size_t(i)])))) {
            // Only the first other block found off is marked. The worst keeps its mark too, and
            // Text2 stays invalid.
            blocks[size_t(i)].Excluded = true;
            return;
        }
    }
    r.Text2 = FormatQd(s.Qd, rest);
}

// Three blocks, 10 %: one off is left out unmarked; two or more void the result.
void ThreeRule(const TGroupRuleSettings& s, std::span<TQDData> blocks, TGroupResult& r)
{
    const float m = SingleMean(blocks);
    int first = -1, count = 0;
    for (int i = 0; i < 3; ++i) {
        if (Off(m, float(Value2(blocks[size_t(i)])))) {
            if (first < 0)
                first = i;
            ++count;
        }
    }
    // For 100, 100 and 130: m is 110 and the bound is 11, so only 130 is off. Text2 is (330 − 130)
    // / 2 = 100, and no block is marked.
    if (count == 0)
        r.Text2 = FormatQd(s.Qd, m);
    else if (count == 1)
        r.Text2 = FormatQd(s.Qd, (3 * m - float(Value2(blocks[size_t(first)]))) / 2);
    else
        blocks[size_t(first)].Excluded = true;
}

// Blocks marked "*" by their own result: three blocks with one starred keep
// the other two when they agree within 15 %; other counts average the rest.
void StarredRule(const TGroupRuleSettings& s, std::span<TQDData> blocks, TGroupResult& r)
{
    // The three-block path needs exactly three blocks with KS 3. On that path Text1 is never set.
    const bool three = blocks.size() == 3 && s.KS == 3;
    if (three) {
        std::vector<double> rest;
        for (const TQDData& b : blocks)
            if (!Starred(b))
                rest.push_back(Value2(b));
        if (rest.size() == 3) {
            // With none starred, the median rule reads all three values.
            MedianRule(s, blocks, r);
        } else if (rest.size() == 2) {
            const double lo = std::min(rest[0], rest[1]), hi = std::max(rest[0], rest[1]);
            // 100 and 115 agree (15 ≥ 15), but 100 and 116 do not. With two or three blocks
            // starred, Text2 stays invalid.
            if (lo * 0.15 >= hi - lo)
                r.Text2 = FormatQd(s.Qd, (rest[0] + rest[1]) / 2);
        }
        return;
    }
    double sum1 = 0, sum2 = 0;
    int count = 0;
    for (const TQDData& b : blocks) {
        if (!Starred(b)) {
            sum1 += Value1(b);
            sum2 += Value2(b);
            ++count;
        }
    }
    // When every block is starred, both texts keep their defaults.
    if (count == 0)
        return;
    r.Text1 = Format(s.Lz, {sum1 / count});
    r.Text2 = FormatQd(s.Qd, sum2 / count);
}

} // namespace

QString FormatQd(const QString& qd, double value)
{
    double step = 1;
    if (!QdStep(qd, step))
        return Format(qd, {value});
    // nearbyint in the default rounding mode sends halves to even. With qd "5", 12.5 gives 2.5,
    // which rounds to 2 and prints 10.
    return FloatToStr(std::nearbyint(value / step) * step);
}

QString FormatQd(const QString& qd, float value)
{
    double step = 1;
    if (!QdStep(qd, step))
        return Format(qd, {double(value)});
    // Both the step and the quotient are single precision here.
    const float single = float(step);
    return FloatToStr(std::nearbyint(value / single) * single);
}

TGroupResult ApplyGroupRule(const TGroupRuleSettings& s, std::span<TQDData> blocks)
{
    TGroupResult r;
    // Clearing first means marks from an earlier call never outlive a rule that marks nothing.
    for (TQDData& b : blocks)
        b.Excluded = false;
    // Matching ignores case, so "r02" selects R02. An unknown rule returns the defaults.
    const QString rule = s.Rule.toUpper();
    const size_t n = blocks.size();
    if (rule == QLatin1String("R00"))
        MeanRule(s, blocks, r);
    else if (rule == QLatin1String("R01"))
        n == 3 && s.KS == 3 ? MedianRule(s, blocks, r) : MeanRule(s, blocks, r);
    else if (rule == QLatin1String("R02"))
        n == 6 && s.KS == 6 ? SixRule(s, blocks, r) : MeanRule(s, blocks, r);
    else if (rule == QLatin1String("R12"))
        n == 3 && s.KS == 3 ? ThreeRule(s, blocks, r) : MeanRule(s, blocks, r);
    else if (rule == QLatin1String("R11") && n > 0)
        StarredRule(s, blocks, r);
    return r;
}

} // namespace TestMethod
