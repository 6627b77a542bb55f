// The data set's rows under long runs of changes anywhere among them: edits,
// deletes in the middle, appends after them, applied or cancelled, checked
// against a plain list of what the rows must be.
#include "package/db/DB.h"
#include "package/db/DataSet.h"
#include "tests/support/DbFixture.h"
#include "package/files/SysFunction.h"

#include <map>
#include <random>
#include <set>

namespace {

struct TModelRow
{
    int id;
    QString v;
};

QStringList Texts(const std::vector<TModelRow>& rows)
{
    QStringList texts;
    for (const TModelRow& row : rows)
        texts.append(QString::number(row.id) + u':' + row.v);
    return texts;
}

QStringList Rows(TDataSet& ds)
{
    QStringList texts;
    for (ds.First(); !ds.Eof(); ds.Next())
        texts.append(GetStr(ds, "id", "?") + u':' + GetStr(ds, "v", "?"));
    return texts;
}

enum class TMode
{
    Memory,  // in memory, cached updates
    Posted,  // over a table, each change written at once
    Cached,  // over a table, changes written by ApplyUpdates
};

const int kReadRows = 40;

class DataSetRows : public DbFileTest, public ::testing::WithParamInterface<TMode>
{
protected:
    void SetUp() override
    {
        for (int id = 0; id < kReadRows; ++id)
            model.push_back({id, QStringLiteral("r%1").arg(id)});
        if (GetParam() == TMode::Memory) {
            ds.SetFields({"id", "v"});
            for (const TModelRow& row : model)
                ds.AppendRow({row.id, row.v});
        } else {
            QStringList statements = {"CREATE TABLE nums (id INTEGER, v TEXT)"};
            for (const TModelRow& row : model)
                statements.append(QStringLiteral("INSERT INTO nums VALUES (%1, '%2')").arg(row.id).arg(row.v));
            file = MakeDb("rows.mdb", statements);
            ASSERT_TRUE(db.Connect(GetAccessStrConn(file)));
            ds.SetSQL("select * from nums order by id");
            ASSERT_TRUE(db.OpenSQL(&ds));
        }
        ds.SetCachedUpdates(GetParam() != TMode::Posted);
    }

    // One change at the current row or a move to another, chosen by the
    // generator, done on the data set and on the model alike.
    void Step(int step)
    {
        const int kind = model.empty() ? 3 : int(random() % 4);
        switch (kind) {
        case 0: // move
            current = int(random() % model.size());
            ASSERT_TRUE(ds.Locate("id", model[size_t(current)].id)) << step;
            break;
        case 1: // edit
            ds.Edit();
            ds.SetFieldValue("v", QStringLiteral("e%1").arg(step));
            ds.Post();
            model[size_t(current)].v = QStringLiteral("e%1").arg(step);
            break;
        case 2: // delete: the next row becomes current, after the last the one before
            ds.Delete();
            model.erase(model.begin() + current);
            current = model.empty() ? 0 : qMin(current, int(model.size()) - 1);
            break;
        default: // append: the new row becomes current
            ds.Append();
            ds.SetFieldValue("id", 1000 + step);
            ds.SetFieldValue("v", QStringLiteral("a%1").arg(step));
            ds.Post();
            model.push_back({1000 + step, QStringLiteral("a%1").arg(step)});
            current = int(model.size()) - 1;
            break;
        }
        ASSERT_EQ(ds.RecordCount(), int(model.size())) << "step " << step << " kind " << kind;
        if (!model.empty()) {
            ASSERT_EQ(ds.FieldValue("id").toInt(), model[size_t(current)].id) << "step " << step << " kind " << kind;
        }
    }

    void Steps(int from, int to)
    {
        for (int step = from; step < to; ++step) {
            ASSERT_NO_FATAL_FAILURE(Step(step));
            if (step % 25 == 0) {
                ASSERT_EQ(Rows(ds), Texts(model)) << "step " << step;
                if (!model.empty()) {
                    ASSERT_TRUE(ds.Locate("id", model[size_t(current)].id));
                }
            }
        }
    }

    QStringList Table() { return Column(file, "SELECT id || ':' || v FROM nums ORDER BY id"); }

