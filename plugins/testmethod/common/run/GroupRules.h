#pragma once

#include "plugins/testmethod/common/run/TestSample.h"

#include <QString>

#include <span>

namespace TestMethod {

// The two result texts of a group.
struct TGroupResult
{
    QString Text1;                   // empty until a rule gives one
    QString Text2 = kInvalidResult(); // "结果无效" until a rule gives one
    static QString kInvalidResult();
};

// The settings a group rule reads from the definition.
struct TGroupRuleSettings
{
    QString Rule; // "R00", "R01", "R02", "R11", "R12" (any case); any other applies none
    QString Lz;   // pattern of the first text (Format)
    QString Qd;   // the second text: a rounding step when it is a number, else a pattern
    int KS = 0;   // blocks a group is meant to have
};

// The group result of the blocks done (blocks.size() is the count done).
// Clears every block's Excluded mark first, then applies the rule, which
// may mark blocks Excluded. A block's values are its texts read as numbers,
// 0 when not a number (so a text with "*" counts as 0).
TGroupResult ApplyGroupRule(const TGroupRuleSettings& settings, std::span<TQDData> blocks);

// "qd" applied to a value: when "qd" is a number, the value rounded to a
// multiple of it (halves to even; 0 counts as 1) printed as its shortest
// text; otherwise Format(qd, value). The single overload rounds and prints
// in single precision, as a block's own result is.
QString FormatQd(const QString& qd, double value);
QString FormatQd(const QString& qd, float value);

} // namespace TestMethod
