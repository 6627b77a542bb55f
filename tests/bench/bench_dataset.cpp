// TDataSet against plain QSqlQuery calls on an SQLite file, with rows of
// five numbers:
//
//   read     Open of "select * from t" over N rows and a scan of every row
//            reading the five fields by name, against a forward-only
//            QSqlQuery reading the five columns of each row by position;
//   cached   N rows appended in cached-updates mode (fields assigned by
//            name) and written by ApplyUpdates, against one prepared INSERT
//            run N times in a transaction;
//   posted   N rows appended and posted one by one in a transaction (each
//            written as it is posted), against the same prepared INSERT.
//
// Each side of a case runs on a table of its own state (empty for the
// writes, N rows for the read), alternately, several times; the median of
// each side counts, in CPU time of the thread.
//
//   bench_dataset [rows] [runs]      (defaults 100000 and 5)
#include "tests/bench/ThreadClock.h"

#include "package/db/DB.h"
#include "package/db/DataSet.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// Field names as the system's code passes them: string literals.
const QString kFields[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                           QStringLiteral("e")};
const QString kConnection = QStringLiteral("raw");

void Exec(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw std::runtime_error(query.lastError().text().toStdString());
}

// The file's table t made anew, with rows rows, through the raw connection.
void MakeTable(QSqlDatabase& db, int rows)
{
    Exec(db, QStringLiteral("DROP TABLE IF EXISTS t"));
    Exec(db, QStringLiteral("CREATE TABLE t (a REAL, b REAL, c REAL, d REAL, e REAL)"));
    Exec(db, QStringLiteral("BEGIN"));
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO t (a, b, c, d, e) VALUES (?, ?, ?, ?, ?)"));
    for (int row = 0; row < rows; ++row) {
        for (int i = 0; i < 5; ++i)
            insert.bindValue(i, double(row) * 5 + i);
        if (!insert.exec())
            throw std::runtime_error(insert.lastError().text().toStdString());
    }
    Exec(db, QStringLiteral("COMMIT"));
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// ---- the plain side ----------------------------------------------------------------

double RawRead(QSqlDatabase& db, int rows)
{
    const TThreadTimer timer;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select * from t")))
        throw std::runtime_error(query.lastError().text().toStdString());
    double sum = 0;
    int read = 0;
    while (query.next()) {
        for (int i = 0; i < 5; ++i)
            sum += query.value(i).toDouble();
        ++read;
    }
    const double ms = timer.ms();
    if (read != rows || sum <= 0)
        throw std::runtime_error("the query lost rows");
    return ms;
}

double RawInsert(QSqlDatabase& db, int rows)
{
    const TThreadTimer timer;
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
    return timer.ms();
}

// ---- the data set side --------------------------------------------------------------

double DataSetRead(TDB& db, int rows)
{
    const TThreadTimer timer;
    TDataSet ds;
    ds.SetSQL(QStringLiteral("select * from t"));
    if (!db.OpenSQL(&ds))
        throw std::runtime_error("cannot open the data set");
    double sum = 0;
    int read = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        for (const QString& field : kFields)
            sum += ds.FieldValue(field).toDouble();
        ++read;
    }
    const double ms = timer.ms();
    if (read != rows || sum <= 0)
        throw std::runtime_error("the data set lost rows");
    return ms;
}

// Appends the rows; cached: all written by ApplyUpdates, else each by its Post.
double DataSetAppend(TDB& db, int rows, bool cached)
{
    const TThreadTimer timer;
    TDataSet ds;
    ds.SetSQL(QStringLiteral("select * from t"));
    if (!db.OpenSQL(&ds))
        throw std::runtime_error("cannot open the data set");
    ds.SetCachedUpdates(cached);
    if (!cached)
        db.BeginTrans();
    for (int row = 0; row < rows; ++row) {
        ds.Append();
        for (int i = 0; i < 5; ++i)
            ds.SetFieldValue(kFields[i], double(row) * 5 + i);
        ds.Post();
    }
    if (cached)
        ds.ApplyUpdates();
    else
        db.CommitTrans();
    const double ms = timer.ms();
    if (ds.RecordCount() != rows)
        throw std::runtime_error("the data set lost rows");
    return ms;
}

struct TCase
{
    const char* name;
    int tableRows; // rows in the table before each side runs
    std::function<double(QSqlDatabase&)> raw;
    std::function<double(TDB&)> dataSet;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.mdb"));
    try {
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
            raw.setDatabaseName(file);
            if (!raw.open())
                throw std::runtime_error("cannot open the bench file");
            TDB db;
            if (!db.Connect(GetAccessStrConn(file)))
                throw std::runtime_error("cannot connect to the bench file");
            const TCase cases[] = {
                {"read", rows, [rows](QSqlDatabase& r) { return RawRead(r, rows); },
                 [rows](TDB& d) { return DataSetRead(d, rows); }},
                {"cached", 0, [rows](QSqlDatabase& r) { return RawInsert(r, rows); },
                 [rows](TDB& d) { return DataSetAppend(d, rows, true); }},
                {"posted", 0, [rows](QSqlDatabase& r) { return RawInsert(r, rows); },
                 [rows](TDB& d) { return DataSetAppend(d, rows, false); }},
            };
            std::printf("%d rows of 5 numbers, median of %d runs (CPU time of the thread)\n", rows, runs);
            for (const TCase& c : cases) {
                std::vector<double> plain, dataSet;
                for (int run = 0; run < runs; ++run) {
                    MakeTable(raw, c.tableRows);
                    plain.push_back(c.raw(raw));
                    MakeTable(raw, c.tableRows);
                    dataSet.push_back(c.dataSet(db));
                }
                const double p = Median(plain), d = Median(dataSet);
                std::printf("  %-7s QSqlQuery %8.2f ms, TDataSet %8.2f ms, ratio %.2f\n", c.name, p, d, d / p);
            }
            raw.close();
        }
        QSqlDatabase::removeDatabase(kConnection);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_dataset: %s\n", e.what());
        return 1;
    }
    return 0;
}
