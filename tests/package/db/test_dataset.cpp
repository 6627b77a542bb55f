// The data set: navigation, locate, filter, editing in memory and written back to a table.
#include "package/db/DB.h"
#include "package/db/DataSet.h"
#include "tests/support/DbFixture.h"
#include "tests/support/Raised.h"
#include "package/files/SysFunction.h"

#include <functional>
#include <vector>

namespace {

// Walks from First until Eof and collects the field as text, with "?" where GetStr has no value.
// It always leaves the cursor past the last row, so a caller that needs a current row afterwards
// must place it again.
QStringList Keys(TDataSet& ds, const QString& field = QStringLiteral("id"))
{
    QStringList keys;
    for (ds.First(); !ds.Eof(); ds.Next())
        keys.append(GetStr(ds, field, QStringLiteral("?")));
    return keys;
}

// Four rows in memory with no database behind them. "FORCE" and "force" differ only in case, so
// filter and Locate can show that texts compare without case. "it's" holds a quote, so the
// filter's doubled-quote form can be tested.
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
    // RecordCount counts the four appended rows before any move.
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(Keys(ds), QStringList({"N", "KN", "MM", "it's"}));
    // Keys ends at Eof, so this checks the state the scan left.
    EXPECT_TRUE(ds.Eof());
    // The 7 is there so that a null afterwards proves FindField overwrote the variant rather than
    // leaving it.
    QVariant v = 7;
    // "ID" still finds the field "id", so FindField returns true even though there is no row to
    // read.
    EXPECT_TRUE(ds.FindField("ID", v));
    EXPECT_TRUE(v.isNull()) << "past the last row a field reads null";
    // Last and Prior move from the Eof position left by Keys.
    ds.Last();
    EXPECT_EQ(ds.FieldValue("id").toString(), "it's");
    ds.Prior();
    EXPECT_EQ(ds.FieldValue("id").toString(), "MM");
}

TEST_F(MemoryDataSet, NamesFindTheirFieldRowAfterRowAndAfterTheFieldsChange)
{
    // The same name objects again and again, as a scan passes them.
    const QString id = QStringLiteral("id"), k = QStringLiteral("k"), upper = QStringLiteral("UTID");
    // Each entry joins id, utid and k read through the same three name objects.
    QStringList read;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        EXPECT_EQ(ds.FieldIndex(id), 0);
        EXPECT_EQ(ds.FieldIndex(k), 2);
        EXPECT_EQ(ds.FieldIndex(upper), 1) << "without case";
        read << ds.FieldValue(id).toString() + ds.FieldValue(upper).toString() + ds.FieldValue(k).toString();
    }
    // k is read with toString, so 1.0 gives "1" and 1000.0 gives "1000". The lowercase "force"
    // comes back as stored.
    EXPECT_EQ(read, QStringList({"NFORCE1", "KNforce1000", "MMLENGTH1", "it'sLENGTH10"}));
    // The same name objects after the field list changes. An answer still tied to the earlier list
    // would give 2, 0 and 1 here instead.
    ds.SetFields({"k", "ID", "id"});
    EXPECT_EQ(ds.FieldIndex(k), 0);
    EXPECT_EQ(ds.FieldIndex(id), 2) << "the exact name before one that differs in case";
    // "UTID" no longer names any field, so the lookup gives -1 rather than a stale position.
    EXPECT_EQ(ds.FieldIndex(upper), -1);
    ds.SetFields({"id", "id"});
    EXPECT_EQ(ds.FieldIndex(id), 0) << "of two fields of one name, the first";
    ds.SetFields({"x"});
    EXPECT_EQ(ds.FieldIndex(id), -1);
    // An unknown name raises here, unlike a known field read past the last row, which gives null.
    EXPECT_THROW(ds.FieldValue(k), EDatabaseError);
}

TEST_F(MemoryDataSet, LocateComparesTextsWithoutCaseAndKeepsThePlaceOnFailure)
{
    // "kn" matches the row "KN", and that row becomes current. Its utid is the lowercase "force".
    EXPECT_TRUE(ds.Locate("id", "kn"));
    EXPECT_EQ(ds.FieldValue("utid").toString(), "force");
    // The failed search leaves KN current.
    EXPECT_FALSE(ds.Locate("id", "CM"));
    EXPECT_EQ(ds.FieldValue("id").toString(), "KN");
    // The integer 10 matches the stored 10.0, so numbers compare by value and not by type.
    EXPECT_TRUE(ds.Locate("k", 10));
    EXPECT_EQ(ds.FieldValue("id").toString(), "it's");
    // An unknown field raises instead of returning false.
    EXPECT_THROW(ds.Locate("nope", 1), EDatabaseError);
}

