#pragma once

// The exchange with the laboratory's outside sample service. Two programs of
// the program folder's "Network" folder do the talking to it: Getsynum.exe
// fills the table testnum of the exchange database Network/TransDataDB.mdb
// with the samples waiting for a test, and SaveData.exe takes the rows of the
// table testdata (one per finished block) to the service. The exchange
// database is an SQLite file; its presence switches network mode on.

#include "package/db/DB.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace TestMethod {

// One row of testnum: a sample waiting for its tests.
struct TSampleNumber
{
    QString Id;
    QString Synum;     // sample number
    QString Xmid;
    QString GrouTable;
    QString Guige;     // sample information
    QString Keynum;
    int Curorder = 0;  // tests done so far
    int Testcount = 0; // tests asked for
};

// One row of testdata: the hand-over of a finished block.
struct TBlockHandOver
{
    QString Xmid;
    QString GrouTable;
    QString Synum;
    QString Keynum;
    QString UserId;
    int Curorder = 0;
    QDateTime TestDate;
    double MaxLoad = 0;
    QString EndFlag; // "#" for a block within the group, "!" for its last
    QString SbCode;
};

class TNetworkExchange
{
public:
    // programFolder: the program folder, with its trailing "/".
    explicit TNetworkExchange(const QString& programFolder);

    // The exchange database of an installation; network mode is on when it exists.
    static QString DatabaseFile(const QString& programFolder);
    static bool Present(const QString& programFolder);

    // Opens the exchange database (never creates it); false when that fails.
    bool Connect();
    bool Connected() const;

    // Runs Network/Getsynum.exe and waits for its end; raises with a clear
    // message when it is missing, does not start, outlasts its time limit
    // (it is then ended) or ends with a failure.
    void RunGetsynum();
    // Every row of testnum, in the table's order. Raises on a database error.
    std::vector<TSampleNumber> ReadSampleNumbers();
    // Adds the row to testdata (bound values). Raises on a database error.
    void AddHandOver(const TBlockHandOver& row);
    // Runs Network/SaveData.exe, which takes the rows of testdata; they are
    // removed once it ended well. When it fails (raised as RunGetsynum
    // does) they stay and go with the next delivery: nothing is lost.
    void Deliver();
    // The rows testdata holds (what SaveData.exe has not taken yet).
    int PendingRows();

    // The longest waits, ms (Getsynum may wait for the operator).
    void SetTimeLimits(int getsynumMs, int saveDataMs);

    QString ProgramFile(const QString& name) const;

private:
    void RunProgram(const QString& name, int limitMs);

    QString m_folder;
    TDB m_db;
    int m_getsynumLimit = 120000;
    int m_saveDataLimit = 30000;
};

} // namespace TestMethod
