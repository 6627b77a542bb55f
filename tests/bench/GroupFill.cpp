/*
 * Builds the benchmark databases: StoreOneGroup stores group G0 through the test's own storage,
 * CopyGroups copies that group's rows in SQL under new group numbers, Count checks the row totals,
 * and ReadPlainly runs a bound statement through bare QSqlQuery for comparison. CopyGroups and
 * Count each open their own named SQLite connection on the file and remove it before returning, so
 * they do not collide with the test's own connections.
 */
#include "tests/bench/GroupFill.h"

#include "plugins/testmethod/common/storage/GroupStore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <stdexcept>

namespace benchfill {

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

void StoreOneGroup(BenchTest& test)
{
    // Every block of the group is stored with the group number G0, the number CopyGroups later
    // replaces with 'G' || n.
    test.ParamItem(QStringLiteral("ZH"))->SetValue(QStringLiteral("G0"));
    for (int b = 0; b < kBlocksPerGroup; ++b) {
        test.InitRecord(TestMethod::TBreakSettings{}, 0);
        // Each block gets 16 samples: loads rise by 20000 per step from 0 to 200000 at i = 10,
        // then fall to 170000, 140000, 110000, 80000 and 50000.
        for (int i = 0; i <= 10; ++i)
            test.ProcessSample(float(i), 20000.0f * float(i));
        for (int i = 1; i <= 5; ++i)
            test.ProcessSample(float(10 + i), 200000.0f * (1 - 0.15f * float(i)));
        test.BlockData(b) = TestMethod::TQDData{QStringLiteral("1"), QString::number(30 + b), false};
        // The block count is raised before storing, so the store sees blocks 0 .. b.
        test.SetBlockCount(b + 1);
        const TestMethod::TBlockSave saved = test.Store().StoreBlockRecords(true);
        Check(saved.Stored && saved.Failures.isEmpty(), "a block was not stored");
    }
}

namespace {

// The column list of a table; with select, the group's columns (bm, zh)
// are put as the new group's and the row id is left to the table.
QString Columns(QSqlDatabase& db, const char* table, bool select, const QString& code)
{
    QSqlQuery query(db);
    Check(query.exec(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(QLatin1String(table))),
          "cannot read a table's columns");
    QStringList names;
    while (query.next()) {
        const QString name = query.value(0).toString();
        if (!select)
            names << QLatin1Char('"') + name + QLatin1Char('"');
        else if (name.compare(QLatin1String("bm"), Qt::CaseInsensitive) == 0)
            names << code;
        else if (name.compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0)
            names << QStringLiteral("'G' || n");
        else if (name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
            names << QStringLiteral("NULL");
        else
            names << QLatin1Char('"') + name + QLatin1Char('"');
    }
    return names.join(QLatin1Char(','));
}

} // namespace

void CopyGroups(const QString& file, const std::vector<const char*>& tables, int groups, const QString& code)
{
    const QString name = QStringLiteral("bench.fill");
    {
        // The connection and its query live in this block so that none of them exists any more
        // when removeDatabase runs below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        Check(db.open(), "cannot open a test database");
        QSqlQuery query(db);
        // One transaction covers all the tables' copies.
        Check(query.exec(QStringLiteral("BEGIN")), "cannot begin");
        for (const char* table : tables) {
            // seq yields n = 1 .. groups − 1, and every row of the first info row's group is
            // joined with each n. With groups = 4, each source row is copied three times, with zh
            // G1, G2 and G3.
            const QString sql = QStringLiteral("WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq "
                                               "WHERE n < ?) INSERT INTO %1 (%2) SELECT %3 FROM %1, seq WHERE bm = (SELECT bm FROM info LIMIT 1)")
                                    .arg(QLatin1String(table), Columns(db, table, false, code),
                                         Columns(db, table, true, code));
            Check(query.prepare(sql), "cannot prepare the copy");
            query.addBindValue(groups - 1);
            if (!query.exec())
                throw std::runtime_error(query.lastError().text().toStdString());
        }
        Check(query.exec(QStringLiteral("COMMIT")), "cannot commit");
    }
    QSqlDatabase::removeDatabase(name);
}

int Count(const QString& file, const char* table)
{
    const QString name = QStringLiteral("bench.count");
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        Check(db.open(), "cannot open a test database");
        QSqlQuery query(db);
        Check(query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))) && query.next(),
              "cannot count");
        count = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

QList<QStringList> ReadPlainly(const QString& connection, const TestMethod::TBoundStatement& statement)
{
    QList<QStringList> rows;
    // The named connection is fetched without opening it, so the caller must have opened it
    // already.
    QSqlQuery query(QSqlDatabase::database(connection, false));
    query.setForwardOnly(true);
    Check(query.prepare(statement.Sql), "cannot prepare the statement");
    for (int i = 0; i < statement.Values.size(); ++i)
        query.bindValue(i, statement.Values[i]);
    Check(query.exec(), "cannot run the statement");
    const int columns = query.record().count();
    while (query.next()) {
        QStringList texts;
        texts.reserve(columns);
        for (int i = 0; i < columns; ++i)
            texts << query.value(i).toString();
        rows << texts;
    }
    return rows;
}

} // namespace benchfill
