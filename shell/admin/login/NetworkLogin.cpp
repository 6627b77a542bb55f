/*
 * Runs the outside login program and takes the account it accepted from a shared Access database
 * file. Run clears every loginok flag, closes the connection, runs the program and waits for it,
 * then reconnects and reads loginId from the first row still flagged.
 */
#include "shell/admin/login/NetworkLogin.h"

#include "package/db/DB.h"
#include "package/db/DataSet.h"
#include "package/files/SysFunction.h"
#include "package/registry/SysException.h"

#include <QFileInfo>
#include <QProcess>

namespace {

void Connect(TDB& db, const QString& file)
{
    if (!db.Connect(GetAccessStrConn(file)))
        throw Exception(QStringLiteral("本地数据库连接失败"));
}

void RunProgram(const QString& program)
{
    // A missing program raises its own message rather than a start failure.
    if (!QFileInfo(program).isFile())
        throw Exception(Format(QStringLiteral("file not exists %s"), {program}));
    QProcess process;
    process.setProgram(program);
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    // -1 waits with no time limit, here and at the finish; the exit code is never read, so the
    // outcome comes only from the Login table.
    if (!process.waitForStarted(-1))
        throw Exception(Format(QStringLiteral("%s: %s"), {program, process.errorString()}));
    process.waitForFinished(-1);
}

} // namespace

bool TNetworkLogin::Run(const QString& programFolder, QString& account)
{
    const QString exchange = programFolder + QStringLiteral("Network/TransDataDB.mdb");
    TDB db;
    Connect(db, exchange);
    // Clears earlier acceptances so that a row left from a previous run cannot pass as this login.
    db.ExecSQL(QStringLiteral("UPDATE Login SET loginok=0 WHERE loginok=1"));
    db.DisConnect();

    RunProgram(programFolder + QStringLiteral("Network/Login.exe"));

    Connect(db, exchange);
    TDataSet query;
    query.SetSQL(QStringLiteral("SELECT * FROM Login WHERE loginok=1"));
    query.SetConnection(db.ADOConnection());
    query.Open();
    // No flagged row means the program accepted nobody; account is left as it was.
    if (query.IsEmpty())
        return false;
    query.First();
    account = GetStr(query, QStringLiteral("loginId"), QString());
    return true;
}
