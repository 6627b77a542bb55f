// Connections: the connection string, connecting, commands, values and nested transactions.
#include "package/db/DB.h"
#include "package/db/DBManager.h"
#include "package/db/DataSet.h"
#include "tests/support/DbFixture.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The password part of the string comes from OSTRANA_DB_PASSWORD when it is set and from a fixed
// value when it is not; the variable is unset again at the end so later tests see the fixed value.
TEST(ConnectionString, HasTheFixedFormWithTheFileAndThePasswordSetting)
{
    // Unset first, so a value left in the environment cannot change the expected string.
    qunsetenv("OSTRANA_DB_PASSWORD");
    EXPECT_EQ(GetAccessStrConn("/opt/ostrana/SysData.mdb"),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/ostrana/SysData.mdb;User ID=Admin;"
              "Jet OLEDB:Database Password=qowtmen;");
    qputenv("OSTRANA_DB_PASSWORD", "other");
    EXPECT_TRUE(GetAccessStrConn("x.mdb").endsWith("Jet OLEDB:Database Password=other;"));
    qunsetenv("OSTRANA_DB_PASSWORD");
}

// DataSourceOf must give back exactly the path put into GetAccessStrConn, even when the path holds
// a semicolon (the separator between settings), a double quote or a space; a string with no Data
// Source setting gives an empty result.
TEST(ConnectionString, DataSourceSurvivesSemicolonsAndQuotes)
{
    for (const QString& file : {QStringLiteral("/a/b.mdb"), QStringLiteral("/a;b/c.mdb"), QStringLiteral("/a\"b/c d.mdb")})
        EXPECT_EQ(DataSourceOf(GetAccessStrConn(file)), file);
    EXPECT_EQ(DataSourceOf("Provider=x;User ID=Admin"), "");
}

// Each test gets a fresh file whose table t holds ('a', 1) and ('b', 2), and an unconnected TDB;
// id compares without letter case, which the lookups by "B" below rely on.
class Connection : public DbFileTest
{
protected:
    void SetUp() override
    {
        file = MakeDb("db.mdb", {"CREATE TABLE t (id TEXT COLLATE NOCASE PRIMARY KEY, v INTEGER)",
                                 "INSERT INTO t VALUES ('a', 1), ('b', 2)"});
    }
    QString file;
    TDB db;
};

// Connect fails for a path that does not exist, and does so without creating the file.
TEST_F(Connection, ConnectToAMissingFileFailsAndCreatesNothing)
{
    const QString missing = Path("missing.mdb");
    EXPECT_FALSE(db.Connect(GetAccessStrConn(missing)));
    EXPECT_FALSE(QFileInfo::exists(missing));
    // A string with no Data Source fails, and so does a Data Source that is the fixture's
    // directory rather than a file.
    EXPECT_FALSE(db.Connect("Provider=x"));
    EXPECT_FALSE(db.Connect(GetAccessStrConn(m_dir.path())));
}

TEST_F(Connection, ConnectToAFileThatIsNotADatabaseFails)
{
    const QString junk = Path("junk.mdb");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' give a file that exists and is not empty but has no database header.
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_FALSE(db.Connect(GetAccessStrConn(junk)));
    // A failed Connect leaves the TDB unconnected.
    EXPECT_FALSE(db.Connected());
}

// The check of a connected file finds what keeps it from being used, and
// reads only: the file's bytes stay as they were.
TEST_F(Connection, ProblemOfTheFileIsFoundWithoutWritingIt)
{
    // Before any Connect, DatabaseProblem reports the closed connection as text instead of
    // throwing.
    EXPECT_EQ(DatabaseProblem(db.ADOConnection()), "the connection is not open");
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    };
    ASSERT_TRUE(db.Connect(GetAccessStrConn(file)));
    // Table names match without letter case, so "T" is found as t; an empty answer means nothing
    // is wrong.
    EXPECT_EQ(DatabaseProblem(db.ADOConnection(), {"t", "T"}), "");
    // The missing tables are listed together, comma-separated, in the order they were asked for.
    EXPECT_EQ(DatabaseProblem(db.ADOConnection(), {"t", "u", "v"}), "no table u, v");
    db.DisConnect();

    // A page of the table spoilt as a failing disk would (its page type byte).
    const QString damaged = MakeDb("damaged.mdb", {"CREATE TABLE t (v TEXT)", "INSERT INTO t VALUES ('a')"});
    // Column queries the file by itself. Pages are numbered from 1, so page n starts at byte
    // (n-1)*pageSize: with root 2 and 4096-byte pages, that is byte 4096.
    const qint64 pageSize = Column(damaged, "PRAGMA page_size").value(0).toLongLong();
    const qint64 root = Column(damaged, "SELECT rootpage FROM sqlite_master WHERE name = 't'").value(0).toLongLong();
    // Page 1 holds the schema, so a root after it means only the table's page is spoilt and
    // Connect can still open the file.
    ASSERT_GT(root, 1);
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek((root - 1) * pageSize));
        // A zero over the page's first byte, its type byte, makes the page unreadable as a b-tree
        // page.
        ASSERT_EQ(f.write(QByteArray(1, '\0')), 1);
    }
    const QString empty = Path("empty.mdb");
    // Opening for writing creates a file of zero length.
    ASSERT_TRUE(QFile(empty).open(QIODevice::WriteOnly));

    const struct { QString path; const char* problem; } cases[] = {
        {damaged, "btreeInitPage"},
        {empty, "the file is empty"},
    };
    for (const auto& c : cases) {
        const QByteArray before = bytes(c.path);
        // Connect succeeds on both files; only DatabaseProblem finds what is wrong with them.
        ASSERT_TRUE(db.Connect(GetAccessStrConn(c.path))) << c.problem;
        EXPECT_TRUE(DatabaseProblem(db.ADOConnection(), {"t"}).contains(c.problem))
            << DatabaseProblem(db.ADOConnection(), {"t"}).toStdString();
        db.DisConnect();
        // The bytes taken before Connect match those after DisConnect, so neither the connection
        // nor the check wrote to the file.
        EXPECT_TRUE(bytes(c.path) == before) << c.problem;
    }
}

