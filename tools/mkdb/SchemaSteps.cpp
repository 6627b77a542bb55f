/*
 * Reads numbered SQL schema step files from a folder, splits each into statements, and runs on a
 * SQLite database the steps above a given version, then stores the highest step reached in
 * user_version. LoadSchemaSteps checks each name, reads the file through ReadStep, sorts by number
 * and requires 1, 2, ... without gaps. SchemaVersion reads the stored user_version, which fits as
 * the starting version ApplySchemaSteps takes.
 */
#include "tools/mkdb/SchemaSteps.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

bool ReadStep(const QString& path, TSchemaStep& step, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot read ") + path;
        return false;
    }
    step.Statements = SplitStatements(QString::fromUtf8(file.readAll()));
    return true;
}

} // namespace

// A statement ends at a line whose trimmed text ends with ';'. Blank lines and lines starting with
// "--" are dropped, but a line like "a); -- note" does not end with ';', so the statement stays
// open. Text left after the last ';' becomes one final statement: "CREATE TABLE t(\n a);\n--
// x\nDROP TABLE t" gives two statements.
QStringList SplitStatements(const QString& text)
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

bool LoadSchemaSteps(const QString& folder, std::vector<TSchemaStep>& steps, QString& error)
{
    static const QRegularExpression kStepName(QStringLiteral("^([0-9]+)-.*\\.sql$"));
    steps.clear();
    const QDir dir(folder);
    if (!dir.exists()) {
        error = QStringLiteral("no schema folder ") + folder;
        return false;
    }
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files)) {
        const QRegularExpressionMatch match = kStepName.match(name);
        if (!match.hasMatch()) {
            error = QStringLiteral("a schema step is named NNN-what.sql: ") + dir.filePath(name);
            return false;
        }
        TSchemaStep step;
        step.Version = match.captured(1).toInt();
        step.FileName = name;
        if (!ReadStep(dir.filePath(name), step, error))
            return false;
        steps.push_back(std::move(step));
    }
    // Sorting makes the order independent of the directory listing, and the captured number
    // ignores leading zeros, so "001-a.sql" is version 1. Files 1, 3 fail at index 1, which
    // expects 2; two files numbered 1 fail the same way.
    std::sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.Version < b.Version; });
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].Version != int(i) + 1) {
            error = QStringLiteral("the schema steps of %1 must be numbered 1, 2, ... without gaps: %2")
                        .arg(folder, steps[i].FileName);
            return false;
        }
    }
    // An empty folder passes the numbering loop untouched, so it is caught here.
    if (steps.empty()) {
        error = QStringLiteral("no schema steps in ") + folder;
        return false;
    }
    return true;
}

int SchemaVersion(QSqlDatabase& db, QString& error)
{
    QSqlQuery query(db);
    // -1 marks a failed read, since a stored version is never below 0.
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        error = query.lastError().text();
        return -1;
    }
    return query.value(0).toInt();
}

bool ApplySchemaSteps(QSqlDatabase& db, const std::vector<TSchemaStep>& steps, int fromVersion, QString& error)
{
    QSqlQuery query(db);
    int reached = fromVersion;
    for (const TSchemaStep& step : steps) {
        if (step.Version <= fromVersion)
            continue;
        for (const QString& statement : step.Statements) {
            if (!query.exec(statement)) {
                error = QStringLiteral("step %1: %2 in: %3").arg(step.FileName, query.lastError().text(), statement);
                return false;
            }
        }
        reached = step.Version;
    }
    // The version is a number of ours, never outside text: it may stand in the statement.
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(reached))) {
        error = query.lastError().text();
        return false;
    }
    return true;
}
