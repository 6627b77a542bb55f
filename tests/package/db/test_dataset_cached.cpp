// Cached updates: changes wait in memory until applied in one transaction, or are cancelled.
#include "package/db/DB.h"
#include "package/db/DataSet.h"
#include "tests/support/DbFixture.h"
#include "tests/support/Raised.h"
#include "package/files/SysFunction.h"

namespace {

// Lists each row as id:zh and leaves the cursor at Eof.
QStringList Keys(TDataSet& ds)
{
    QStringList keys;
    for (ds.First(); !ds.Eof(); ds.Next())
        keys.append(GetStr(ds, "id", "?") + u':' + GetStr(ds, "zh", "?"));
    return keys;
}

// Accounts with a unique name, as the user editor keeps them.
class CachedUpdates : public DbFileTest
{
protected:
    void SetUp() override
    {
        // id and zh are both unique under NOCASE, so "CY" collides with "cy". n must be set and
        // defaults to 5.
        file = MakeDb("SysData.mdb", {"CREATE TABLE users (id TEXT COLLATE NOCASE PRIMARY KEY, "
                                      "zh TEXT COLLATE NOCASE UNIQUE, n INTEGER NOT NULL DEFAULT 5)",
                                      "INSERT INTO users (id, zh, n) VALUES ('a', 'ann', 1), ('b', 'bob', 2), "
                                      "('c', 'cy', 3)"});
        ASSERT_TRUE(db.Connect(GetAccessStrConn(file)));
        ds.SetSQL("select * from users order by id");
        ASSERT_TRUE(db.OpenSQL(&ds));
        // Cached updates are switched on after the rows are read, so the read rows are not pending
        // changes.
        ds.SetCachedUpdates(true);
    }
    // The table read by file path, each row as id:zh:n ordered by id.
    QStringList Table() { return Column(file, "SELECT id || ':' || zh || ':' || n FROM users ORDER BY id"); }
    // Renames a, deletes b, appends d (its n left to the table's default).
    void EditDeleteAppend()
    {
        ASSERT_TRUE(ds.Locate("id", "a"));
        ds.Edit();
        ds.SetFieldValue("zh", "anna");
        ds.Post();
        ASSERT_TRUE(ds.Locate("id", "b"));
        ds.Delete();
        ds.Append();
        ds.SetFieldValue("id", "d");
        ds.SetFieldValue("zh", "dan");
        ds.Post();
    }