TEST_F(MemoryDataSet, FilterHidesRowsUntilSwitchedOff)
{
    // One filter text and the ids it must leave visible, in row order.
    struct Case
    {
        const char* filter;
        QStringList keys;
    };
    // The cases cover spaces around the operator and the text, a value in another case, AND with
    // <>, a bracketed field name with a doubled quote for the apostrophe, a numeric literal, and a
    // filter that hides every row.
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
        // While filtered, RecordCount counts only the visible rows.
        EXPECT_EQ(ds.RecordCount(), c.keys.size()) << c.filter;
        // Switching off after each case makes the next one start from all four rows. The check
        // after the loop confirms that.
        ds.SetFiltered(false);
    }
    EXPECT_EQ(ds.RecordCount(), 4);
}

TEST_F(MemoryDataSet, FilterRejectsWhatItCannotRead)
{
    // Each text is refused by SetFilter itself: an unquoted text, OR, a dangling AND, the >
    // operator, and a second statement.
    for (const char* bad : {"utid=FORCE", "utid='x' OR k=1", "utid='x' AND", "k>1", "utid='x'; drop table t"}) {
        EXPECT_THROW(ds.SetFilter(bad), EDatabaseError) << bad;
    }
    // This text reads correctly but names no field. With filtering off it is accepted, and the
    // error comes only when the filter is applied.
    ds.SetFilter("nope='x'");
    EXPECT_THROW(ds.SetFiltered(true), EDatabaseError);
}

TEST_F(MemoryDataSet, LocateSeesOnlyFilteredRows)
{
    // FORCE rows are hidden, so Locate cannot reach "N" even though the row still exists.
    ds.SetFilter("utid='LENGTH'");
    ds.SetFiltered(true);
    EXPECT_FALSE(ds.Locate("id", "N"));
    EXPECT_TRUE(ds.Locate("id", "MM"));
}

TEST_F(MemoryDataSet, AppendEditDeleteAndCancel)
{
    // Append enters Insert state and makes the new, unposted row current, so fields can be set and
    // read at once.
    ds.Append();
    EXPECT_EQ(ds.State(), TDataSetState::Insert);
    ds.SetFieldValue("id", "S");
    ds.SetFieldValue("UTID", "TIME");
    EXPECT_EQ(GetStr(ds, "id", ""), "S") << "the row being appended is the current record";
    // k was never assigned, so after Post the new row reads null there. The row count goes from 4
    // to 5.
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(ds.FieldValue("id").toString(), "S");
    EXPECT_TRUE(ds.FieldValue("k").isNull());

    ASSERT_TRUE(ds.Locate("id", "MM"));
    ds.Edit();
    ds.SetFieldValue("k", 2.0);
    // Cancel drops the assigned 2.0, and the row reads 1.0 again.
    ds.Cancel();
    EXPECT_EQ(ds.FieldValue("k").toDouble(), 1.0);

    ds.Edit();
    ds.SetFieldValue("k", 2.0);
    ds.Next(); // moving posts the pending edit
    ASSERT_TRUE(ds.Locate("id", "MM"));
    EXPECT_EQ(ds.FieldValue("k").toDouble(), 2.0);

    // The rows are N, KN, MM, it's and S, with MM current. Deleting it makes it's current. Last
    // then reaches S, and deleting the last row falls back to it's, which leaves N, KN and it's.
    ds.Delete();
    EXPECT_EQ(ds.FieldValue("id").toString(), "it's") << "the next row becomes current";
    ds.Last();
    ds.Delete();
    EXPECT_EQ(ds.FieldValue("id").toString(), "it's") << "after the last row, the one before";
    EXPECT_EQ(Keys(ds), QStringList({"N", "KN", "it's"}));
}

