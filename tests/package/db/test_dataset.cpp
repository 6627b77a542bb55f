// The data set: navigation, locate, filter, editing in memory and written back to a table.
#include "db/DB.h"
#include "db/DataSet.h"
#include "DbFixture.h"
#include "files/SysFunction.h"

namespace {

QStringList Keys(TDataSet& ds, const QString& field = QStringLiteral("id"))
{
    QStringList keys;
    for (ds.First(); !ds.Eof(); ds.Next())
        keys.append(GetStr(ds, field, QStringLiteral("?")));
    return keys;
}

class MemoryDataSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ds.SetFields({"id", "utid", "k"});
        ds.AppendRow({"N", "FORCE", 1.0});
        ds.AppendRow({"KN", "force", 1000.0});
        ds.AppendRow({"MM", "LENGTH", 1.0});
        ds.AppendRow({"it's", "LENGTH", 10.0});
    }
    TDataSet ds;
};

TEST_F(MemoryDataSet, WalksTheRowsInOrder)
{
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(Keys(ds), QStringList({"N", "KN", "MM", "it's"}));
    EXPECT_TRUE(ds.Eof());
    QVariant v = 7;
    EXPECT_TRUE(ds.FindField("ID", v));
    EXPECT_TRUE(v.isNull()) << "past the last row a field reads null";
    ds.Last();
    EXPECT_EQ(ds.FieldValue("id").toString(), "it's");
    ds.Prior();
    EXPECT_EQ(ds.FieldValue("id").toString(), "MM");
}

TEST_F(MemoryDataSet, LocateComparesTextsWithoutCaseAndKeepsThePlaceOnFailure)
{
    EXPECT_TRUE(ds.Locate("id", "kn"));
    EXPECT_EQ(ds.FieldValue("utid").toString(), "force");
    EXPECT_FALSE(ds.Locate("id", "CM"));
    EXPECT_EQ(ds.FieldValue("id").toString(), "KN");
    EXPECT_TRUE(ds.Locate("k", 10));
    EXPECT_EQ(ds.FieldValue("id").toString(), "it's");
    EXPECT_THROW(ds.Locate("nope", 1), EDatabaseError);
}

TEST_F(MemoryDataSet, FilterHidesRowsUntilSwitchedOff)
{
    struct Case
    {
        const char* filter;
        QStringList keys;
    };
    const Case cases[] = {
        {"utid='FORCE'", {"N", "KN"}},
        {" utid = 'length' ", {"MM", "it's"}},
        {"utid='LENGTH' AND k<>1", {"it's"}},
        {"[id]='it''s'", {"it's"}},
        {"k=1000", {"KN"}},
        {"utid='TIME'", {}},
    };
    for (const Case& c : cases) {
        ds.SetFilter(c.filter);
        ds.SetFiltered(true);
        EXPECT_EQ(Keys(ds), c.keys) << c.filter;
        EXPECT_EQ(ds.RecordCount(), c.keys.size()) << c.filter;
        ds.SetFiltered(false);
    }
    EXPECT_EQ(ds.RecordCount(), 4);
}

TEST_F(MemoryDataSet, FilterRejectsWhatItCannotRead)
{
    for (const char* bad : {"utid=FORCE", "utid='x' OR k=1", "utid='x' AND", "k>1", "utid='x'; drop table t"}) {
        EXPECT_THROW(ds.SetFilter(bad), EDatabaseError) << bad;
    }
    ds.SetFilter("nope='x'");
    EXPECT_THROW(ds.SetFiltered(true), EDatabaseError);
}

TEST_F(MemoryDataSet, LocateSeesOnlyFilteredRows)
{
    ds.SetFilter("utid='LENGTH'");
    ds.SetFiltered(true);
    EXPECT_FALSE(ds.Locate("id", "N"));
    EXPECT_TRUE(ds.Locate("id", "MM"));
}

