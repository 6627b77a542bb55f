// The unit names of the device editor, read from the UnitList table of a real
// SQLite file: the first row of a unit type and id wins, letter case is
// ignored, and an unknown pair or an unreadable table names no unit.
#include "tests/support/DbFixture.h"

#include "plugins/device/model/VekUnitNames.h"

#include <QSqlDatabase>

namespace {

class UnitNames : public DbFileTest
{
protected:
    // A connection to a new file holding the statements' tables.
    QString Connect(const QStringList& statements)
    {
        const QString file = MakeDb(QStringLiteral("SysData.mdb"), statements);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open());
        return kConnection;
    }

    void TearDown() override
    {
        QSqlDatabase::database(kConnection, false).close();
        QSqlDatabase::removeDatabase(kConnection);
    }

    const QString kConnection = QStringLiteral("unitnames");
};

TEST_F(UnitNames, TheFirstRowOfATypeAndIdNamesTheUnitWhateverItsCase)
{
    TVekUnitNames names(Connect({
        QStringLiteral("CREATE TABLE UnitList (id TEXT, utid TEXT, sign TEXT, chs TEXT, k REAL)"),
        QStringLiteral("INSERT INTO UnitList VALUES ('N', 'FORCE', 'N', '牛', 1)"),
        QStringLiteral("INSERT INTO UnitList VALUES ('KN', 'FORCE', 'kN', '千牛', 1000)"),
        QStringLiteral("INSERT INTO UnitList VALUES ('kn', 'force', 'KN', '后来的', 1000)"),
        QStringLiteral("INSERT INTO UnitList VALUES ('KN', 'SPEED', 'kN/s', '千牛每秒', 1000)"),
    }));
    const struct {
        const char* type;
        const char* unit;
        const char* name;
    } cases[] = {
        {"FORCE", "KN", "kN(千牛)"},
        {"force", "kn", "kN(千牛)"},
        {"FORCE", "N", "N(牛)"},
        {"SPEED", "KN", "kN/s(千牛每秒)"},
        {"FORCE", "XX", "单位不可识别:FORCE@XX"},
        {"", "KN", "单位不可识别:@KN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names.Name(QString::fromUtf8(c.type), QString::fromUtf8(c.unit)), QString::fromUtf8(c.name))
            << c.type << "@" << c.unit;
}

TEST_F(UnitNames, AnUnreadableTableNamesNoUnit)
{
    TVekUnitNames names(Connect({QStringLiteral("CREATE TABLE Other (id TEXT)")}));
    EXPECT_EQ(names.Name(QStringLiteral("FORCE"), QStringLiteral("KN")), QStringLiteral("单位不可识别:FORCE@KN"));
}

} // namespace