    std::mt19937 random{20261215};
    std::vector<TModelRow> model;
    int current = 0;
    QString file;
    TDB db;
    TDataSet ds;
};

TEST_P(DataSetRows, LongRunsOfChangesKeepEveryRowInPlace)
{
    ASSERT_NO_FATAL_FAILURE(Steps(0, 150));
    EXPECT_EQ(Rows(ds), Texts(model));
    const std::vector<TModelRow> applied = model;
    ASSERT_TRUE(ds.Locate("id", model.at(size_t(current)).id));
    if (GetParam() != TMode::Posted) {
        ds.ApplyUpdates();
        EXPECT_FALSE(ds.UpdatesPending());
        EXPECT_EQ(ds.FieldValue("id").toInt(), model[size_t(current)].id) << "the current row stays current";
    }
    if (GetParam() != TMode::Memory) {
        EXPECT_EQ(Table(), Texts(applied));
    }

    ASSERT_NO_FATAL_FAILURE(Steps(150, 300));
    EXPECT_EQ(Rows(ds), Texts(model));
    if (GetParam() == TMode::Posted) {
        EXPECT_EQ(Table(), Texts(model));
        return;
    }
    ds.CancelUpdates();
    EXPECT_EQ(Rows(ds), Texts(applied)) << "cancelled: the rows as they were applied";
    if (GetParam() == TMode::Cached) {
        EXPECT_EQ(Table(), Texts(applied));
        // Written back and read again, the rows hold what they held: the
        // rowids still name the rows they were read or stored with.
        ASSERT_TRUE(ds.Locate("id", applied.back().id));
        ds.Edit();
        ds.SetFieldValue("v", "last");
        ds.Post();
        ds.First();
        ds.Delete();
        ds.ApplyUpdates();
        std::vector<TModelRow> expected(applied.begin() + 1, applied.end());
        expected.back().v = "last";
        EXPECT_EQ(Table(), Texts(expected));
    }
}

// A batch refused part way (a row changed in the table since it was read),
// with deletes and edits mixed under a filter: every change stays pending as
// it was, the current row stays, the table keeps what it held; cancelled,
// the rows come back as read.
TEST_P(DataSetRows, ARefusedBatchUnderAFilterKeepsItsChangesUntilCancelled)
{
    if (GetParam() != TMode::Cached)
        GTEST_SKIP() << "only a batch written to a table can be refused";
    const auto expect = [](const std::map<int, QString>& changed, const std::set<int>& gone) {
        QStringList rows;
        for (int id = 0; id < kReadRows; ++id) {
            if (!gone.contains(id))
                rows.append(QStringLiteral("%1:%2").arg(id).arg(changed.contains(id) ? changed.at(id)
                                                                                     : QStringLiteral("r%1").arg(id)));
        }
        return rows;
    };
    ds.SetFilter("v<>'r1' AND v<>'r3'");
    ds.SetFiltered(true);
    const auto edit = [this](int id, const QString& v) {
        ASSERT_TRUE(ds.Locate("id", id));
        ds.Edit();
        ds.SetFieldValue("v", v);
        ds.Post();
    };
    for (int id : {4, 20}) {
        ASSERT_TRUE(ds.Locate("id", id));
        ds.Delete();
    }
    ASSERT_NO_FATAL_FAILURE(edit(8, "r1")); // leaves the view
    ASSERT_NO_FATAL_FAILURE(edit(10, "e10"));
    ASSERT_NO_FATAL_FAILURE(edit(30, "e30"));
    db.ExecSQL("UPDATE nums SET v='elsewhere' WHERE id=30"); // the last edit written will not find its row
    const QStringList table = expect({{30, "elsewhere"}}, {});
    ASSERT_TRUE(ds.Locate("id", 10));

    EXPECT_THROW(ds.ApplyUpdates(), EDatabaseError);
    EXPECT_TRUE(ds.UpdatesPending());
    EXPECT_EQ(ds.FieldValue("id").toInt(), 10) << "the current row stays";
    EXPECT_EQ(ds.FieldValue("v").toString(), "e10");
    EXPECT_EQ(Rows(ds), expect({{10, "e10"}, {30, "e30"}}, {1, 3, 4, 8, 20}));
    EXPECT_EQ(Table(), table) << "the deletes and edits written before the refusal are undone";

    ASSERT_TRUE(ds.Locate("id", 10));
    ds.CancelUpdates();
    EXPECT_FALSE(ds.UpdatesPending());
    EXPECT_EQ(ds.FieldValue("id").toInt(), 10) << "the current row stays";
    EXPECT_EQ(ds.FieldValue("v").toString(), "r10");
    EXPECT_EQ(Rows(ds), expect({}, {1, 3})) << "deleted rows come back in their places, edits are undone";
    EXPECT_EQ(Table(), table);
    ds.SetFiltered(false);
    EXPECT_EQ(Rows(ds), expect({}, {}));
}

std::string ModeName(const ::testing::TestParamInfo<TMode>& info)
{
    static const char* const names[] = {"Memory", "Posted", "Cached"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Modes, DataSetRows, ::testing::Values(TMode::Memory, TMode::Posted, TMode::Cached), ModeName);

// The filter over rows deleted in the middle and appended after them, in
// waiting: hidden rows come back in their places when it is switched off.
TEST(DataSetRowsFiltered, DeletedAndAppendedRowsKeepTheirPlacesUnderTheFilter)
{
    TDataSet ds;
    ds.SetFields({"id", "k"});
    for (int id = 0; id < 10; ++id)
        ds.AppendRow({id, id % 2});
    ds.SetCachedUpdates(true);
    ds.SetFilter("k=1");
    ds.SetFiltered(true);
    ASSERT_TRUE(ds.Locate("id", 5));
    ds.Delete();
    EXPECT_EQ(ds.FieldValue("id").toInt(), 7);
    ds.AppendRow({10, 1}); // a row added while open, passing the filter
    ds.AppendRow({11, 0});
    ds.Append();
    ds.SetFieldValue("id", 12);
    ds.SetFieldValue("k", 0);
    ds.Post();
    ds.Append();
    ds.SetFieldValue("id", 13);
    ds.SetFieldValue("k", 1);
    ds.Post();
    EXPECT_EQ(ds.FieldValue("id").toInt(), 13);
    ASSERT_TRUE(ds.Locate("id", 1));
    ds.Edit();
    ds.SetFieldValue("k", 0); // leaves the view
    ds.Post();

    const auto ids = [&ds] {
        QStringList ids;
        for (ds.First(); !ds.Eof(); ds.Next())
            ids.append(GetStr(ds, "id", "?"));
        return ids.join(u' ');
    };
    EXPECT_EQ(ids(), "3 7 9 10 13");
    ds.SetFiltered(false);
    EXPECT_EQ(ids(), "0 1 2 3 4 6 7 8 9 10 11 12 13") << "5 stays deleted";
    ds.CancelUpdates();
    EXPECT_EQ(ids(), "0 1 2 3 4 5 6 7 8 9 10 11") << "the added rows were never pending changes";
    ds.SetFiltered(true);
    EXPECT_EQ(ids(), "1 3 5 7 9 10");
}

} // namespace

namespace {

// A field read by reference and handed back to the data set that holds it:
// posting the pending edit first must not lose it, even when the rows grow.
TEST(DataSetRowsByReference, LocateWithAFieldOfTheRowBeingAppended)
{
    TDataSet ds;
    ds.SetFields({"id", "v"});
    for (int id = 0; id < 3; ++id)
        ds.AppendRow({id, QStringLiteral("r%1").arg(id)});
    for (int round = 0; round < 40; ++round) { // enough appends that the block of rows is moved
        ds.Append();
        ds.SetFieldValue("id", 100 + round);
        ds.SetFieldValue("v", QStringLiteral("r1"));
        ASSERT_TRUE(ds.Locate("v", ds.FieldValue("v"))) << round;
        EXPECT_EQ(ds.FieldValue("id").toInt(), 1) << "the first row holding the appended row's value";
    }
    EXPECT_EQ(ds.RecordCount(), 43);
}

} // namespace
