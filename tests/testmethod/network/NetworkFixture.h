#pragma once

// Network mode in a scratch program folder: the exchange database
// Network/TransDataDB.mdb with the tables the outside programs share, the
// stand-ins for Getsynum.exe and SaveData.exe beside it (what they do set by
// their environment variables), and the log the stand-ins write.

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

namespace tmfakes {

class NetworkFolder
{
public:
    // folder: the program folder, with its trailing "/". programs: which
    // stand-ins to put beside the database.
    explicit NetworkFolder(const QString& folder, const QStringList& programs = {"Getsynum.exe", "SaveData.exe"})
        : m_folder(folder)
    {
        QDir().mkpath(folder + QStringLiteral("Network"));
        for (const QString& program : programs) {
            const QString target = Program(program);
            EXPECT_TRUE(QFile::copy(QStringLiteral(TESTMETHOD_FIXTURES "/Network/") + program, target)) << program.toStdString();
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner);
        }
        Exec({"CREATE TABLE testnum (id INTEGER PRIMARY KEY, synum TEXT, xmid TEXT, Curorder INTEGER, "
              "testcount INTEGER, grou_table TEXT, guige TEXT, keynum TEXT, other TEXT)",
              "CREATE TABLE testdata (xmid TEXT, grou_table TEXT, synum TEXT, keynum TEXT, userid TEXT, "
              "Curorder INTEGER, testdate TEXT, testtime REAL, jh_speed REAL, maxload REAL, endflag TEXT, "
              "sb_code TEXT)",
              "CREATE TABLE Login (loginok INTEGER, loginId TEXT)"});
        qputenv("OSTRANA_FIXTURE_LOG", QFile::encodeName(folder + QStringLiteral("fixture.log")));
    }
    ~NetworkFolder()
    {
        for (const char* name : {"OSTRANA_FIXTURE_LOG", "FAKE_GETSYNUM_ROWS", "FAKE_GETSYNUM_SLEEP",
                                 "FAKE_GETSYNUM_EXIT", "FAKE_SAVEDATA_EXIT"})
            qunsetenv(name);
    }
    NetworkFolder(const NetworkFolder&) = delete;
    NetworkFolder& operator=(const NetworkFolder&) = delete;

    QString Program(const QString& name) const { return m_folder + QStringLiteral("Network/") + name; }
    QString Database() const { return m_folder + QStringLiteral("Network/TransDataDB.mdb"); }
    // What Getsynum.exe writes into testnum at its next run (see FakeGetsynum.cpp).
    static void SampleRows(const QString& rows) { qputenv("FAKE_GETSYNUM_ROWS", rows.toUtf8()); }
    static void GetsynumExit(int code, int sleepMs = 0)
    {
        qputenv("FAKE_GETSYNUM_EXIT", QByteArray::number(code));
        qputenv("FAKE_GETSYNUM_SLEEP", QByteArray::number(sleepMs));
    }
    static void SaveDataExit(int code) { qputenv("FAKE_SAVEDATA_EXIT", QByteArray::number(code)); }
    // The lines the stand-ins logged so far.
    QStringList Log() const
    {
        QFile file(m_folder + QStringLiteral("fixture.log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    int Count(const char* table) const
    {
        int count = -1;
        Query([&](QSqlQuery& query) {
            query.exec(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table));
            if (query.next())
                count = query.value(0).toInt();
        });
        return count;
    }
    void Exec(std::initializer_list<const char*> statements) const
    {
        Query([&](QSqlQuery& query) {
            for (const char* statement : statements)
                EXPECT_TRUE(query.exec(QString::fromUtf8(statement))) << statement;
        });
    }

private:
    void Query(const std::function<void(QSqlQuery&)>& work) const
    {
        const QString name = QStringLiteral("network-fixture");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(Database());
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            work(query);
        }
        QSqlDatabase::removeDatabase(name);
    }

    QString m_folder;
};

} // namespace tmfakes
