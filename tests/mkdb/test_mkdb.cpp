// mkdb as the build runs it: makes the installation database when it is
// missing, and otherwise adds only the schema steps the file lacks.
#include "tests/support/DbFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sodium.h>

#include <cstring>

namespace {

// ExitCode stays -1 when mkdb crashed or did not finish, so the process never ran to an exit of
// its own.
struct TRun
{
    int ExitCode = -1;
    QString Output;
};

// Path, MakeDb and Column come from DbFileTest. Every test here works on the single file
// SysData.mdb in that fixture's folder.
class Mkdb : public DbFileTest
{
protected:
    void SetUp() override
    {
        // crypto_pwhash_str_verify needs libsodium started. sodium_init returns 1 when it has
        // already run, which is why the check is >= 0 and not == 0.
        ASSERT_GE(sodium_init(), 0);
        file = Path("SysData.mdb");
        // The expected user_version is the count of step files. For example, five files numbered
        // 001 to 005 give "5", which holds only while the numbering has no gaps.
        latest = QString::number(QDir(SYSDATA_SCHEMA).entryList({"*.sql"}, QDir::Files).size());
    }

    // Runs mkdb --admin on the file with the given administrator settings.
    TRun Run(const QString& account, const QString& password, const QString& schema = SYSDATA_SCHEMA)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This applies only to the child process, so a leak report from the sanitizer cannot
        // change mkdb's exit code.
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        env.insert("OSTRANA_ADMIN_ACCOUNT", account);
        // Removed so that a value left in the runner's environment cannot affect the result; the
        // password comes only from the default variable set here.
        env.remove("OSTRANA_ADMIN_PASSWORD");
        env.insert("OSTRANA_ADMIN_PASSWORD_DEFAULT", password);
        QProcess mkdb;
        mkdb.setProcessEnvironment(env);
        // Merged so that Output holds both streams, because the tests look for mkdb's messages in
        // it.
        mkdb.setProcessChannelMode(QProcess::MergedChannels);
        mkdb.start(MKDB_PROGRAM, {"--admin", schema, file});
        EXPECT_TRUE(mkdb.waitForFinished(60000));
        return {mkdb.exitStatus() == QProcess::NormalExit ? mkdb.exitCode() : -1,
                QString::fromUtf8(mkdb.readAll())};
    }

    // Runs statements on the file as the program would.
    void Exec(const QStringList& statements) { MakeDb("SysData.mdb", statements); }

    // Whether the account "chief" has this password.
    bool ChiefPasswordIs(const char* password)
    {
        const QStringList hash = Column(file, "SELECT pwd FROM [User] WHERE zh='chief'");
        // No row, or more than one row, counts as a mismatch rather than checking an arbitrary
        // hash.
        if (hash.size() != 1)
            return false;
        const QByteArray text = hash[0].toLatin1();
        // The call returns 0 only when the password matches the stored hash string. An empty
        // stored string matches no typed password.
        return crypto_pwhash_str_verify(text.constData(), password, strlen(password)) == 0;
    }

    // A file as the build made it before the database carried a version:
    // step 1's tables, version 0.
    void MakeUnversionedFile(const QStringList& rows)
    {
        QFile step(SYSDATA_SCHEMA "/001-tables.sql");
        ASSERT_TRUE(step.open(QIODevice::ReadOnly));
        QStringList statements;
        // Step 1 is split on ";\n" and only the pieces containing CREATE or INSERT are kept. The
        // file therefore gets the tables and seed rows but no version, and the version check that
        // follows confirms it is still 0.
        for (const QString& s : QString::fromUtf8(step.readAll()).split(";\n"))
            if (s.contains("CREATE") || s.contains("INSERT"))
                statements << s;
        Exec(statements + rows);
        ASSERT_EQ(Column(file, "PRAGMA user_version"), QStringList({"0"}));
    }

    QString file;
    QString latest;
};

TEST_F(Mkdb, MakesAMissingDatabaseWithEveryStepAndTheAdministrator)
{
    const TRun run = Run("chief", "s3cret");
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Output);
    EXPECT_EQ(Column(file, "PRAGMA user_version"), QStringList({latest}));
    // issys and disable are joined with no separator, so "10" means issys 1 and disable 0.
    EXPECT_EQ(Column(file, "SELECT id || '|' || zh || '|' || roleid || '|' || issys || disable FROM [User]"),
              QStringList({"chief|chief|ADMIN|10"}));
    EXPECT_TRUE(ChiefPasswordIs("s3cret"));
    EXPECT_TRUE(Column(file, "SELECT pwd FROM [User]").value(0).startsWith("$argon2id$"));
    EXPECT_EQ(Column(file, "SELECT k FROM UnitList WHERE id='KN'"), QStringList({"1000"}));
    EXPECT_FALSE(QFile::exists(file + ".new"));
}