// Posting keeps the filtered view in step without reading every row again.
TEST_F(MemoryDataSet, PostedRowsJoinOrLeaveTheFilteredView)
{
    // The filter is on before the appends, so each posted row is tested against it as it is
    // written.
    ds.SetFilter("utid='FORCE'");
    ds.SetFiltered(true);
    ds.Append();
    ds.SetFieldValue("id", "CM");
    ds.SetFieldValue("utid", "LENGTH");
    // CM is stored with LENGTH, so it stays out of the filtered view.
    ds.Post();
    EXPECT_EQ(Keys(ds), QStringList({"N", "KN"}));
    ds.Append();
    ds.SetFieldValue("id", "MN");
    ds.SetFieldValue("utid", "FORCE");
    ds.Post();
    EXPECT_EQ(ds.FieldValue("id").toString(), "MN") << "the new row is current";
    ASSERT_TRUE(ds.Locate("id", "KN"));
    ds.Edit();
    ds.SetFieldValue("utid", "LENGTH");
    // The edit moves KN to LENGTH, so posting takes it out of the view. N and the appended MN
    // remain.
    ds.Post();
    EXPECT_EQ(Keys(ds), QStringList({"N", "MN"}));
    ds.SetFiltered(false);
    // Unfiltered, the rows come back in insert order: the four read rows first, then CM and MN as
    // posted. This includes CM, which never showed in the view.
    EXPECT_EQ(Keys(ds), QStringList({"N", "KN", "MM", "it's", "CM", "MN"}));
}

TEST_F(MemoryDataSet, WritingOutsideEditModeRaises)
{
    // The data set is in Browse state, so assigning a field raises.
    EXPECT_THROW(ds.SetFieldValue("id", "x"), EDatabaseError);
    ds.Edit();
    // In Edit state an unknown field still raises.
    EXPECT_THROW(ds.SetFieldValue("nope", "x"), EDatabaseError);
    ds.Cancel();
    // An empty data set has no current row, so both Edit and Delete raise.
    TDataSet empty;
    empty.SetFields({"id"});
    EXPECT_THROW(empty.Edit(), EDatabaseError);
    EXPECT_THROW(empty.Delete(), EDatabaseError);
    // A data set that was never given fields refuses Append.
    TDataSet closed;
    EXPECT_THROW(closed.Append(), EDatabaseError);
}

// ---- over a database ----------------------------------------------------------------

class SqlDataSet : public DbFileTest
{
protected:
    void SetUp() override
    {
        // key uses NOCASE, so a bound "a" matches "A". n and note have defaults, which the append
        // tests read back. infoview gives a source that cannot be written to.
        file = MakeDb("t.mdb", {"CREATE TABLE info (key TEXT COLLATE NOCASE, bm TEXT, n INTEGER DEFAULT 5, "
                                "note TEXT DEFAULT 'new')",
                                "INSERT INTO info (key, bm, n) VALUES ('A', '1', 1), ('A', '2', 2), ('B', '1', 3)",
                                "CREATE VIEW infoview AS SELECT key, bm FROM info"});
        // ASSERT stops the test when the connection fails, so no later step runs unconnected.
        ASSERT_TRUE(db.Connect(GetAccessStrConn(file)));
    }
    // Tests read the table itself through this path with Column, apart from what the data set
    // holds.
    QString file;
    TDB db;
};

TEST_F(SqlDataSet, OpensAStatementWithBoundValues)
{
    TDataSet ds;
    // The single ? is bound to "a". Through NOCASE it matches both A rows, ordered by bm.
    ds.SetSQL("SELECT * FROM info WHERE [key]=? ORDER BY bm", {"a"});
    ASSERT_TRUE(db.OpenSQL(&ds));
    // select * gives the columns in table order. TableName gives the table that posts are written
    // to.
    EXPECT_EQ(ds.Fields(), QStringList({"key", "bm", "n", "note"}));
    EXPECT_EQ(Keys(ds, "bm"), QStringList({"1", "2"}));
    EXPECT_EQ(ds.TableName(), "info");
}

TEST_F(SqlDataSet, AppendWritesOnlyTheAssignedFieldsAndReadsDefaultsBack)
{
    TDataSet ds;
    // No row has key C, so the data set opens empty.
    ds.SetSQL("select * from info where key=?", {"C"});
    ASSERT_TRUE(db.OpenSQL(&ds));
    EXPECT_TRUE(ds.IsEmpty());
    ds.Append();
    ds.SetFieldValue("key", "C");
    // The value is stored verbatim, as the Column check shows. Its quote, semicolon and comment
    // marker do not change the statement that writes it.
    ds.SetFieldValue("bm", "it's; --");
    ds.Post();
    // n and note were never assigned, so the table's defaults filled them, and Post read the
    // stored row back.
    EXPECT_EQ(ds.FieldValue("n").toInt(), 5) << "the table's default is read back";
    EXPECT_EQ(ds.FieldValue("note").toString(), "new");
    EXPECT_EQ(Column(file, "SELECT bm FROM info WHERE key='C'"), QStringList({"it's; --"}));
}

