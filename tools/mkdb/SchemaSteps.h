#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <vector>

// One step of a database's schema: the file "NNN-what.sql" of a schema folder.
// A database that has step N holds N as its SQLite user_version.
struct TSchemaStep
{
    int Version = 0;
    QString FileName;
    QStringList Statements;
};

// The steps of a schema folder, in order. The numbers run from 1 without gaps;
// anything else, or an unreadable file, answers false with the reason in error.
bool LoadSchemaSteps(const QString& folder, std::vector<TSchemaStep>& steps, QString& error);

// The statements of a step's text: each ends with ";" at the end of a line;
// lines starting with "--" are comments.
QStringList SplitStatements(const QString& text);

// The schema version the database holds (its user_version); -1 when it cannot be read.
int SchemaVersion(QSqlDatabase& db, QString& error);

// Runs the steps above the database's version and sets the version to the last
// one, inside the caller's transaction. Answers false with the failing step and
// the database's reason in error.
bool ApplySchemaSteps(QSqlDatabase& db, const std::vector<TSchemaStep>& steps, int fromVersion, QString& error);