TEST_F(Mkdb, WithoutAConfiguredPasswordTheAdministratorGetsNoneThatAnyTypedPasswordOpens)
{
    const TRun run = Run("chief", "");
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Output);
    EXPECT_EQ(Column(file, "SELECT zh || '|' || coalesce(pwd, '') || '|' || issys || disable FROM [User]"),
              QStringList({"chief||10"}))
        << "an empty password: set at the first login";
    for (const char* typed : {"", "admin", "chief"})
        EXPECT_FALSE(ChiefPasswordIs(typed)) << typed;

    // A second run on an existing file does not apply the new password.
    const TRun again = Run("chief", "later");
    ASSERT_EQ(again.ExitCode, 0) << qPrintable(again.Output);
    EXPECT_FALSE(ChiefPasswordIs("later")) << "an existing file's administrator is left as it is";
}

TEST_F(Mkdb, RunningAgainKeepsEverythingAndIgnoresChangedAdministratorSettings)
{
    ASSERT_EQ(Run("chief", "s3cret").ExitCode, 0);
    Exec({"INSERT INTO [User] (id, roleid, zh, pwd) VALUES ('op', 'ADMIN', 'op', 'x')",
          "INSERT INTO SysParam (id, value) VALUES ('SKINNAME', 'Blue')",
          "UPDATE UnitList SET k = 999 WHERE id = 'KN'", "DELETE FROM UnitList WHERE id = 'MN'"});

    // The account and password both differ from the first run, and neither may reach the file.
    const TRun again = Run("other", "changed");
    ASSERT_EQ(again.ExitCode, 0) << qPrintable(again.Output);
    EXPECT_EQ(Column(file, "SELECT zh FROM [User] ORDER BY zh"), QStringList({"chief", "op"}));
    EXPECT_TRUE(ChiefPasswordIs("s3cret"));
    EXPECT_FALSE(ChiefPasswordIs("changed"));
    EXPECT_EQ(Column(file, "SELECT value FROM SysParam WHERE id='SKINNAME'"), QStringList({"Blue"}));
    EXPECT_EQ(Column(file, "SELECT k FROM UnitList WHERE id='KN'"), QStringList({"999"}));
    // Seed inserts of steps already applied are not run again.
    EXPECT_EQ(Column(file, "SELECT count(*) FROM UnitList WHERE id='MN'"), QStringList({"0"}))
        << "a seed row the program deleted does not come back";
}

TEST_F(Mkdb, AFileMadeBeforeVersionsGetsTheMissingStepsAndKeepsItsRows)
{
    MakeUnversionedFile({"INSERT INTO [User] (id, roleid, zh, pwd, issys) VALUES ('admin', 'ADMIN', 'admin', 'h', 1)",
                         "UPDATE UnitList SET sign = 'KN' WHERE id = 'KN'"});
    const TRun run = Run("chief", "s3cret");
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Output);
    EXPECT_EQ(Column(file, "PRAGMA user_version"), QStringList({latest}));
    EXPECT_EQ(Column(file, "SELECT zh || pwd FROM [User]"), QStringList({"adminh"}));
    EXPECT_EQ(Column(file, "SELECT sign FROM UnitList WHERE id='KN'"), QStringList({"KN"}));
    // UserAccount comes from a later step, which shows that the missing steps were applied on top
    // of the old rows.
    EXPECT_EQ(Column(file, "SELECT name FROM sqlite_master WHERE name='UserAccount'"), QStringList({"UserAccount"}));
}

TEST_F(Mkdb, StepsOfALaterBuildAreAddedWithoutDroppingAnything)
{
    // The schema of a later build: today's steps and one more.
    const QString schema = Path("schema");
    ASSERT_TRUE(QDir().mkpath(schema));
    for (const QString& name : QDir(SYSDATA_SCHEMA).entryList({"*.sql"}, QDir::Files))
        ASSERT_TRUE(QFile::copy(QDir(SYSDATA_SCHEMA).filePath(name), schema + "/" + name));
    ASSERT_EQ(Run("chief", "s3cret", schema).ExitCode, 0);
    Exec({"INSERT INTO [User] (id, zh) VALUES ('op', 'op')", "UPDATE UnitList SET k = 999 WHERE id = 'KN'"});

    // The name is zero-padded to three digits, so with latest "5" the file is "006-more.sql".
    QFile next(schema + QString("/%1-more.sql").arg(latest.toInt() + 1, 3, 10, QChar('0')));
    ASSERT_TRUE(next.open(QIODevice::WriteOnly));
    // The step uses INSERT OR IGNORE, so KGF is added while the existing KN row keeps the 999 the
    // program set.
    next.write("CREATE TABLE IF NOT EXISTS Extra (id TEXT);\n"
               "INSERT OR IGNORE INTO UnitList (id, utid, sign, k) VALUES\n"
               "  ('KGF', 'FORCE', 'kgf', 9.80665),\n  ('KN', 'FORCE', 'kN', 1000);\n");
    next.close();
    const TRun run = Run("chief", "s3cret", schema);
    ASSERT_EQ(run.ExitCode, 0) << qPrintable(run.Output);
    EXPECT_EQ(Column(file, "PRAGMA user_version"), QStringList({QString::number(latest.toInt() + 1)}));
    EXPECT_EQ(Column(file, "SELECT count(*) FROM Extra"), QStringList({"0"}));
    EXPECT_EQ(Column(file, "SELECT sign FROM UnitList WHERE id='KGF'"), QStringList({"kgf"}));
    EXPECT_EQ(Column(file, "SELECT k FROM UnitList WHERE id='KN'"), QStringList({"999"}));
    EXPECT_EQ(Column(file, "SELECT zh FROM [User] ORDER BY zh"), QStringList({"chief", "op"}));
}

