// The system tables: shared queries, SysParam routines, rows, the dictionary and the default database.
#include "package/db/DB.h"
#include "package/db/DBManager.h"
#include "package/registry/IntfObj.h"
#include "package/registry/Sys.h"
#include "package/db/DataSet.h"
#include "tests/support/DbFixture.h"
#include "package/db/SysData.h"
#include "package/db/SysDataRows.h"
#include "package/db/UnitSearch.h"
#include "package/files/SysFunction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sodium.h>

namespace {

// The statements of every schema step, in order (as mkdb runs them on a new file).
QStringList SchemaStatements()
{
    // OSTRANA_SQL_SCHEMA is a directory of step files; QDir::Name sorts them by file name, and
    // that is the order they are run in.
    const QDir steps(QStringLiteral(OSTRANA_SQL_SCHEMA));
    QStringList result;
    for (const QString& name : steps.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile f(steps.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << qPrintable(name);
        // current is made anew for each file, so any text after a file's last ';' is dropped
        // rather than joined to the next file.
        QString current;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
            // Only whole-line "--" comments and blank lines are dropped; a comment after code on
            // the same line stays in the statement.
            if (line.trimmed().startsWith(QLatin1String("--")) || line.trimmed().isEmpty())
                continue;
            current += line + u'\n';
            // A statement ends at a line whose trimmed text ends with ';', so a statement written
            // over several lines is gathered into one string.
            if (line.trimmed().endsWith(u';')) {
                result.append(current);
                current.clear();
            }
        }
    }
    // An empty list means the directory was not found or held no statements.
    EXPECT_FALSE(result.isEmpty());
    return result;
}

// Each test gets a database built from every schema step plus one SysParam row and two Dictionary
// rows, one of them with a quote in its id; the TSysData is made over the connected TDB.
class SysTables : public DbFileTest
{
protected:
    void SetUp() override
    {
        QStringList statements = SchemaStatements();
        statements << "INSERT INTO SysParam (id, chs, value) VALUES ('SKINNAME', '皮肤', 'Blue')"
                   << "INSERT INTO Dictionary VALUES ('DEVICE', 'Vek.so', '3', 'E3', 'Valve fault')"
                   << "INSERT INTO Dictionary VALUES ('DEVICE', 'Vek.so', 'it''s', 'Q', 'quoted')";
        file = MakeDb("SysData.mdb", statements);
        ASSERT_TRUE(db.Connect(GetAccessStrConn(file)));
        sysData = std::make_unique<TSysData>(&db);
    }
    QString file;
    TDB db;
    std::unique_ptr<TSysData> sysData;
};

// The unit chooser's search: by type (letter case ignored) and by a text
// found in the Chinese name, English name or sign, the operator's "%", "_"
// and quotes matched as characters.
TEST_F(SysTables, UnitSearchFindsUnitsByTypeAndTextAsWritten)
{
    // Types and units of the case's own, in place of the installation's.
    for (const char* statement :
         {"DELETE FROM UnitList", "DELETE FROM UnitType",
          "INSERT INTO UnitType (id, chs, eng) VALUES ('FORCE', '力', 'Force'), ('RATIO', '比例', 'Ratio')",
          "INSERT INTO UnitList (id, utid, chs, eng, sign, k, issys) VALUES "
          "('N', 'FORCE', '牛', 'newton', 'N', 1, 1), ('KN', 'FORCE', '千牛', 'kilonewton', 'kN', 1000, 1), "
          "('PCT', 'RATIO', '百分比', 'percent', '%', 0.01, 0), ('PM', 'RATIO', '千分_比', 'permille', 'o/oo', 0.001, 0)"})
        ASSERT_GE(db.ExecSQL(QString::fromUtf8(statement), {}), 0) << statement;
    // The search works over the raw connection, not over a TSysData.
    const TUnitSearch search(db.ADOConnection());
    EXPECT_EQ(search.Types(), (std::vector<TUnitTypeEntry>{{"FORCE", "力"}, {"RATIO", "比例"}}));

    const struct
    {
        const char* type;
        const char* text;
        QStringList ids;
    } cases[] = {
        {"", "", {"N", "KN", "PCT", "PM"}},
        {"force", "", {"N", "KN"}},
        {"", "千", {"KN", "PM"}},
        {"FORCE", "千", {"KN"}},
        {"", "KILO", {"KN"}},
        {"", "kn", {"KN"}},
        {"", "%", {"PCT"}},
        {"", "_", {"PM"}},
        {"", "' OR 1=1 --", {}},
        {"RATIO' OR '1'='1", "", {}},
    };
    for (const auto& c : cases) {
        QStringList ids;
        for (const TUnitSearchRow& row : search.Find(QString::fromUtf8(c.type), QString::fromUtf8(c.text)))
            ids << row.Id;
        EXPECT_EQ(ids, c.ids) << c.type << " / " << c.text;
    }
    // A hit gives all its fields as text: factor 1000 as "1000" and issys 1 as "1".
    const std::vector<TUnitSearchRow> kn = search.Find("FORCE", "kN");
    ASSERT_EQ(kn.size(), 1u);
    EXPECT_EQ(QStringList({kn[0].TypeName, kn[0].Name, kn[0].Sign, kn[0].TypeEngName, kn[0].Id, kn[0].TypeId,
                           kn[0].K, kn[0].IsSys}),
              QStringList({"力", "千牛", "kN", "Force", "KN", "FORCE", "1000", "1"}));
}

TEST_F(SysTables, SharedQueriesAreOneObjectHandedOutUnfiltered)
{
    // UnitList hands out a shared query that is already open.
    TDataSet* units = sysData->UnitList();
    ASSERT_TRUE(units->Active());
    const int all = units->RecordCount();
    units->SetFilter("utid='FORCE'");
    units->SetFiltered(true);
    EXPECT_LT(units->RecordCount(), all);
    // Asking again returns the same object with its filter taken off, so a filter set by one user
    // does not reach the next.
    EXPECT_EQ(sysData->UnitList(), units);
    EXPECT_EQ(units->RecordCount(), all) << "the next user gets it unfiltered";
    for (TDataSet* q : {sysData->Power(), sysData->Role(), sysData->SysParam(), sysData->UnitType(), sysData->User()})
        EXPECT_TRUE(q->Active());
}

TEST_F(SysTables, AClosedSharedQueryIsReadAgainWithFreshRows)
{
    TDataSet* params = sysData->SysParam();
    db.ExecSQL("INSERT INTO SysParam (id, value) VALUES (?, ?)", {"NEW", "1"});
    QString value;
    // The shared SysParam query was read before the insert, so the new row is not seen until Close
    // makes the next lookup read the table again.
    EXPECT_FALSE(GetSysParam(*sysData, "NEW", value));
    params->Close();
    EXPECT_TRUE(GetSysParam(*sysData, "NEW", value));
    EXPECT_EQ(value, "1");
}

TEST_F(SysTables, GetSysParamFindsByIdOrLeavesTheValue)
{
    QString value = "kept";
    // A missing id answers false and leaves value as it was; "skinname" finds SKINNAME because ids
    // match without letter case.
    EXPECT_FALSE(GetSysParam(*sysData, "LASTTEST", value));
    EXPECT_EQ(value, "kept");
    EXPECT_TRUE(GetSysParam(*sysData, "skinname", value));
    EXPECT_EQ(value, "Blue");
}

TEST_F(SysTables, UpdateSysParamAppendsOneRowWithOnlyIdAndValue)
{
    // A new id adds one row with only id and value set, leaving chs, eng and user NULL; the second
    // call with the same value still answers true and adds no second row.
    EXPECT_TRUE(UpdateSysParam(*sysData, "LASTTEST", "Lumo1"));
    EXPECT_EQ(Column(file, "SELECT id || '|' || ifnull(chs, '<null>') || '|' || ifnull(eng, '<null>') || '|' || "
                           "ifnull(user, '<null>') || '|' || value FROM SysParam WHERE id='LASTTEST'"),
              QStringList({"LASTTEST|<null>|<null>|<null>|Lumo1"}));
    EXPECT_TRUE(UpdateSysParam(*sysData, "LASTTEST", "Lumo1"));
    EXPECT_EQ(Column(file, "SELECT count(*) FROM SysParam WHERE id='LASTTEST'"), QStringList({"1"}));
}

TEST_F(SysTables, UpdateSysParamWritesAValueThatDiffersOnlyInLetterCase)
{
    // Values are compared with letter case, so "BLUE" replaces "Blue" instead of being taken as
    // unchanged; chs keeps its value.
    EXPECT_TRUE(UpdateSysParam(*sysData, "SKINNAME", "BLUE"));
    EXPECT_EQ(Column(file, "SELECT value FROM SysParam WHERE id='SKINNAME'"), QStringList({"BLUE"}));
    QString value;
    EXPECT_TRUE(GetSysParam(*sysData, "SKINNAME", value));
    EXPECT_EQ(value, "BLUE");
    EXPECT_EQ(Column(file, "SELECT chs FROM SysParam WHERE id='SKINNAME'"), QStringList({"皮肤"}));
}

TEST_F(SysTables, UpdateSysParamAnswersFalseWhenItCannotWrite)
{
    TDB closed;
    TSysData unconnected(&closed);
    // Over an unconnected TDB both routines answer false rather than throwing.
    EXPECT_FALSE(UpdateSysParam(unconnected, "X", "1"));
    QString value = "kept";
    EXPECT_FALSE(GetSysParam(unconnected, "X", value));
    EXPECT_EQ(value, "kept");
}

TEST_F(SysTables, UnitRowsLoadByKeyOrKeepTheirDefaults)
{
    TUnitListItem kn;
    kn.id = "kn";
    // "kn" finds the KN row without letter case, and the other fields are filled from it.
    ASSERT_TRUE(kn.LoadByKey(*sysData));
    EXPECT_EQ(kn.sign, "kN");
    EXPECT_EQ(kn.k, 1000.0f);
    EXPECT_EQ(kn.utid, "FORCE");
    EXPECT_TRUE(kn.issys);

    TUnitListItem missing;
    missing.id = "furlong";
    // A missing key answers false and leaves k at its default of 0.
    EXPECT_FALSE(missing.LoadByKey(*sysData));
    EXPECT_EQ(missing.k, 0.0f);
    TDBItem plain;
    // A plain TDBItem has no key to load by and answers false.
    EXPECT_FALSE(plain.LoadByKey(*sysData));
}

TEST_F(SysTables, RowsSaveIntoANewRecordAndReadBackEqual)
{
    TDataSet units;
    // "WHERE 0" opens the table's columns with no rows in them.
    units.SetSQL("SELECT * FROM UnitList WHERE 0");
    ASSERT_TRUE(db.OpenSQL(&units));
    TUnitListItem t;
    t.id = "T";
    t.utid = "FORCE";
    t.chs = "吨力";
    t.sign = "tf";
    t.k = 0.001f;
    // Saving with no current record throws here; Append gives it one.
    EXPECT_THROW(t.SaveTo(units), EDatabaseError) << "no record to write into";
    units.Append();
    EXPECT_TRUE(t.SaveTo(units));
    units.Post();
    // k holds the float 0.001f, and the file stores 0.001 rather than the longer decimal of that
    // float widened to double.
    EXPECT_EQ(Column(file, "SELECT k FROM UnitList WHERE id='T'"), QStringList({"0.001"}))
        << "the single-precision factor is stored as the number it prints as";

    TUserItem user;
    user.id = user.zh = "op";
    user.disable = true;
    TDataSet users;
    users.SetSQL("SELECT * FROM [User]");
    ASSERT_TRUE(db.OpenSQL(&users));
    users.Append();
    EXPECT_TRUE(user.SaveTo(users));
    users.Post();
    // Closing the shared User query makes the lookup below read the table again and see the posted
    // row.
    sysData->User()->Close();
    TUserItem back;
    // The row saved as "op" is found by "OP"; issys was never set, so it reads back false.
    back.id = "OP";
    ASSERT_TRUE(back.LoadByKey(*sysData));
    EXPECT_EQ(back.zh, "op");
    EXPECT_TRUE(back.disable);
    EXPECT_FALSE(back.issys);
}

TEST_F(SysTables, DictionaryLookupBindsItsValues)
{
    TDictionaryItem item;
    item.did = "device";
    item.gid = "Vek.so";
    item.id = "3";
    // "device" finds the row stored as "DEVICE"; the key values are bound, so the quote in "it's"
    // is read as a character and the injected text below matches nothing.
    ASSERT_TRUE(item.LoadByKey(db));
    EXPECT_EQ(item.title, "E3");
    EXPECT_EQ(item.value, "Valve fault");

    item.id = "it's";
    ASSERT_TRUE(item.LoadByKey(db)) << "a quote in a key neither fails nor ends the text";
    EXPECT_EQ(item.title, "Q");

    TDictionaryItem injected;
    injected.did = "DEVICE";
    injected.gid = "x' OR '1'='1";
    injected.id = "x' OR '1'='1";
    EXPECT_FALSE(injected.LoadByKey(db));
    EXPECT_TRUE(injected.title.isEmpty());
}

TEST_F(SysTables, DictionaryRowSavesItsFiveColumns)
{
    TDataSet dict;
    dict.SetSQL("SELECT * FROM Dictionary WHERE did=?", {"DEVICE"});
    ASSERT_TRUE(db.OpenSQL(&dict));
    TDictionaryItem item;
    item.did = "DEVICE";
    item.gid = "Vek.so";
    item.id = "7";
    item.title = "E7";
    // With no record in edit mode, this SaveTo answers false rather than throwing.
    EXPECT_FALSE(item.SaveTo(dict)) << "not in edit mode";
    dict.Append();
    EXPECT_TRUE(item.SaveTo(dict));
    dict.Post();
    TDictionaryItem back;
    back.did = "DEVICE";
    // "VEK.SO" finds the row saved with gid "Vek.so".
    back.gid = "VEK.SO";
    back.id = "7";
    ASSERT_TRUE(back.LoadByKey(db));
    EXPECT_EQ(back.title, "E7");
}

// The database of the default installation, made by the build.
TEST(DefaultInstallation, SysDataIsMadeByTheBuildAndOpens)
{
    // OSTRANA_PROGRAM_DIR is where the build puts the database it makes.
    const QString file = QStringLiteral(OSTRANA_PROGRAM_DIR "/SysData.mdb");
    TDB db;
    ASSERT_TRUE(db.Connect(GetAccessStrConn(file)));
    TSysData sysData(&db);

    // For each of these types, its baseunitid names a unit of the same type whose factor is 1.
    for (const char* type : {"FORCE", "LENGTH", "AREA", "STRESS", "TIME", "SPEED"}) {
        ASSERT_TRUE(sysData.UnitType()->Locate("id", type)) << type;
        TUnitListItem base;
        base.id = GetStr(*sysData.UnitType(), "baseunitid", "");
        ASSERT_TRUE(base.LoadByKey(sysData)) << type;
        EXPECT_EQ(base.k, 1.0f) << type;
        EXPECT_EQ(base.utid, type);
    }
    TUnitListItem kn;
    kn.id = "KN";
    ASSERT_TRUE(kn.LoadByKey(sysData));
    EXPECT_EQ(kn.k, 1000.0f);

    TDataSet admins;
    admins.SetSQL("SELECT * FROM [User] WHERE issys=1");
    ASSERT_TRUE(db.OpenSQL(&admins));
    // Exactly one system user is expected; its id equals its zh, and its role must be a system
    // role.
    ASSERT_EQ(admins.RecordCount(), 1);
    TUserItem admin;
    ASSERT_TRUE(admin.LoadFrom(admins));
    EXPECT_EQ(admin.id, admin.zh) << "a system user logs in by typing its id";
    ASSERT_TRUE(sysData.Role()->Locate("id", admin.roleid));
    EXPECT_TRUE(GetBoolean(*sysData.Role(), "issys", false));

    // sodium_init returns a negative value only on failure. crypto_pwhash_str_verify returns 0
    // only on a match, and 5 is the length of "wrong", so a non-zero answer means the stored field
    // does not accept that password.
    ASSERT_GE(sodium_init(), 0);
    const QByteArray hash = admin.pwd.toLatin1();
    EXPECT_TRUE(hash.isEmpty() || hash.startsWith("$argon2id$"))
        << "no password (set at the first login) or only its Argon2id hash";
    EXPECT_NE(crypto_pwhash_str_verify(hash.constData(), "wrong", 5), 0);
    // The account and password of the settings are checked on a file mkdb
    // makes (tests/mkdb): the build's own file keeps the account it was made
    // with, whatever the settings say now.
}

} // namespace

