// mkdb: makes the system database of the default installation.
//
//   mkdb <schema.sql> <SysData.mdb>
//
// Runs the schema file (tables and seed rows), then adds the administrator
// account: its name from OSTRANA_ADMIN_ACCOUNT, its password from
// OSTRANA_ADMIN_PASSWORD, or else OSTRANA_ADMIN_PASSWORD_DEFAULT, stored only
// as an Argon2id hash (libsodium crypto_pwhash_str). The database is written
// to a temporary file and renamed into place, so a failed run leaves no half file.
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTextStream>

#include <sodium.h>

#include <cstdio>
#include <string>

namespace {

int Fail(const QString& text)
{
    std::fprintf(stderr, "mkdb: %s\n", qPrintable(text));
    return 1;
}

// The statements of the schema: each ends with ";" at the end of a line; "--" lines are comments.
QStringList Statements(const QString& text)
{
    QStringList result;
    QString current;
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--")))
            continue;
        current += line + u'\n';
        if (trimmed.endsWith(u';')) {
            result.append(current.trimmed());
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        result.append(current.trimmed());
    return result;
}

bool Build(const QString& schemaFile, const QString& target, const QString& account, std::string& password,
           QString& error)
{
    QFile schema(schemaFile);
    if (!schema.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot read ") + schemaFile;
        return false;
    }
    const QString text = QString::fromUtf8(schema.readAll());

    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0) {
        error = QStringLiteral("out of memory while hashing the password");
        return false;
    }
    sodium_memzero(password.data(), password.size());

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mkdb"));
    db.setDatabaseName(target);
    if (!db.open()) {
        error = db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    db.transaction();
    for (const QString& statement : Statements(text)) {
        if (!query.exec(statement)) {
            error = query.lastError().text() + QStringLiteral(" in: ") + statement;
            return false;
        }
    }
    query.prepare(QStringLiteral("INSERT INTO \"User\" (id, roleid, chs, eng, zh, pwd, issys, disable) "
                                 "VALUES (?, 'ADMIN', '系统管理员', 'Administrator', ?, ?, 1, 0)"));
    query.addBindValue(account);
    query.addBindValue(account);
    query.addBindValue(QString::fromLatin1(hash));
    if (!query.exec()) {
        error = query.lastError().text();
        return false;
    }
    if (!db.commit()) {
        error = db.lastError().text();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return Fail(QStringLiteral("usage: mkdb <schema.sql> <SysData.mdb>"));
    if (sodium_init() < 0)
        return Fail(QStringLiteral("libsodium cannot start"));

    const QString account = qEnvironmentVariable("OSTRANA_ADMIN_ACCOUNT");
    QByteArray given = qgetenv("OSTRANA_ADMIN_PASSWORD");
    if (given.isEmpty())
        given = qgetenv("OSTRANA_ADMIN_PASSWORD_DEFAULT");
    if (account.trimmed().isEmpty() || given.isEmpty())
        return Fail(QStringLiteral("the administrator account and password must not be empty"));
    std::string password(given.constData(), size_t(given.size()));
    sodium_memzero(given.data(), size_t(given.size()));

    const QString target = args[2];
    const QString temporary = target + QStringLiteral(".tmp");
    QFile::remove(temporary);
    QString error;
    const bool built = Build(args[1], temporary, account, password, error);
    QSqlDatabase::removeDatabase(QStringLiteral("mkdb"));
    if (!built) {
        QFile::remove(temporary);
        return Fail(error);
    }
    QFile::remove(target);
    if (!QFile::rename(temporary, target))
        return Fail(QStringLiteral("cannot write ") + target);
    return 0;
}
