/*
 * Maps the system's connection strings onto SQLite files opened through Qt SQL, and words SQLite
 * failures for the operator. TDB owns one named QSqlDatabase connection, registered in its
 * constructor: Connect takes the "Data Source" file, opens it as a read-write URI and probes
 * sqlite_master, and nested transactions are savepoints named quenda_<level>. Every connection
 * name, a TDB's or a read-only look's, takes the next number of one shared counter, so no two
 * collide. Failed statements throw EDatabaseError with text from DatabaseErrorText, which finds
 * the file by matching the driver against every registered connection.
 */
#include "package/db/DB.h"

#include "package/db/DataSet.h"
#include "package/files/SysFunction.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

namespace {

QString DatabasePassword()
{
    const QString setting = qEnvironmentVariable("OSTRANA_DB_PASSWORD");
    return setting.isEmpty() ? QStringLiteral("qowtmen") : setting;
}

// Quotes only when needed: a value with ';' or '"' is wrapped in double quotes with each inner
// quote doubled, e.g. a"b;c becomes "a""b;c", the form DataSourceOf reads back.
QString QuoteValue(const QString& value)
{
    if (!value.contains(u';') && !value.contains(u'"'))
        return value;
    return u'"' + QString(value).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Only ever increases, so each addDatabase in this process gets a name not yet in Qt's registry.
int g_connectionSerial = 0;

// SQLite's primary result codes that name a cause the operator can act on.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteIoErr = 10;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteNotADb = 26;

// Empty when the native code is not a number or names no cause listed here; Described then shows
// SQLite's text alone. Example: extended code 1034 masks to 10, the read/write failure case.
QString CauseOf(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff; // extended codes keep the primary in the low byte
    if (!ok)
        return {};
    switch (code) {
    case kSqliteFull:
        return QStringLiteral("磁盘已满");
    case kSqliteReadOnly:
        return QStringLiteral("文件只读");
    case kSqliteCorrupt:
    case kSqliteNotADb:
        return QStringLiteral("文件已损坏");
    case kSqliteIoErr:
        return QStringLiteral("读写文件出错");
    case kSqliteCantOpen:
        return QStringLiteral("无法打开文件");
    case kSqliteBusy:
    case kSqliteLocked:
        return QStringLiteral("文件正被其他程序使用");
    default:
        return {};
    }
}

// The file of a connection's database name (a file: URI with its options, or a path).
QString FileOfDatabaseName(const QString& name)
{
    // A plain path is returned unchanged; a URI like those Connect and LookIntoDatabaseFile build
    // loses its "?mode=..." query before it becomes a local path.
    if (!name.startsWith(QLatin1String("file:")))
        return name;
    QUrl url(name);
    url.setQuery(QString());
    return url.toLocalFile();
}

QString FileOfDriver(const QSqlDriver* driver)
{
    if (!driver)
        return {};
    // Each registered connection is fetched without opening it; the first one that uses this
    // driver names the file. A null driver or no match gives empty.
    for (const QString& name : QSqlDatabase::connectionNames()) {
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.driver() == driver)
            return FileOfDatabaseName(db.databaseName());
    }
    return {};
}

QString Described(const QString& file, const QSqlError& error)
{
    const QString text = error.text().trimmed();
    const QString cause = CauseOf(error);
    // Example: file "a.db", code 13 and text "database or disk is full" give "a.db: 磁盘已满 (database
    // or disk is full)"; with no cause, the text follows the file alone.
    if (file.isEmpty())
        return cause.isEmpty() ? text : cause + QStringLiteral(" (") + text + u')';
    return file + QStringLiteral(": ") + (cause.isEmpty() ? text : cause + QStringLiteral(" (") + text + u')');
}

} // namespace

QString DatabaseErrorText(const QSqlDriver* driver, const QSqlError& error)
{
    return Described(FileOfDriver(driver), error);
}

TDatabaseFileLook LookIntoDatabaseFile(const QString& fileName)
{
    TDatabaseFileLook look;
    const QFileInfo info(fileName);
    // These two cases are settled through QFileInfo alone, so they never register a Qt connection.
    if (!info.isFile()) {
        look.Problem = fileName + QStringLiteral(": 文件不存在");
        return look;
    }
    if (!info.isReadable()) {
        look.Problem = fileName + QStringLiteral(": 文件不能读取");
        return look;
    }
    const QString name = QStringLiteral("Quenda.DB.look.%1").arg(++g_connectionSerial);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Read-only: a look into a damaged file never writes it (no journal is rolled back either).
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
        // The path becomes an encoded file: URI, so characters such as '?' or '#' stay part of the
        // name; mode=ro adds SQLite's own read-only mode to the connect option.
        db.setDatabaseName(QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)
                           + QStringLiteral("?mode=ro"));
        QSqlError error;
        if (!db.open()) {
            error = db.lastError();
        } else {
            // Opening reads nothing yet, so counting sqlite_master forces the header and schema to
            // be read; a failure of the exec or of the first fetch supplies the error.
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !probe.next())
                error = probe.lastError();
        }
        if (error.isValid()) {
            look.Problem = Described(fileName, error);
            look.Detail = error.text().trimmed();
            bool ok = false;
            // Damaged only for corrupt (11) or not-a-database (26), after the same low-byte mask
            // CauseOf uses; busy, read-only and other failures leave it false.
            const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
            look.Damaged = ok && (code == kSqliteCorrupt || code == kSqliteNotADb);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return look;
}