TEST_F(Mkdb, AStepThatFailsLeavesTheFileAsItWas)
{
    // Two accounts that differ only in case make the unique-accounts step fail. The whole run is
    // undone, so version 0 and both rows remain.
    MakeUnversionedFile({"INSERT INTO [User] (id, zh) VALUES ('1', 'Op')", "INSERT INTO [User] (id, zh) VALUES ('2', 'op')"});
    const TRun run = Run("chief", "s3cret");
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_TRUE(run.Output.contains("left as it was")) << qPrintable(run.Output);
    EXPECT_TRUE(run.Output.contains("unique-accounts")) << "names the failing step: " << qPrintable(run.Output);
    EXPECT_EQ(Column(file, "PRAGMA user_version"), QStringList({"0"}));
    EXPECT_EQ(Column(file, "SELECT zh FROM [User] ORDER BY id"), QStringList({"Op", "op"}));
}

TEST_F(Mkdb, AFileOfANewerBuildIsLeftAlone)
{
    ASSERT_EQ(Run("chief", "s3cret").ExitCode, 0);
    // The version is pushed past any step count here, so mkdb must report a newer file and change
    // nothing, yet still exit with 0.
    Exec({"PRAGMA user_version = 999", "INSERT INTO [User] (id, zh) VALUES ('op', 'op')"});
    const TRun run = Run("chief", "s3cret");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Output.contains("newer")) << qPrintable(run.Output);
    EXPECT_EQ(Column(file, "PRAGMA user_version"), QStringList({"999"}));
    EXPECT_EQ(Column(file, "SELECT count(*) FROM [User]"), QStringList({"2"}));
}

TEST_F(Mkdb, AccountNamesAreUniqueWithoutRegardToCase)
{
    ASSERT_EQ(Run("chief", "s3cret").ExitCode, 0);
    // A separate named connection is used, so the fixture's own connections are not disturbed.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "unique");
    db.setDatabaseName(file);
    ASSERT_TRUE(db.open());
    {
        QSqlQuery q(db);
        // 'CHIEF' clashes with the existing 'chief', while 'op' is new.
        EXPECT_FALSE(q.exec("INSERT INTO [User] (id, zh) VALUES ('2', 'CHIEF')"));
        EXPECT_TRUE(q.exec("INSERT INTO [User] (id, zh) VALUES ('3', 'op')"));
    }
    db.close();
    // The handle is released before removeDatabase, because Qt warns when it removes a connection
    // that is still in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("unique");
}

TEST_F(Mkdb, WhatCannotBeMadeLeavesNoFile)
{
    // There are steps 001 and 003 but no 002, which is the gap the first case should refuse.
    const QString gaps = Path("gaps");
    ASSERT_TRUE(QDir().mkpath(gaps));
    ASSERT_TRUE(QFile::copy(SYSDATA_SCHEMA "/001-tables.sql", gaps + "/001-tables.sql"));
    ASSERT_TRUE(QFile::copy(SYSDATA_SCHEMA "/001-tables.sql", gaps + "/003-tables.sql"));
    struct Case
    {
        const char* what;
        QString account, password, schema, message;
    };
    const Case cases[] = {
        {"numbering with a gap", "chief", "s3cret", gaps, "without gaps"},
        {"no schema folder", "chief", "s3cret", Path("none"), "no schema folder"},
        {"empty account", " ", "s3cret", SYSDATA_SCHEMA, "must not be empty"},
    };
    for (const Case& c : cases) {
        const TRun run = Run(c.account, c.password, c.schema);
        EXPECT_NE(run.ExitCode, 0) << c.what;
        EXPECT_TRUE(run.Output.contains(c.message)) << c.what << ": " << qPrintable(run.Output);
        // A refused run makes neither the database file nor its ".new" side file.
        EXPECT_FALSE(QFile::exists(file)) << c.what;
        EXPECT_FALSE(QFile::exists(file + ".new")) << c.what;
    }
}

} // namespace