TEST_F(SqlDataSet, EditAndDeleteReachTheirOwnRowOnly)
{
    TDataSet ds;
    // No key column is selected, yet the edit reaches only the row read with n=2. The table then
    // reads 1, 20, 3 by rowid.
    ds.SetSQL("select key, bm, n from info order by n");
    ASSERT_TRUE(db.OpenSQL(&ds));
    ASSERT_TRUE(ds.Locate("n", 2));
    ds.Edit();
    ds.SetFieldValue("n", 20);
    ds.Post();
    EXPECT_EQ(Column(file, "SELECT n FROM info ORDER BY rowid"), QStringList({"1", "20", "3"}));
    // The row edited to 20 is not sorted again. First is still n=1, and after deleting it the row
    // now holding 20 becomes current, not n=3.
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
    // The row is deleted behind the data set's back. The data set still holds its copy, so Locate
    // finds it.
    db.ExecSQL("DELETE FROM info WHERE n=1");
    ASSERT_TRUE(ds.Locate("n", 1));
    ds.Edit();
    ds.SetFieldValue("bm", "x");
    // Post raises and leaves the state as Edit, so the assigned value is kept for a retry or a
    // Cancel.
    EXPECT_THROW(ds.Post(), EDatabaseError) << "a row gone from the table is not reported as written";
    EXPECT_EQ(ds.State(), TDataSetState::Edit);
    ds.Cancel();
}

TEST_F(SqlDataSet, DeleteWhileAppendingDropsOnlyTheNewRow)
{
    TDataSet ds;
    ds.SetSQL("select * from info order by n");
    ASSERT_TRUE(db.OpenSQL(&ds));
    // Locating n=2 first makes that row the one that must be current again once the appended row
    // is dropped.
    ASSERT_TRUE(ds.Locate("n", 2));
    ds.Append();
    ds.SetFieldValue("key", "C");
    // Delete in Insert state discards only the unposted row: nothing is written, the count stays
    // 3, and the row with n=2 is current again.
    ds.Delete();
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.FieldValue("n").toInt(), 2) << "the row that was current stays current";
    EXPECT_EQ(Column(file, "SELECT n FROM info ORDER BY rowid"), QStringList({"1", "2", "3"}));
}

// A computed field of a data set that writes back cannot be assigned; it is
// read back with the row.
TEST_F(SqlDataSet, ComputedFieldsAreReadBackButNotWritten)
{
    TDataSet ds;
    // twice and tag come from an expression and a literal. TableName is still info, so the rest of
    // the row can be written.
    ds.SetSQL("select key, n*2 as twice, 'x' as tag from info where key=?", {"B"});
    ASSERT_TRUE(db.OpenSQL(&ds));
    EXPECT_EQ(ds.TableName(), "info");
    ds.Edit();
    EXPECT_THROW(ds.SetFieldValue("twice", 8), EDatabaseError);
    EXPECT_THROW(ds.SetFieldValue("tag", "y"), EDatabaseError);
    ds.Cancel();
    // The appended row is read back through the statement after the insert. The default n=5 gives
    // twice=10, and tag is the literal.
    ds.Append();
    ds.SetFieldValue("key", "D");
    ds.Post();
    EXPECT_EQ(ds.FieldValue("twice").toInt(), 10) << "from the default n=5";
    EXPECT_EQ(ds.FieldValue("tag").toString(), "x");
}

TEST_F(SqlDataSet, StatementsThatCannotWriteBackAreReadOnly)
{
    // The sources are an aggregate, a view, DISTINCT and a join. None resolves to one writable
    // table, so TableName is empty for each.
    for (const char* statement : {"select count(*) as c from info", "select * from infoview",
                                  "select distinct key from info", "select a.key from info a join info b on a.n=b.n"}) {
        TDataSet ds;
        ds.SetSQL(statement);
        ASSERT_TRUE(db.OpenSQL(&ds)) << statement;
        EXPECT_TRUE(ds.TableName().isEmpty()) << statement;
        ds.First();
        ds.Edit();
        // Assigning succeeds in memory even so. Only Post refuses.
        ds.SetFieldValue(ds.Fields().first(), 1);
        EXPECT_THROW(ds.Post(), EDatabaseError) << statement;
        ds.Cancel();
    }
}

