#pragma once

#include "plugins/testmethod/common/online/OnlineData.h"

#include <vector>

namespace TestMethod {

// The strength test's online state: a module may offer, instead of plain
// group numbers, a table of the samples waiting for a test, one line per
// field: "<field key>\t<value of sample 1>\t<value of sample 2>...". Such a
// line carries a row table; the line itself then stands for its key.
class TKeltOnlineData : public TOnlineData
{
public:
    void Clear() override;
    // Splits the lines of GroupList that carry a row table into their key
    // (kept in GroupList) and their values (GroupRows, aligned with GroupList;
    // empty for a plain group number). Lines split earlier keep their tables.
    void SplitRowTables();
    // True when the first line of the group list carries a row table.
    bool FirstHasRows() const;

    std::vector<QStringList> GroupRows;
    std::vector<bool> HasRows;
};

} // namespace TestMethod