namespace {

// The system tables of sys(): installed by the start-up over TSys::SysDB.
TEST(SysDataOfSys, GlobalRoutinesWorkOnTheSystemDatabase)
{
    // RenewSys resets the global sys(), so the test begins without installed tables and leaves
    // none behind.
    RenewSys();
    QTemporaryDir dir;
    const QString file = dir.filePath("SysData.mdb");
    // The build's file is copied so that the writes below change only the copy.
    ASSERT_TRUE(QFile::copy(QStringLiteral(OSTRANA_PROGRAM_DIR "/SysData.mdb"), file));
    // The manager is registered before Install, and the SysDB connection is made after it; the
    // routines called without a TSysData then use these installed tables.
    TIntfObj::RegistryIntf<TDBManager>(ilSys);
    TSysData::Install();
    ASSERT_TRUE(sys().SysDB()->Connect(GetAccessStrConn(file)));
    EXPECT_TRUE(UpdateSysParam("USERAUTO", "False"));
    QString value;
    EXPECT_TRUE(GetSysParam("userauto", value));
    EXPECT_EQ(value, "False");
    TUnitListItem kn;
    kn.id = "KN";
    EXPECT_TRUE(kn.LoadByKey());
    TDictionaryItem nothing;
    nothing.did = "DEVICE";
    // An item with only did set matches no dictionary row.
    EXPECT_FALSE(nothing.LoadByKey());
    RenewSys();
}

} // namespace
