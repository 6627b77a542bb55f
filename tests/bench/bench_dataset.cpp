// Appending rows through TDataSet against one prepared QSqlQuery.
//
// Both write N rows of five numbers into a fresh table of an SQLite file in
// one transaction; the data set appends, assigns the fields by name and
// posts each row (which also reads the stored row back). Each side runs a
// few times on a fresh table and its best time counts.
//
//   bench_dataset [rows] [runs]      (defaults 100000 and 3)
#include "db/DB.h"
#include "db/DataSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

// Field names as the system's code passes them: string literals.
const QString kFields[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                           QStringLiteral("e")};

void Exec(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw std::runtime_error(query.lastError().text().toStdString());
}

// A fresh empty table in the file, through a connection of its own.
void MakeTable(const QString& file)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
        db.setDatabaseName(file);
        if (!db.open())
            throw std::runtime_error("cannot open the bench file");
        Exec(db, QStringLiteral("DROP TABLE IF EXISTS t"));
        Exec(db, QStringLiteral("CREATE TABLE t (a REAL, b REAL, c REAL, d REAL, e REAL)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
}

qint64 PreparedQuery(const QString& file, int rows)
{
    MakeTable(file);
    qint64 ms = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(file);
        if (!db.open())
            throw std::runtime_error("cannot open the bench file");
        QElapsedTimer timer;
        timer.start();
        Exec(db, QStringLiteral("BEGIN"));
        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral("INSERT INTO t (a, b, c, d, e) VALUES (?, ?, ?, ?, ?)")))
            throw std::runtime_error(insert.lastError().text().toStdString());
        for (int row = 0; row < rows; ++row) {
            for (int i = 0; i < 5; ++i)
                insert.bindValue(i, double(row) * 5 + i);
            if (!insert.exec())
                throw std::runtime_error(insert.lastError().text().toStdString());
        }
        Exec(db, QStringLiteral("COMMIT"));
        ms = timer.elapsed();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return ms;
}

qint64 DataSet(const QString& file, int rows)
{
    MakeTable(file);
    TDB db;
    if (!db.Connect(GetAccessStrConn(file)))
        throw std::runtime_error("cannot connect to the bench file");
    QElapsedTimer timer;
    timer.start();
    db.BeginTrans();
    TDataSet ds;
    ds.SetSQL(QStringLiteral("select * from t"));
    if (!db.OpenSQL(&ds))
        throw std::runtime_error("cannot open the data set");
    for (int row = 0; row < rows; ++row) {
        ds.Append();
        for (int i = 0; i < 5; ++i)
            ds.SetFieldValue(kFields[i], double(row) * 5 + i);
        ds.Post();
    }
    db.CommitTrans();
    const qint64 ms = timer.elapsed();
    if (ds.RecordCount() != rows)
        throw std::runtime_error("the data set lost rows");
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.mdb"));
    try {
        qint64 raw = -1;
        qint64 dataSet = -1;
        for (int run = 0; run < runs; ++run) {
            const qint64 r = PreparedQuery(file, rows);
            const qint64 d = DataSet(file, rows);
            raw = raw < 0 ? r : std::min(raw, r);
            dataSet = dataSet < 0 ? d : std::min(dataSet, d);
        }
        std::printf("append/post of %d rows of 5 numbers in one transaction (best of %d)\n", rows, runs);
        std::printf("  prepared QSqlQuery: %lld ms\n", static_cast<long long>(raw));
        std::printf("  TDataSet:           %lld ms\n", static_cast<long long>(dataSet));
        std::printf("  ratio:              %.2f\n", raw > 0 ? double(dataSet) / double(raw) : 0.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_dataset: %s\n", e.what());
        return 1;
    }
    return 0;
}
