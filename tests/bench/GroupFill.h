// Filling a strength test's databases with a laboratory's years of groups,
// for the benchmarks that open or list them: one group of three blocks is
// stored through the test's own storage (each block's info, param and curve
// rows, 16 samples, and the group result), then its rows are copied under
// new group numbers until the count is reached.
#pragma once

#include "plugins/testmethod/common/print/PrintDataQuery.h"
#include "plugins/testmethod/kelt/KeltTest.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace benchfill {

constexpr int kBlocksPerGroup = 3;

// Throws std::runtime_error with what when ok is false.
void Check(bool ok, const char* what);

// The strength test with its activation and its blocks open to the benchmarks.
class BenchTest : public TestMethod::TKeltTest
{
public:
    using TKeltTest::TKeltTest;
    using TestMethod::TMethodTest::ActivateTest;
    using TestMethod::TMethodTest::BlockData;
    using TestMethod::TMethodTest::DisconnectTest;
    using TestMethod::TMethodTest::SetBlockCount;
};

// One complete group "G0" stored through the test's storage, as a run stores it.
void StoreOneGroup(BenchTest& test);

// Copies of the first group's rows of the tables in file under the group
// numbers 1 .. groups − 1: the column zh becomes 'G' || n and bm the SQL
// expression code (over n and the copied bm).
void CopyGroups(const QString& file, const std::vector<const char*>& tables, int groups, const QString& code);

// The rows of a table in a database file.
int Count(const QString& file, const char* table);

// The statement run on the database and read as plainly as Qt reads:
// forward only, each row's values as texts, every row kept.
QList<QStringList> ReadPlainly(const QString& connection, const TestMethod::TBoundStatement& statement);

} // namespace benchfill
