#pragma once

#include <QString>

// The login in network mode: the outside program "Network/Login.exe" of the
// program folder checks the operator and leaves the accepted account in the
// exchange database "Network/TransDataDB.mdb", table Login (loginok = 1,
// loginId = the account). Every earlier acceptance is reset before the
// program starts; the program is waited for without a time limit.
class TNetworkLogin
{
public:
    // programFolder ends with "/". True with the accepted account; false when
    // the program accepted nobody. Raises "本地数据库连接失败" when the exchange
    // database cannot be opened, and a message when the program is missing or
    // does not start.
    static bool Run(const QString& programFolder, QString& account);
};
