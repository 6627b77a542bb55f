#pragma once

#include <QString>

namespace TestMethod {

// One recorded point of a block: the test time in s since the block's start
// (the test-time channel's value) and the load in N. Both are singles, as
// the stored curve keeps them; a time counted from the block's start keeps
// its tenths of a second in a single for far longer than any block lasts.
struct TTestSample
{
    float Time = 0; // s since the start of the block
    float Load = 0; // N
};

// One block's result in the current group.
struct TQDData
{
    QString Text1;         // first result text: the failure strength (MPa)
    QString Text2;         // second result text; a leading "*" leaves it out of the group result
    bool Excluded = false; // set by the group rules
};

// A block's second text as the group result stores and shows it: "*" before it when excluded.
inline QString MarkedText2(const TQDData& block)
{
    return block.Excluded ? QLatin1Char('*') + block.Text2 : block.Text2;
}

// Blocks a group can have.
inline constexpr int kMaxBlocks = 100;

} // namespace TestMethod
