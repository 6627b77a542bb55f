#pragma once

#include "plugins/testmethod/common/run/GroupRules.h"
#include "plugins/testmethod/common/run/TestSample.h"

#include <QString>

#include <span>

namespace TestMethod {

// What the result of a strength block is computed from.
struct TStrengthInput
{
    float PeakLoad = 0; // N: the highest force of the block
    float Area = 0;     // mm²: 0 when the specimen has no valid area
    float XS = 1;       // coefficient ("XS"), a single
    double K = 1;       // N per display unit of the force
    QString Lz;         // pattern of the force text ("lz")
    QString Qd;         // pattern of the strength text ("qd")
};

// The two texts of a strength block: the failure force in the display unit
// (Format(lz, peak ÷ k)) and the strength in MPa (Format(qd, peak ÷ area ×
// XS)); an area of 0 gives the strength text "面积为零".
struct TStrengthTexts
{
    QString Force;
    QString Strength;
};
TStrengthTexts StrengthTexts(const TStrengthInput& input);

// The strength test's rule R00: over every block done (no block left out),
// Text1 := Format(lz, mean of the force values), Text2 := Format(qd, mean of
// the strength values); a text that is no number counts as 0 (so a starred
// or "面积为零" block lowers the mean). No block: the unset result. The
// blocks' Excluded marks are cleared.
TGroupResult StrengthMeanRule(const TGroupRuleSettings& settings, std::span<TQDData> blocks);

// The group rule of a strength test: R00 as above, every other rule as the
// modulus test applies it, to the strength texts.
TGroupResult StrengthGroupRule(const TGroupRuleSettings& settings, std::span<TQDData> blocks);

} // namespace TestMethod
