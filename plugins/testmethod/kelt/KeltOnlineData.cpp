/*
 * Keeps each group-list line's row table beside the list: Clear resets it with the base state,
 * SplitRowTables moves each line's tab-separated tail into GroupRows and flags it in HasRows, and
 * FirstHasRows reads that flag for the first line.
 */
#include "plugins/testmethod/kelt/KeltOnlineData.h"

namespace TestMethod {

void TKeltOnlineData::Clear()
{
    TOnlineData::Clear();
    GroupRows.clear();
    HasRows.clear();
}

void TKeltOnlineData::SplitRowTables()
{
    // Lines split before keep their tables (the list may be split again).
    GroupRows.resize(size_t(GroupList.size()));
    HasRows.resize(size_t(GroupList.size()), false);
    for (qsizetype j = 0; j < GroupList.size(); ++j) {
        const qsizetype tab = GroupList[j].indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        GroupRows[size_t(j)] = GroupList[j].mid(tab + 1).split(QLatin1Char('\t'));
        HasRows[size_t(j)] = true;
        // Truncated only after the values are copied, so a second split finds no tab here and
        // keeps them.
        GroupList[j].truncate(tab);
    }
}

bool TKeltOnlineData::FirstHasRows() const
{
    return !HasRows.empty() && HasRows.front();
}

} // namespace TestMethod