// The write statements stay prepared between posts; closing the connection
// finalizes them, and the next post prepares them again.
TEST_F(SqlDataSet, WritesAfterTheConnectionWasOpenedAgain)
{
    TDataSet ds;
    ds.SetSQL("select * from info order by n");
    ASSERT_TRUE(db.OpenSQL(&ds));
    // Each round appends a row, edits the first row (n=1, since rows keep their read order and
    // appended rows go after them), then reconnects. The second round must prepare its writes
    // again.
    for (int round = 0; round < 2; ++round) {
        ds.Append();
        ds.SetFieldValue("key", QStringLiteral("R%1").arg(round));
        ds.Post();
        ds.First();
        ds.Edit();
        ds.SetFieldValue("bm", QStringLiteral("e%1").arg(round));
        ds.Post();
        db.DisConnect();
        ASSERT_TRUE(db.Connect(GetAccessStrConn(file)));
    }
    EXPECT_EQ(Column(file, "SELECT key FROM info WHERE key LIKE 'R%' ORDER BY key"), QStringList({"R0", "R1"}));
    // The bm of the n=1 row is the second round's value, which shows the post after reconnecting
    // reached the table.
    EXPECT_EQ(Column(file, "SELECT bm FROM info WHERE n=1"), QStringList({"e1"}));
}

// A posted row holds what the table stored, as a fresh read gives it: SQLite
// converts values by the column's type, and a trigger may change the row.
TEST_F(SqlDataSet, PostedRowsHoldWhatTheTableStored)
{
    // conv has one column of each declared type and one with none, so each way SQLite converts
    // stored values is exercised. In trig, the trigger overwrites t after each insert.
    db.ExecSQL("CREATE TABLE conv (i INTEGER, t TEXT, r REAL, n NUMERIC, b BLOB, x)");
    // The trigger's 'by trigger' must show in the posted row, not the value that was assigned.
    db.ExecSQL("CREATE TABLE trig (t TEXT, r REAL)");
    db.ExecSQL("CREATE TRIGGER mark AFTER INSERT ON trig BEGIN UPDATE trig SET t='by trigger' WHERE rowid=new.rowid; "
               "END");
    // Texts of digits, doubles, integers, a bool, a two-byte blob, a null and NaN. Each value is
    // assigned to every column of a new row.
    const QVariantList values = {QStringLiteral("5"), 2.0, 7, true, 1.5, QStringLiteral("2.5"), QStringLiteral("12"),
                                 3.0, QStringLiteral("x"), 1.25, QStringLiteral("abc"), QByteArray("\x00\x01", 2),
                                 QVariant(), qQNaN()};
    for (const char* table : {"conv", "trig"}) {
        TDataSet ds;
        ds.SetSQL(QStringLiteral("select * from %1").arg(table));
        ASSERT_TRUE(db.OpenSQL(&ds));
        for (const QVariant& value : values) {
            ds.Append();
            for (const QString& field : ds.Fields())
                ds.SetFieldValue(field, value);
            ds.Post();
        }
        ds.First();
        ds.Edit();
        // Editing the first row too means an updated row is compared as well as the inserted ones.
        ds.SetFieldValue(ds.Fields().first(), 4);
        ds.Post();

        // A second data set with the same SQL reads the stored rows afresh. The two are walked in
        // step.
        TDataSet fresh;
        fresh.SetSQL(ds.SQL());
        ASSERT_TRUE(db.OpenSQL(&fresh));
        ASSERT_EQ(fresh.RecordCount(), ds.RecordCount());
        for (ds.First(), fresh.First(); !ds.Eof(); ds.Next(), fresh.Next()) {
            for (const QString& field : ds.Fields()) {
                const QVariant posted = ds.FieldValue(field);
                const QVariant stored = fresh.FieldValue(field);
                // QVariant equality can hold across different numeric types, so the type id is
                // compared as well.
                EXPECT_TRUE(posted.typeId() == stored.typeId() && posted == stored)
                    << table << "." << qPrintable(field) << " row " << ds.RecNo() << ": posted "
                    << qPrintable(posted.toString()) << " (" << posted.typeName() << "), stored "
                    << qPrintable(stored.toString()) << " (" << stored.typeName() << ")";
            }
        }
    }
}