TEST_F(MemoryDataSet, AppendEditDeleteAndCancel)
{
    ds.Append();
    EXPECT_EQ(ds.State(), TDataSetState::Insert);
    ds.SetFieldValue("id", "S");
    ds.SetFieldValue("UTID", "TIME");
    EXPECT_EQ(GetStr(ds, "id", ""), "S") << "the row being appended is the current record";
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(ds.FieldValue("id").toString(), "S");
    EXPECT_TRUE(ds.FieldValue("k").isNull());

    ASSERT_TRUE(ds.Locate("id", "MM"));
    ds.Edit();
    ds.SetFieldValue("k", 2.0);
    ds.Cancel();
    EXPECT_EQ(ds.FieldValue("k").toDouble(), 1.0);

    ds.Edit();
    ds.SetFieldValue("k", 2.0);
    ds.Next(); // moving posts the pending edit
    ASSERT_TRUE(ds.Locate("id", "MM"));
    EXPECT_EQ(ds.FieldValue("k").toDouble(), 2.0);

    ds.Delete();
    EXPECT_EQ(ds.FieldValue("id").toString(), "it's") << "the next row becomes current";
    ds.Last();
    ds.Delete();
    EXPECT_EQ(ds.FieldValue("id").toString(), "it's") << "after the last row, the one before";
    EXPECT_EQ(Keys(ds), QStringList({"N", "KN", "it's"}));
}

TEST_F(MemoryDataSet, WritingOutsideEditModeRaises)
{
    EXPECT_THROW(ds.SetFieldValue("id", "x"), EDatabaseError);
    ds.Edit();
    EXPECT_THROW(ds.SetFieldValue("nope", "x"), EDatabaseError);
    ds.Cancel();
    TDataSet empty;
    empty.SetFields({"id"});
    EXPECT_THROW(empty.Edit(), EDatabaseError);
    EXPECT_THROW(empty.Delete(), EDatabaseError);
    TDataSet closed;
    EXPECT_THROW(closed.Append(), EDatabaseError);
}

// ---- over a database ----------------------------------------------------------------

class SqlDataSet : public DbFileTest
{
protected:
    void SetUp() override
    {
        file = MakeDb("t.mdb", {"CREATE TABLE info (key TEXT COLLATE NOCASE, bm TEXT, n INTEGER DEFAULT 5, "
                                "note TEXT DEFAULT 'new')",
                                "INSERT INTO info (key, bm, n) VALUES ('A', '1', 1), ('A', '2', 2), ('B', '1', 3)",
                                "CREATE VIEW infoview AS SELECT key, bm FROM info"});
        ASSERT_TRUE(db.Connect(GetAccessStrConn(file)));
    }
    QString file;
    TDB db;
};

TEST_F(SqlDataSet, OpensAStatementWithBoundValues)
{
    TDataSet ds;
    ds.SetSQL("SELECT * FROM info WHERE [key]=? ORDER BY bm", {"a"});
    ASSERT_TRUE(db.OpenSQL(&ds));
    EXPECT_EQ(ds.Fields(), QStringList({"key", "bm", "n", "note"}));
    EXPECT_EQ(Keys(ds, "bm"), QStringList({"1", "2"}));
    EXPECT_EQ(ds.TableName(), "info");
}

TEST_F(SqlDataSet, AppendWritesOnlyTheAssignedFieldsAndReadsDefaultsBack)
{
    TDataSet ds;
    ds.SetSQL("select * from info where key=?", {"C"});
    ASSERT_TRUE(db.OpenSQL(&ds));
    EXPECT_TRUE(ds.IsEmpty());
    ds.Append();
    ds.SetFieldValue("key", "C");
    ds.SetFieldValue("bm", "it's; --");
    ds.Post();
    EXPECT_EQ(ds.FieldValue("n").toInt(), 5) << "the table's default is read back";
    EXPECT_EQ(ds.FieldValue("note").toString(), "new");
    EXPECT_EQ(Column(file, "SELECT bm FROM info WHERE key='C'"), QStringList({"it's; --"}));
}

TEST_F(SqlDataSet, EditAndDeleteReachTheirOwnRowOnly)
{
    TDataSet ds;
    ds.SetSQL("select key, bm, n from info order by n");
    ASSERT_TRUE(db.OpenSQL(&ds));
    ASSERT_TRUE(ds.Locate("n", 2));
    ds.Edit();
    ds.SetFieldValue("n", 20);
    ds.Post();
    EXPECT_EQ(Column(file, "SELECT n FROM info ORDER BY rowid"), QStringList({"1", "20", "3"}));
    ds.First();
    ds.Delete();
    EXPECT_EQ(Column(file, "SELECT n FROM info ORDER BY rowid"), QStringList({"20", "3"}));
    EXPECT_EQ(ds.FieldValue("n").toInt(), 20) << "rows keep the order they were read in";
}