QString DatabaseFileProblem(const QString& fileName)
{
    return LookIntoDatabaseFile(fileName).Problem;
}

QString ConnectFailureCause(std::initializer_list<IDB*> connections, const QString& file, const QString& copiedFrom)
{
    QString named = file;
    // The connections are closed before the copy is removed, so no open handle holds it.
    if (!copiedFrom.isEmpty()) {
        for (IDB* db : connections)
            db->DisConnect();
        QFile::remove(file);
        named = copiedFrom;
    }
    // An empty finding means the file reads on its own, yet the connection still failed, so the
    // generic cause is given.
    const QString problem = DatabaseFileProblem(named);
    return problem.isEmpty() ? named + QStringLiteral(": 无法打开文件") : problem;
}

bool DatabaseReadOnly(const QString& connectionName)
{
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isOpen() || !db.driver())
        return false;
    const QVariant handle = db.driver()->handle();
    // Only a handle typed "sqlite3*" is read; any other driver answers false instead of having its
    // handle taken for a SQLite one.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    // The QVariant holds the pointer itself; sqlite3_db_readonly answers 1 for read-only, 0 for
    // writable and -1 for no such schema, so only 1 counts.
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    return connection && sqlite3_db_readonly(connection, "main") == 1;
}

QString GetAccessStrConn(const QString& fileName)
{
    // Both values pass QuoteValue, so DataSourceOf on the result gives back a file name holding
    // ';' or '"' whole.
    return Format(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%s;User ID=Admin;"
                                 "Jet OLEDB:Database Password=%s;"),
                  {QuoteValue(fileName), QuoteValue(DatabasePassword())});
}

QString DataSourceOf(const QString& connectionString)
{
    // key=value pairs separated by ";"; a value in double quotes may hold ";" and doubled quotes.
    int i = 0;
    const int n = connectionString.size();
    while (i < n) {
        // Each pass reads one key=value pair starting at i; with no '=' left, the scan ends.
        const int eq = connectionString.indexOf(u'=', i);
        if (eq < 0)
            break;
        const QString key = connectionString.mid(i, eq - i).trimmed();
        QString value;
        int j = eq + 1;
        while (j < n && connectionString[j] == u' ')
            ++j;
        // A quoted value runs to its closing quote, with "" standing for one quote; text after the
        // close up to the next ';' is skipped, and an unclosed quote takes the rest of the string.
        if (j < n && connectionString[j] == u'"') {
            ++j;
            while (j < n) {
                if (connectionString[j] == u'"') {
                    if (j + 1 < n && connectionString[j + 1] == u'"') {
                        value += u'"';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += connectionString[j++];
            }
            while (j < n && connectionString[j] != u';')
                ++j;
        } else {
            // An unquoted value runs to the next ';' or the end and is trimmed.
            const int semi = connectionString.indexOf(u';', j);
            const int end = semi < 0 ? n : semi;
            value = connectionString.mid(j, end - j).trimmed();
            j = end;
        }
        // The key is trimmed and compared without case, and the first match wins. Example:
        // "A=1;Data Source="c;d.db";B=2" passes A, then returns c;d.db.
        if (key.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
            return value;
        // j rests on the ';' or at n, so the next pair starts just after it.
        i = j + 1;
    }
    return {};
}

QString DatabaseProblem(const QString& connectionName, const QStringList& tables)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isOpen())
        return QStringLiteral("the connection is not open");
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA page_count")) || !query.next())
        return query.lastError().text();
    if (query.value(0).toLongLong() == 0)
        return QStringLiteral("the file is empty");
    // quick_check answers one row "ok", or one row per fault it finds.
    constexpr int kFaultsShown = 3;
    // The argument caps quick_check's rows at kFaultsShown, so at most three faults reach the
    // message.
    if (!query.exec(QStringLiteral("PRAGMA quick_check(%1)").arg(kFaultsShown)))
        return query.lastError().text();
    QStringList faults;
    while (query.next())
        faults << query.value(0).toString();
    // Anything but the single row "ok" is a list of faults; two faults come back as "fault1;
    // fault2".
    if (faults != QStringList{QStringLiteral("ok")})
        return faults.isEmpty() ? QStringLiteral("the check of the file answered nothing") : faults.join(QStringLiteral("; "));
    QStringList missing;
    for (const QString& table : tables) {
        // Each name is bound, not pasted into the statement, and matched without case; every
        // missing table is gathered, so the message lists them all, e.g. "no table A, B".
        query.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
        query.addBindValue(table);
        if (!query.exec())
            return query.lastError().text();
        if (!query.next())
            missing << table;
    }
    if (!missing.isEmpty())
        return QStringLiteral("no table %1").arg(missing.join(QStringLiteral(", ")));
    return {};
}

TDB::TDB()
    : m_name(QStringLiteral("Quenda.DB.%1").arg(++g_connectionSerial))
{
    // Registered but unopened; Connect only sets options on it and opens it, and the destructor
    // closes and unregisters it.
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
}

TDB::~TDB()
{
    DisConnect();
    QSqlDatabase::removeDatabase(m_name);
}

bool TDB::Connected() const
{
    return QSqlDatabase::database(m_name, false).isOpen();
}

bool TDB::Connect(const QString& connectionString)
{
    // Closing first also drops the transaction level, and a failed Connect leaves the object
    // disconnected.
    DisConnect();
    const QString file = DataSourceOf(connectionString);
    // SQLite would make a missing file; a connection never does.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        // mode=rw lets SQLite open for writing but never create, which matches the isFile check
        // above.
        db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded)
                           + QStringLiteral("?mode=rw"));
        if (!db.open())
            return false;
        // Opening is lazy: a file that is not a database fails only on the first read.
        QSqlQuery probe(db);
        if (probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && probe.next())
            return true;
    }
    // Reached when the probe fails: the half-opened connection is closed, so Connected() reports
    // false.
    DisConnect();
    return false;
}