TEST_F(SqlDataSet, OpenFailsOnABadStatementOrWithoutConnection)
{
    TDataSet ds;
    ds.SetSQL("select * from nothing");
    // A statement naming a missing table makes OpenSQL return false without raising, and the data
    // set stays inactive.
    EXPECT_FALSE(db.OpenSQL(&ds));
    EXPECT_FALSE(ds.Active());
    TDataSet unbound;
    unbound.SetSQL("select * from info");
    // A data set never opened through a TDB raises on Open.
    EXPECT_THROW(unbound.Open(), EDatabaseError);
    db.DisConnect();
    ds.SetSQL("select * from info");
    // After DisConnect, OpenSQL reports failure by returning false.
    EXPECT_FALSE(db.OpenSQL(&ds));
}

TEST_F(SqlDataSet, ReopenReadsFreshRowsAndKeepsTheFilter)
{
    TDataSet ds;
    ds.SetSQL("select * from info");
    // The filter is set before opening and applies as soon as the rows are read, giving the two A
    // rows.
    ds.SetFilter("key='A'");
    ds.SetFiltered(true);
    ASSERT_TRUE(db.OpenSQL(&ds));
    EXPECT_EQ(ds.RecordCount(), 2);
    // The lowercase "a" passes key='A', since filter texts compare without case.
    db.ExecSQL("INSERT INTO info (key, bm) VALUES (?, ?)", {"a", "3"});
    ds.Close();
    // Close and reopen read the table again and keep the filter, so the count is 3.
    ASSERT_TRUE(db.OpenSQL(&ds));
    EXPECT_EQ(ds.RecordCount(), 3);
}

} // namespace