TEST_F(SqlDataSet, AFailedPostKeepsTheEditPending)
{
    TDataSet ds;
    ds.SetSQL("select * from info");
    ASSERT_TRUE(db.OpenSQL(&ds));
    db.ExecSQL("DELETE FROM info WHERE n=1");
    ASSERT_TRUE(ds.Locate("n", 1));
    ds.Edit();
    ds.SetFieldValue("bm", "x");
    EXPECT_THROW(ds.Post(), EDatabaseError) << "a row gone from the table is not reported as written";
    EXPECT_EQ(ds.State(), TDataSetState::Edit);
    ds.Cancel();
}

TEST_F(SqlDataSet, DeleteWhileAppendingDropsOnlyTheNewRow)
{
    TDataSet ds;
    ds.SetSQL("select * from info order by n");
    ASSERT_TRUE(db.OpenSQL(&ds));
    ASSERT_TRUE(ds.Locate("n", 2));
    ds.Append();
    ds.SetFieldValue("key", "C");
    ds.Delete();
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.FieldValue("n").toInt(), 2) << "the row that was current stays current";
    EXPECT_EQ(Column(file, "SELECT n FROM info ORDER BY rowid"), QStringList({"1", "2", "3"}));
}

// A select list that names the table by an alias cannot read a written row
// back by rowid: such a data set is read-only, so a Post refuses before it
// writes instead of writing and then reporting a failure (and again on retry).
TEST_F(SqlDataSet, AliasedSelectListIsReadOnlyAndWritesNothing)
{
    TDataSet ds;
    ds.SetSQL("select i.key, i.bm from info i where i.key=?", {"A"});
    ASSERT_TRUE(db.OpenSQL(&ds));
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.Append();
    ds.SetFieldValue("key", "A");
    EXPECT_THROW(ds.Post(), EDatabaseError);
    ds.Cancel();
    EXPECT_EQ(Column(file, "SELECT count(*) FROM info"), QStringList({"3"}));
}

TEST_F(SqlDataSet, StatementsThatCannotWriteBackAreReadOnly)
{
    for (const char* statement : {"select count(*) as c from info", "select * from infoview",
                                  "select distinct key from info", "select a.key from info a join info b on a.n=b.n"}) {
        TDataSet ds;
        ds.SetSQL(statement);
        ASSERT_TRUE(db.OpenSQL(&ds)) << statement;
        EXPECT_TRUE(ds.TableName().isEmpty()) << statement;
        ds.First();
        ds.Edit();
        ds.SetFieldValue(ds.Fields().first(), 1);
        EXPECT_THROW(ds.Post(), EDatabaseError) << statement;
        ds.Cancel();
    }
}

TEST_F(SqlDataSet, OpenFailsOnABadStatementOrWithoutConnection)
{
    TDataSet ds;
    ds.SetSQL("select * from nothing");
    EXPECT_FALSE(db.OpenSQL(&ds));
    EXPECT_FALSE(ds.Active());
    TDataSet unbound;
    unbound.SetSQL("select * from info");
    EXPECT_THROW(unbound.Open(), EDatabaseError);
    db.DisConnect();
    ds.SetSQL("select * from info");
    EXPECT_FALSE(db.OpenSQL(&ds));
}

TEST_F(SqlDataSet, ReopenReadsFreshRowsAndKeepsTheFilter)
{
    TDataSet ds;
    ds.SetSQL("select * from info");
    ds.SetFilter("key='A'");
    ds.SetFiltered(true);
    ASSERT_TRUE(db.OpenSQL(&ds));
    EXPECT_EQ(ds.RecordCount(), 2);
    db.ExecSQL("INSERT INTO info (key, bm) VALUES (?, ?)", {"a", "3"});
    ds.Close();
    ASSERT_TRUE(db.OpenSQL(&ds));
    EXPECT_EQ(ds.RecordCount(), 3);
}

} // namespace
