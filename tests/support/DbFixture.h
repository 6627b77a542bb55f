#pragma once

// A scratch SQLite database file for the database tests.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class DbFileTest : public ::testing::Test
{
protected:
    // Makes the file and runs the statements on it with a connection of its own.
    QString MakeDb(const QString& name, const QStringList& statements)
    {
        const QString file = m_dir.filePath(name);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(file);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            for (const QString& s : statements)
                EXPECT_TRUE(q.exec(s)) << qPrintable(s) << ": " << qPrintable(q.lastError().text());
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        return file;
    }
    // Runs one query on the file and returns the first column of every row as text.
    QStringList Column(const QString& file, const QString& statement)
    {
        QStringList result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
            db.setDatabaseName(file);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(statement)) << qPrintable(q.lastError().text());
            while (q.next())
                result.append(q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
        return result;
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};