namespace {

TEST_F(MemoryDataSet, ARefusedFilterLeavesThePreviousFilterAndView)
{
    // This is the filter that must survive the refused one.
    ds.SetFilter("utid='FORCE'");
    ds.SetFiltered(true);
    ASSERT_TRUE(ds.Locate("id", "KN"));
    // With filtering on, a filter naming an unknown field raises at once. The text, the Filtered
    // flag, the current row and the visible rows all stay as they were.
    EXPECT_THROW(ds.SetFilter("nope='x'"), EDatabaseError);
    EXPECT_EQ(ds.Filter(), "utid='FORCE'");
    EXPECT_TRUE(ds.Filtered());
    EXPECT_EQ(ds.FieldValue("id").toString(), "KN") << "the current row stays";
    EXPECT_EQ(Keys(ds), QStringList({"N", "KN"}));

    ds.SetFiltered(false);
    ds.SetFilter("nope='x'"); // not applied while the filter is off
    // Switching on raises, and Filtered stays false, so every row is still visible.
    EXPECT_THROW(ds.SetFiltered(true), EDatabaseError);
    EXPECT_FALSE(ds.Filtered());
    EXPECT_EQ(Keys(ds), QStringList({"N", "KN", "MM", "it's"}));
}

// The same fixture under its own suite name.
class SqlWriteBack : public SqlDataSet
{
};

// Fields read under another name are written to the column they come from.
TEST_F(SqlWriteBack, AliasedFieldsWriteToTheirSourceColumns)
{
    TDataSet ds;
    // The table alias i and the column aliases code and [mark] must lead back to key and bm. The
    // field name drops the brackets.
    ds.SetSQL("select i.key as code, bm as [mark], n from info i where i.n=?", {2});
    ASSERT_TRUE(db.OpenSQL(&ds));
    EXPECT_EQ(ds.Fields(), QStringList({"code", "mark", "n"}));
    ds.Edit();
    ds.SetFieldValue("code", "Z");
    ds.SetFieldValue("mark", "9");
    ds.Post();
    // Only the row with n=2 changes, to key Z and bm 9.
    EXPECT_EQ(Column(file, "SELECT key || bm FROM info ORDER BY rowid"), QStringList({"A1", "Z9", "B1"}));
    ds.Append();
    ds.SetFieldValue("code", "C");
    ds.Post();
    // Only code was assigned, so the insert writes key C and the table's default gives n=5.
    EXPECT_EQ(ds.FieldValue("n").toInt(), 5) << "the new row is read back under the select list's names";
    EXPECT_EQ(Column(file, "SELECT key FROM info WHERE n=5"), QStringList({"C"}));
}

// Words and brackets inside quoted texts say nothing about the statement.
TEST_F(SqlWriteBack, LiteralsDoNotMakeAStatementReadOnly)
{
    // Each literal or comment holds a word or sign that elsewhere would mark a statement as
    // unwritable: parentheses, GROUP, a semicolon, SELECT with JOIN, a comment. The last statement
    // quotes the table name.
    for (const char* statement :
         {"select * from info where bm<>'C30(1)'", "select * from info where key<>'group' and bm<>'x;y'",
          "select * from info where key<>'select a from b join c' -- (comment)\n order by n",
          "select * from \"info\" where bm not in ('(', ')')"}) {
        TDataSet ds;
        ds.SetSQL(statement);
        ASSERT_TRUE(db.OpenSQL(&ds)) << statement;
        EXPECT_EQ(ds.TableName(), "info") << statement;
        ds.Append();
        ds.SetFieldValue("key", "C30(1)");
        EXPECT_NO_THROW(ds.Post()) << statement;
    }
    // Each of the four statements appended one row with key C30(1).
    EXPECT_EQ(Column(file, "SELECT count(*) FROM info WHERE key='C30(1)'"), QStringList({"4"}));
}

// A row deleted by someone else and its rowid taken by a new row: the stale
// data set must not write into (or delete) the newcomer.
TEST_F(SqlWriteBack, AStaleRowIsNotFoundInsteadOfAnotherRowWithItsRowid)
{
    TDataSet ds;
    ds.SetSQL("select * from info order by n");
    ASSERT_TRUE(db.OpenSQL(&ds));
    // The rowid of the n=3 row, which is the highest rowid. SQLite hands the next insert the
    // highest rowid plus one, so after the delete the new row takes this rowid, as the ASSERT
    // checks.
    const QString before = Column(file, "SELECT rowid FROM info WHERE n=3").value(0);
    db.ExecSQL("DELETE FROM info WHERE n=3");
    db.ExecSQL("INSERT INTO info (key, bm, n) VALUES ('NEW', '7', 7)");
    ASSERT_EQ(Column(file, "SELECT rowid FROM info WHERE n=7").value(0), before) << "the rowid is reused";

    ASSERT_TRUE(ds.Locate("n", 3));
    ds.Edit();
    ds.SetFieldValue("bm", "stale");
    // The rowid alone would reach the newcomer, yet the post refuses. The final check shows the
    // new row unchanged after both the post and the delete.
    EXPECT_EQ(RaisedText([&] { ds.Post(); }), "Row cannot be located for updating");
    ds.Cancel();
    EXPECT_EQ(RaisedText([&] { ds.Delete(); }), "Row cannot be located for updating");
    EXPECT_EQ(Column(file, "SELECT key || bm FROM info WHERE n=7"), QStringList({"NEW7"}));
}


// A row written and then not found where it was written (here a trigger gives
// it another rowid) fails the post: the write is undone with it, so the table
// holds what it held and posting again writes the row once.
TEST_F(SqlWriteBack, AWriteThatCannotBeReadBackLeavesTheTableAsItWas)
{
    // name also names the database file. change leaves the data set with a pending append or edit,
    // and pending is the state that must survive the failed post.
    struct TCase
    {
        const char* name;
        std::function<void(TDataSet&)> change;
        TDataSetState pending;
        QStringList stored; // rowid, key and bm of every row once posted again
    };
    const std::vector<TCase> cases = {
        {"append",
         [](TDataSet& ds) {
             ds.Append();
             ds.SetFieldValue("key", "C");
             ds.SetFieldValue("bm", "9");
         },
         TDataSetState::Insert, {"1A1", "2A2", "3B1", "4C9"}},
        {"edit",
         [](TDataSet& ds) {
             ASSERT_TRUE(ds.Locate("n", 3));
             ds.Edit();
             ds.SetFieldValue("bm", "9");
         },
         TDataSetState::Edit, {"1A1", "2A2", "3B9"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own file, so the old connection is dropped before the new one
        // opens.
        db.DisConnect();
        // While renumber is active, each trigger moves the written row's rowid by 1000, so reading
        // it back at its rowid fails.
        file = MakeDb(QStringLiteral("%1.mdb").arg(c.name),
                      {"CREATE TABLE info (key TEXT, bm TEXT, n INTEGER DEFAULT 5)",
                       "INSERT INTO info (key, bm, n) VALUES ('A', '1', 1), ('A', '2', 2), ('B', '1', 3)",
                       "CREATE TABLE renumber (active INTEGER)", "INSERT INTO renumber VALUES (1)",
                       "CREATE TRIGGER renumber_new AFTER INSERT ON info WHEN (SELECT active FROM renumber) "
                       "BEGIN UPDATE info SET rowid=new.rowid+1000 WHERE rowid=new.rowid; END",
                       "CREATE TRIGGER renumber_edit AFTER UPDATE OF bm ON info WHEN (SELECT active FROM renumber) "
                       "BEGIN UPDATE info SET rowid=new.rowid+1000 WHERE rowid=new.rowid; END"});
        ASSERT_TRUE(db.Connect(GetAccessStrConn(file)));
        const QString rows = QStringLiteral("SELECT rowid || key || bm FROM info ORDER BY rowid");
        // The table as rowid, key and bm, before any write.
        const QStringList before = Column(file, rows);
        TDataSet ds;
        ds.SetSQL("select * from info order by n");
        ASSERT_TRUE(db.OpenSQL(&ds));
        // change uses ASSERT inside a lambda, and this propagates its fatal failure.
        ASSERT_NO_FATAL_FAILURE(c.change(ds));
        EXPECT_EQ(RaisedText([&] { ds.Post(); }), "Row cannot be located after writing");
        EXPECT_EQ(ds.State(), c.pending) << "the change stays pending";
        EXPECT_EQ(Column(file, rows), before) << "the write is undone";

        // With the triggers off, the same pending change posts. The stored rows show it written
        // once: the append adds only rowid 4, and the edit changes row 3 in place.
        db.ExecSQL("UPDATE renumber SET active=0");
        ASSERT_NO_THROW(ds.Post());
        EXPECT_EQ(ds.FieldValue("bm").toString(), "9");
        EXPECT_EQ(Column(file, rows), c.stored);
    }
}

// An error that ends the whole transaction (a trigger's RAISE(ROLLBACK))
// takes the batch's savepoint with it: undoing the batch fails then, and
// that is said beside the error, not passed over. Nothing stays open: the
// next apply is committed at once.
TEST_F(SqlWriteBack, AFailedRollbackIsReportedWithTheErrorThatCausedIt)
{
    // RAISE(ROLLBACK) ends the whole transaction, not just the statement, so the savepoint that
    // wraps the write is gone when the data set tries to undo it.
    db.ExecSQL("CREATE TABLE guard (active INTEGER)");
    db.ExecSQL("INSERT INTO guard VALUES (1)");
    db.ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON info WHEN (SELECT active FROM guard) "
               "BEGIN SELECT RAISE(ROLLBACK, 'refused by the guard'); END");
    // The cached round writes the edit and the append in one ApplyUpdates batch. The other round
    // posts the edit alone first, then the append.
    for (const bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "applied" : "posted");
        TDataSet ds;
        ds.SetSQL("select * from info order by n");
        ASSERT_TRUE(db.OpenSQL(&ds));
        ds.SetCachedUpdates(cached);
        ASSERT_TRUE(ds.Locate("n", 1));
        ds.Edit();
        ds.SetFieldValue("bm", cached ? "applied" : "posted");
        ds.Post();
        ds.Append();
        ds.SetFieldValue("key", "C");
        const QString raised = RaisedText([&] {
            if (cached) {
                ds.ApplyUpdates();
            } else {
                ds.Post();
            }
        });
        EXPECT_TRUE(raised.contains("refused by the guard")) << qPrintable(raised);
        EXPECT_TRUE(raised.contains("no such savepoint")) << qPrintable(raised);
        // No row was added, so the insert the guard refused left nothing behind.
        EXPECT_EQ(Column(file, "SELECT count(*) FROM info"), QStringList({"3"}));

        // With the guard off the retry succeeds. The guard is then turned back on before the
        // check, so the check reads what was committed.
        db.ExecSQL("UPDATE guard SET active=0");
        if (cached) {
            ds.ApplyUpdates();
        } else {
            ds.Post();
        }
        db.ExecSQL("UPDATE guard SET active=1");
        EXPECT_EQ(Column(file, "SELECT bm FROM info WHERE n=1"), QStringList({cached ? "applied" : "posted"}))
            << "committed, not kept in an open savepoint";
        // Removing the appended row gives the next round the same three rows to count.
        db.ExecSQL("DELETE FROM info WHERE key='C'");
    }
}

} // namespace