void TDB::DisConnect()
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen())
        db.close();
    // The savepoint count restarts because closing ends any transaction the connection had open.
    m_level = 0;
}

void TDB::Command(const QString& statement)
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isOpen())
        throw EDatabaseError(QStringLiteral("The connection is not open"));
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw EDatabaseError(DatabaseErrorText(db.driver(), query.lastError()));
}

int TDB::BeginTrans()
{
    // Outside a transaction, SQLite's first SAVEPOINT starts one, so no BEGIN is needed. The level
    // rises only after the statement succeeds, so a throw leaves it as it was.
    Command(QStringLiteral("SAVEPOINT quenda_%1").arg(m_level + 1));
    return ++m_level;
}

void TDB::CommitTrans()
{
    if (m_level == 0)
        throw EDatabaseError(QStringLiteral("No transaction is active"));
    // Releasing level 1 commits the transaction; releasing an inner level folds its changes into
    // the enclosing one.
    Command(QStringLiteral("RELEASE quenda_%1").arg(m_level));
    --m_level;
}

void TDB::RollbackTrans()
{
    if (m_level == 0)
        throw EDatabaseError(QStringLiteral("No transaction is active"));
    // ROLLBACK TO undoes the changes but keeps the savepoint open, so RELEASE follows to end it;
    // at level 1 this commits a transaction with nothing left in it.
    Command(QStringLiteral("ROLLBACK TO quenda_%1").arg(m_level));
    Command(QStringLiteral("RELEASE quenda_%1").arg(m_level));
    --m_level;
}

bool TDB::OpenSQL(TDataSet* dataSet)
{
    if (!dataSet)
        return false;
    // Any exception from opening, such as a bad statement or a filter naming no field, becomes
    // false, with the data set left as the failure left it.
    try {
        dataSet->SetConnection(m_name);
        dataSet->Open();
        return true;
    } catch (...) {
        return false;
    }
}

int TDB::ExecSQL(const QString& statement, const QVariantList& values)
{
    TDataSet query;
    query.SetConnection(m_name);
    query.SetSQL(statement, values);
    return query.ExecSQL();
}

int TDB::ExecSQLRef(TDataSet* query)
{
    if (!query)
        throw EDatabaseError(QStringLiteral("No query given"));
    // The caller's data set is switched to this connection and stays on it after the statement
    // runs.
    query->SetConnection(m_name);
    return query->ExecSQL();
}

bool TDB::GetValue(const QString& statement, QVariant& value, const QVariantList& values)
{
    TDataSet query;
    query.SetConnection(m_name);
    query.SetSQL(statement, values);
    query.Open();
    // No rows or no columns give false and leave value untouched; otherwise the first column of
    // the first row is returned. Errors from Open pass out as exceptions.
    if (query.IsEmpty() || query.Fields().isEmpty())
        return false;
    query.First();
    value = query.FieldValue(query.Fields().first());
    return true;
}