    // The table as created, for checking that nothing was written.
    const QStringList before = {"a:ann:1", "b:bob:2", "c:cy:3"};
    QString file;
    TDB db;
    TDataSet ds;
};

TEST_F(CachedUpdates, ChangesReachTheTableOnlyWhenApplied)
{
    EditDeleteAppend();
    EXPECT_EQ(Keys(ds), QStringList({"a:anna", "c:cy", "d:dan"}));
    EXPECT_TRUE(ds.UpdatesPending());
    EXPECT_EQ(Table(), before);

    // One call writes the rename, the delete and the append. Afterwards nothing is pending, and d
    // reads back the table's default n=5.
    ds.ApplyUpdates();
    EXPECT_FALSE(ds.UpdatesPending());
    EXPECT_EQ(Table(), QStringList({"a:anna:1", "c:cy:3", "d:dan:5"}));
    ASSERT_TRUE(ds.Locate("id", "d"));
    EXPECT_EQ(ds.FieldValue("n").toInt(), 5) << "an applied row is read back";

    // Applied rows are ordinary rows again: the next batch edits them in place.
    ds.Edit();
    ds.SetFieldValue("n", 7);
    ds.Post();
    ds.ApplyUpdates();
    EXPECT_EQ(Table().last(), "d:dan:7");
}

TEST_F(CachedUpdates, CancelBringsBackTheRowsAsRead)
{
    EditDeleteAppend();
    ds.Append();
    ds.SetFieldValue("id", "e");
    // CancelUpdates also drops the unposted append of e and returns the data set to Browse.
    ds.CancelUpdates();
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_FALSE(ds.UpdatesPending());
    EXPECT_EQ(Keys(ds), QStringList({"a:ann", "b:bob", "c:cy"}));
    EXPECT_EQ(Table(), before);
}

// Deletes go first: an account removed and added again in one batch does not collide with itself.
TEST_F(CachedUpdates, ARowDeletedAndAddedAgainUnderItsKeyIsOneBatch)
{
    ASSERT_TRUE(ds.Locate("id", "b"));
    ds.Delete();
    ds.Append();
    ds.SetFieldValue("id", "b");
    ds.SetFieldValue("zh", "bob");
    ds.SetFieldValue("n", 9);
    ds.ApplyUpdates(); // posts the pending append first
    EXPECT_EQ(Table(), QStringList({"a:ann:1", "b:bob:9", "c:cy:3"}));
}

TEST_F(CachedUpdates, AFailedApplyWritesNothingAndKeepsEveryChange)
{
    EditDeleteAppend();
    ds.Append();
    ds.SetFieldValue("id", "e");
    ds.SetFieldValue("zh", "CY"); // the name of c
    ds.Post();
    // e's zh collides with c's, so the batch fails. The table stays as created, and every change
    // is kept in the data set.
    EXPECT_THROW(ds.ApplyUpdates(), EDatabaseError);
    EXPECT_EQ(Table(), before);
    EXPECT_TRUE(ds.UpdatesPending());
    EXPECT_EQ(Keys(ds), QStringList({"a:anna", "c:cy", "d:dan", "e:CY"}));

    ASSERT_TRUE(ds.Locate("id", "e"));
    ds.Edit();
    ds.SetFieldValue("zh", "eve");
    // The edit is left unposted. ApplyUpdates posts it first, then writes the whole batch.
    ds.ApplyUpdates();
    EXPECT_EQ(Table(), QStringList({"a:anna:1", "c:cy:3", "d:dan:5", "e:eve:5"}));
}

TEST_F(CachedUpdates, ARowChangedByAnotherUserFailsTheWholeBatch)
{
    EditDeleteAppend();
    // Another user changes a's n, so the rename of a no longer finds its row.
    db.ExecSQL("UPDATE users SET n=10 WHERE id='a'");
    EXPECT_EQ(RaisedText([&] { ds.ApplyUpdates(); }), "Row cannot be located for updating");
    // The delete of b and the append of d are undone with the refused rename, and the table keeps
    // the other user's 10.
    EXPECT_EQ(Table(), QStringList({"a:ann:10", "b:bob:2", "c:cy:3"}));
    EXPECT_TRUE(ds.UpdatesPending());
}

TEST_F(CachedUpdates, InsideAnOpenTransactionTheBatchNests)
{
    // Inside an open transaction the applied batch is nested, so the outer RollbackTrans undoes it
    // and the level returns to 0.
    db.BeginTrans();
    EditDeleteAppend();
    ds.ApplyUpdates();
    db.RollbackTrans();
    EXPECT_EQ(Table(), before) << "the caller's transaction still decides";
    EXPECT_EQ(db.TransLevel(), 0);
}

TEST_F(CachedUpdates, SwitchingOffWaitsUntilNothingIsPending)
{
    ASSERT_TRUE(ds.Locate("id", "c"));
    ds.Delete();
    // A pending delete blocks switching off, and the flag stays on.
    EXPECT_THROW(ds.SetCachedUpdates(false), EDatabaseError);
    EXPECT_TRUE(ds.CachedUpdates());
    ds.ApplyUpdates();
    ds.SetCachedUpdates(false);
    ds.First();
    // After the apply removed c, First is a. With cached updates off, its delete is written at
    // once, leaving only b.
    ds.Delete();
    EXPECT_EQ(Table(), QStringList({"b:bob:2"})) << "without cached updates a delete is written at once";
}

TEST_F(CachedUpdates, AReadOnlyStatementRefusesThePost)
{
    TDataSet counts;
    counts.SetSQL("select count(*) as c from users");
    ASSERT_TRUE(db.OpenSQL(&counts));
    counts.SetCachedUpdates(true);
    counts.Edit();
    counts.SetFieldValue("c", 1);
    // Even with cached updates, a statement that cannot be written back refuses the post at once,
    // so nothing becomes pending.
    EXPECT_THROW(counts.Post(), EDatabaseError);
    counts.Cancel();
    EXPECT_FALSE(counts.UpdatesPending());
}

TEST(CachedUpdatesInMemory, ApplyKeepsAndCancelRestores)
{
    TDataSet ds;
    ds.SetFields({"id", "zh"});
    ds.AppendRow({"a", "ann"});
    ds.AppendRow({"b", "bob"});
    ds.SetCachedUpdates(true);
    ds.First();
    ds.Edit();
    ds.SetFieldValue("zh", "anna");
    ds.Post();
    // The rename is applied, so the later CancelUpdates undoes only the delete of b and keeps
    // anna.
    ds.ApplyUpdates();
    ds.Last();
    ds.Delete();
    ds.CancelUpdates();
    EXPECT_EQ(Keys(ds), QStringList({"a:anna", "b:bob"}));
}

} // namespace
