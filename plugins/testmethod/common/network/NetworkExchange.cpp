/*
 * Runs the two programs of the Network folder and reads and writes the exchange database through
 * one TDB connection. Connect must succeed before ReadSampleNumbers, AddHandOver, Deliver or
 * PendingRows, which all go through m_db. RunProgram starts a program without arguments in its own
 * folder and turns every bad ending into an exception. The limits given to SetTimeLimits apply to
 * each later run.
 */
#include "plugins/testmethod/common/network/NetworkExchange.h"

#include "plugins/testmethod/common/TestText.h"

#include "package/db/DataSet.h"
#include "package/files/Format.h"
#include "package/files/SysFunction.h"
#include "package/registry/SysException.h"

#include <QFileInfo>
#include <QProcess>

namespace TestMethod {

namespace {
// A null value, or text that is not a whole number after trimming, gives 0: " 3 " gives 3, "3a"
// gives 0.
int IntOf(const QVariant& value)
{
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : 0;
}

// The field's value is returned as text; a null field gives an empty string.
QString TextOf(const TDataSet& query, const char* field)
{
    return query.FieldValue(QString::fromLatin1(field)).toString();
}
} // namespace

TNetworkExchange::TNetworkExchange(const QString& programFolder)
    : m_folder(programFolder)
{
}

QString TNetworkExchange::DatabaseFile(const QString& programFolder)
{
    // The folder must end with "/": "app/" gives "app/Network/TransDataDB.mdb".
    return programFolder + QStringLiteral("Network/TransDataDB.mdb");
}

bool TNetworkExchange::Present(const QString& programFolder)
{
    return QFileInfo(DatabaseFile(programFolder)).isFile();
}

bool TNetworkExchange::Connect()
{
    // The connection string is built from the database file's path by GetAccessStrConn.
    return m_db.Connect(GetAccessStrConn(DatabaseFile(m_folder)));
}

bool TNetworkExchange::Connected() const
{
    return m_db.Connected();
}

QString TNetworkExchange::ProgramFile(const QString& name) const
{
    return m_folder + QStringLiteral("Network/") + name;
}

void TNetworkExchange::SetTimeLimits(int getsynumMs, int saveDataMs)
{
    m_getsynumLimit = getsynumMs;
    m_saveDataLimit = saveDataMs;
}

void TNetworkExchange::RunProgram(const QString& name, int limitMs)
{
    // The program's path is fixed inside the program folder and it takes no
    // arguments: nothing from outside reaches a command line or a shell.
    const QString program = ProgramFile(name);
    // Checked before starting, so a missing program gets a message naming its path rather than a
    // start error.
    if (!QFileInfo(program).isFile())
        throw Exception(Format(Utf8("file not exists %s"), {program}));
    QProcess process;
    process.setProgram(program);
    process.setArguments({});
    // The program runs in its own folder, so relative paths it uses resolve there.
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    // Forwarded channels send the program's output to this process's own output, so nothing is
    // buffered here while waiting.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    // Starting and finishing each get the full limit, so a run can last up to twice limitMs before
    // it is judged.
    if (!process.waitForStarted(limitMs))
        throw Exception(Format(Utf8("%s 无法启动: %s"), {program, process.errorString()}));
    if (!process.waitForFinished(limitMs)) {
        // After the kill, the process is waited for again so it has ended before QProcess leaves
        // scope.
        process.kill();
        process.waitForFinished(limitMs);
        // The seconds are rounded up: 30000 ms gives 30, 1500 ms gives 2.
        throw Exception(Format(Utf8("%s 在%d秒内没有结束, 已终止"), {program, (limitMs + 999) / 1000}));
    }
    // A crash is reported on its own, because the exit code only means something after a normal
    // exit.
    if (process.exitStatus() != QProcess::NormalExit)
        throw Exception(Format(Utf8("%s 异常退出"), {program}));
    if (process.exitCode() != 0)
        throw Exception(Format(Utf8("%s 运行失败(退出码%d)"), {program, process.exitCode()}));
}

void TNetworkExchange::RunGetsynum()
{
    RunProgram(QStringLiteral("Getsynum.exe"), m_getsynumLimit);
}

std::vector<TSampleNumber> TNetworkExchange::ReadSampleNumbers()
{
    TDataSet query;
    // There is no ORDER BY, so the rows come in whatever order the database returns them.
    query.SetSQL(QStringLiteral("SELECT id, synum, xmid, Curorder, testcount, grou_table, guige, keynum FROM testnum"));
    query.SetConnection(m_db.ADOConnection());
    query.Open();
    std::vector<TSampleNumber> rows;
    for (query.First(); !query.Eof(); query.Next()) {
        TSampleNumber row;
        row.Id = TextOf(query, "id");
        row.Synum = TextOf(query, "synum");
        row.Xmid = TextOf(query, "xmid");
        // The counts go through IntOf, so an empty or non-numeric field becomes 0 instead of
        // failing.
        row.Curorder = IntOf(query.FieldValue(QStringLiteral("Curorder")));
        row.Testcount = IntOf(query.FieldValue(QStringLiteral("testcount")));
        row.GrouTable = TextOf(query, "grou_table");
        row.Guige = TextOf(query, "guige");
        row.Keynum = TextOf(query, "keynum");
        rows.push_back(row);
    }
    return rows;
}

void TNetworkExchange::AddHandOver(const TBlockHandOver& row)
{
    // testtime and jh_speed are written as literal 0; the ten values bind to the ten placeholders
    // in order, with the date as ISO text.
    m_db.ExecSQL(QStringLiteral("INSERT INTO testdata (xmid, grou_table, synum, keynum, userid, Curorder, testdate, "
                                "testtime, jh_speed, maxload, endflag, sb_code) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?)"),
                 {row.Xmid, row.GrouTable, row.Synum, row.Keynum, row.UserId, row.Curorder,
                  row.TestDate.toString(Qt::ISODate), row.MaxLoad, row.EndFlag, row.SbCode});
}

void TNetworkExchange::Deliver()
{
    // Only rows the program has taken are removed: a failed delivery keeps
    // its row, which goes with the next one.
    RunProgram(QStringLiteral("SaveData.exe"), m_saveDataLimit);
    // Reached only when RunProgram returned without raising.
    m_db.ExecSQL(QStringLiteral("DELETE FROM testdata"));
}

int TNetworkExchange::PendingRows()
{
    QVariant count;
    // The result of GetValue is not checked; an empty QVariant gives 0 from toInt.
    m_db.GetValue(QStringLiteral("SELECT count(*) FROM testdata"), count);
    return count.toInt();
}

} // namespace TestMethod