TEST_F(Connection, ConnectionsAreSeparateAndReconnectable)
{
    TDB other;
    // Each TDB holds its own connection object.
    EXPECT_NE(db.ADOConnection(), other.ADOConnection());
    ASSERT_TRUE(db.Connect(GetAccessStrConn(file)));
    // Connecting a TDB that is already connected succeeds again.
    ASSERT_TRUE(db.Connect(GetAccessStrConn(file)));
    EXPECT_FALSE(other.Connected());
    db.DisConnect();
    EXPECT_FALSE(db.Connected());
}

TEST_F(Connection, GetValueReadsTheFirstFieldOrLeavesTheValue)
{
    ASSERT_TRUE(db.Connect(GetAccessStrConn(file)));
    // The value starts as a string, so the test can see whether GetValue overwrote it.
    QVariant v = QStringLiteral("kept");
    // With two columns selected only the first, v, is returned; the bound "B" finds id 'b' through
    // the column's NOCASE collation.
    EXPECT_TRUE(db.GetValue("SELECT v, id FROM t WHERE id=?", v, {"B"}));
    EXPECT_EQ(v.toInt(), 2);
    v = QStringLiteral("kept");
    // When no row matches, GetValue answers false and v keeps its earlier value.
    EXPECT_FALSE(db.GetValue("SELECT v FROM t WHERE id=?", v, {"z"}));
    EXPECT_EQ(v.toString(), "kept");
    // An unknown column is thrown as EDatabaseError rather than answered with false.
    EXPECT_THROW(db.GetValue("SELECT nope FROM t", v), EDatabaseError);
}

TEST_F(Connection, ExecSqlBindsValuesAndCountsRows)
{
    ASSERT_TRUE(db.Connect(GetAccessStrConn(file)));
    // The quoted text is bound as one value and not spliced into the SQL, so it equals no id: the
    // <> holds for both rows (2 updated) and the DELETE removes none.
    EXPECT_EQ(db.ExecSQL("UPDATE t SET v=v+10 WHERE id<>?", {"x' OR '1'='1"}), 2);
    EXPECT_EQ(db.ExecSQL("DELETE FROM t WHERE id=?", {"x' OR '1'='1"}), 0);
    EXPECT_THROW(db.ExecSQL("INSERT INTO nowhere VALUES (1)"), EDatabaseError);
    TDataSet q;
    q.SetSQL("DELETE FROM t WHERE id=?", {"a"});
    // ExecSQLRef runs the data set's SQL with its bound value and returns the affected count, 1
    // for row 'a'.
    EXPECT_EQ(db.ExecSQLRef(&q), 1);
}

TEST_F(Connection, NestedTransactionsCommitAndRollBackByLevel)
{
    ASSERT_TRUE(db.Connect(GetAccessStrConn(file)));
    // Committing with no transaction open throws.
    EXPECT_THROW(db.CommitTrans(), EDatabaseError);
    // BeginTrans returns the nesting level it opened.
    EXPECT_EQ(db.BeginTrans(), 1);
    db.ExecSQL("UPDATE t SET v=10 WHERE id='a'");
    EXPECT_EQ(db.BeginTrans(), 2);
    db.ExecSQL("UPDATE t SET v=20 WHERE id='b'");
    // Only the change made since level 2 began (v=20 for 'b') is undone, and level 1 stays open.
    db.RollbackTrans(); // only the inner change goes
    EXPECT_EQ(db.TransLevel(), 1);
    db.CommitTrans();
    // Column reads the file through its own connection, so this shows the commit reached the file:
    // 'a' is 10 and 'b' kept 2.
    EXPECT_EQ(Column(file, "SELECT v FROM t ORDER BY id"), QStringList({"10", "2"}));

    db.BeginTrans();
    db.ExecSQL("UPDATE t SET v=0");
    db.RollbackTrans();
    // A rollback at level 1 undoes the whole transaction.
    EXPECT_EQ(Column(file, "SELECT v FROM t ORDER BY id"), QStringList({"10", "2"}));
}

// DeleteDB ignores a TDB the manager did not create, so Count stays 1 and the foreign TDB is still
// usable; destroying the manager frees the connections left in its list.
TEST_F(Connection, ManagerFreesOnlyWhatItMade)
{
    auto manager = std::make_unique<TDBManager>();
    IDB* made = manager->CreateDB();
    ASSERT_TRUE(made->Connect(GetAccessStrConn(file)));
    TDB foreign;
    manager->DeleteDB(&foreign);
    EXPECT_EQ(manager->Count(), 1);
    foreign.DisConnect(); // still alive
    manager->DeleteDB(made);
    EXPECT_EQ(manager->Count(), 0);
    manager->CreateDB();
    manager.reset(); // frees the connection still in the list
}

} // namespace
