// mkdb: makes an installation database when it is missing and brings an
// existing one up to date, never dropping what it holds.
//
//   mkdb [--admin] <schema folder> <database>
//
// The schema folder holds numbered steps (see SchemaSteps.h). A missing
// database is made from all of them in a temporary file that is renamed into
// place, so a failed run leaves no half file. An existing database gets the
// steps above the version it holds, in one transaction: a failing step leaves
// it as it was.
//
// --admin: when the database is made, it also gets the administrator account:
// its name from OSTRANA_ADMIN_ACCOUNT, its password from OSTRANA_ADMIN_PASSWORD,
// or else OSTRANA_ADMIN_PASSWORD_DEFAULT, stored only as an Argon2id hash
// (libsodium crypto_pwhash_str). With neither set the account gets no password
// (an empty pwd, which no typed password matches): the first login sets it.
// An existing database's accounts are never touched, whatever the settings
// say now.
#include "tools/mkdb/SchemaSteps.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <sodium.h>

#include <cstdio>
#include <string>

namespace {

const char* const kConnection = "mkdb";

int Fail(const QString& text)
{
    std::fprintf(stderr, "mkdb: %s\n", qPrintable(text));
    return 1;
}

void Note(const QString& text)
{
    std::printf("mkdb: %s\n", qPrintable(text));
}

// The stored form of the configured administrator password: its hash, or
// empty (no password yet) when none is configured. The password is wiped
// from memory once hashed.
bool AdministratorHash(QString& stored, QString& error)
{
    QByteArray given = qgetenv("OSTRANA_ADMIN_PASSWORD");
    if (given.isEmpty())
        given = qgetenv("OSTRANA_ADMIN_PASSWORD_DEFAULT");
    stored = QStringLiteral(""); // stored as an empty text, not NULL
    if (given.isEmpty())
        return true;
    char hash[crypto_pwhash_STRBYTES];
    const int hashed = crypto_pwhash_str(hash, given.constData(), size_t(given.size()),
                                         crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(given.data(), size_t(given.size()));
    if (hashed != 0) {
        error = QStringLiteral("out of memory while hashing the password");
        return false;
    }
    stored = QString::fromLatin1(hash);
    return true;
}

// The administrator account of a new database.
bool AddAdministrator(QSqlDatabase& db, QString& error)
{
    const QString account = qEnvironmentVariable("OSTRANA_ADMIN_ACCOUNT");
    if (account.trimmed().isEmpty()) {
        error = QStringLiteral("the administrator account must not be empty");
        return false;
    }
    QString hash;
    if (!AdministratorHash(hash, error))
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO \"User\" (id, roleid, chs, eng, zh, pwd, issys, disable) "
                                 "VALUES (?, 'ADMIN', '系统管理员', 'Administrator', ?, ?, 1, 0)"));
    query.addBindValue(account);
    query.addBindValue(account);
    query.addBindValue(hash);
    if (!query.exec()) {
        error = query.lastError().text();
        return false;
    }
    return true;
}

// Brings the database, inside the caller's transaction, from its version to
// the last step; a new one also gets the administrator when asked.
bool BringUpToDate(QSqlDatabase& db, const QString& file, const std::vector<TSchemaStep>& steps, bool addAdmin,
                   QString& error)
{
    const int version = SchemaVersion(db, error);
    const int latest = steps.back().Version;
    if (version < 0)
        return false;
    if (version > latest) {
        Note(QStringLiteral("%1 has schema version %2, newer than this build's %3; left as it is")
                 .arg(file).arg(version).arg(latest));
        return true;
    }
    if (version == latest)
        return true;
    if (!ApplySchemaSteps(db, steps, version, error) || (addAdmin && !AddAdministrator(db, error)))
        return false;
    if (version > 0)
        Note(QStringLiteral("%1 brought from schema version %2 to %3").arg(file).arg(version).arg(latest));
    return true;
}

// Opens the file and brings it up to date in one transaction; rolls back on any failure.
bool Update(const QString& file, const std::vector<TSchemaStep>& steps, bool addAdmin, QString& error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnection));
    db.setDatabaseName(file);
    if (!db.open() || !db.transaction()) {
        error = db.lastError().text();
        return false;
    }
    bool done = BringUpToDate(db, file, steps, addAdmin, error);
    if (done && !db.commit()) {
        error = db.lastError().text();
        done = false;
    }
    if (!done)
        db.rollback();
    db.close();
    return done;
}

// A missing database is made in a temporary file and renamed into place;
// the rename never replaces a file.
int Make(const QString& target, const std::vector<TSchemaStep>& steps, bool admin)
{
    const QString temporary = target + QStringLiteral(".new");
    QFile::remove(temporary);
    QString error;
    const bool made = Update(temporary, steps, admin, error);
    QSqlDatabase::removeDatabase(QLatin1String(kConnection));
    if (!made) {
        QFile::remove(temporary);
        return Fail(QStringLiteral("cannot make %1: %2").arg(target, error));
    }
    if (!QFile::rename(temporary, target)) {
        QFile::remove(temporary);
        return Fail(QStringLiteral("cannot write ") + target);
    }
    Note(QStringLiteral("made %1 (schema version %2)").arg(target).arg(steps.back().Version));
    return 0;
}

int Upgrade(const QString& target, const std::vector<TSchemaStep>& steps)
{
    QString error;
    const bool upgraded = Update(target, steps, false, error);
    QSqlDatabase::removeDatabase(QLatin1String(kConnection));
    if (!upgraded)
        return Fail(QStringLiteral("cannot bring %1 up to date, left as it was: %2").arg(target, error));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool admin = args.removeAll(QStringLiteral("--admin")) > 0;
    if (args.size() != 2)
        return Fail(QStringLiteral("usage: mkdb [--admin] <schema folder> <database>"));
    if (sodium_init() < 0)
        return Fail(QStringLiteral("libsodium cannot start"));

    std::vector<TSchemaStep> steps;
    QString error;
    if (!LoadSchemaSteps(args[0], steps, error))
        return Fail(error);
    const QString target = args[1];
    return QFileInfo::exists(target) ? Upgrade(target, steps) : Make(target, steps, admin);
}
