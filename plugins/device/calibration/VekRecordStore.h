#pragma once

#include "plugins/device/calibration/VekProcedure.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class IDB;
class TPrintData;

#include <memory>

// The calibration records of one device channel in its pair of database
// files, index/<base>@<channel>.mdb (table info) and data/<base>@<channel>.mdb
// (info, param, data), made from the device type's templates when missing
// and connected as sys()'s DBIndex, DBData and DBRep. Every value reaches the
// SQL as a bound parameter.
class TVekRecordStore
{
public:
    // The record key of every row: device key + "@" + channel key.
    explicit TVekRecordStore(QString recordKey);

    // Makes the two files from the templates device/index/<type>.mdb and
    // device/data/<type>.mdb (type: the definition root's value with its
    // extension changed to ".mdb") when missing and connects them. Raises
    // "获取配置文件时失败!", "试验索引文件无法创建!", "连接试验索引文件失败!",
    // "试验文件无法创建!" or "连接试验文件失败!"; the last two followed by the
    // file and the cause ("<file>: 文件已损坏 (...)"). A file copied from its
    // template now that does not connect is deleted, and the template is the
    // file named.
    void Open(const QString& appPath, const QString& definitionFile, const QString& channelKey);
    QString IndexFile() const { return m_indexFile; }
    QString DataFile() const { return m_dataFile; }

    // A row of info in the data file has the record key and the code.
    bool RecordExists(const QString& code);
    // The code for a new record: the group number when it is free, else the
    // current time "yyyyMMddHHmmss" when that is free, else a new GUID.
    QString NewCode(const QString& groupNumber);

    // The run parameters TEST00 .. TEST04 as texts.
    using TInfoValues = std::array<QString, 5>;
    // Writes or updates the info row of the code in the index and data files
    // (one transaction each); raises on failure.
    void SaveInfo(const QString& code, const TInfoValues& values);
    // Appends the point rows up to the first empty number, one transaction;
    // false (nothing written) when the record has point rows already.
    bool SaveParam(const QString& code, const std::array<TCheckData, TVekProcedure::kMaxPoints>& rows);
    // One data row with the samples as 16-byte little-endian records.
    void SaveCurve(const QString& code, const std::vector<TTestData>& samples);
    // Removes the record's rows from both files.
    void DeleteRecord(const QString& code);

    // One row of the report query.
    struct TRecordRow
    {
        QString Code;   // bm
        QString Group;  // zh
        QString Tester; // syy
        QString Date;   // syrq
    };
    // The records of the key with a group number from .. to (texts, empty: no
    // bound) saved on a day from .. to (invalid: no bound), newest first.
    std::vector<TRecordRow> Query(const QString& groupFrom, const QString& groupTo, const QDate& from,
                                  const QDate& to);
    // The record's samples from the data rows over db (sizes other than 16
    // read their first 16 bytes).
    std::vector<TTestData> Curve(IDB* db, const QString& code);

    // What a record's report names in the channel's unit.
    struct TPrintUnit
    {
        QString ChannelDisplay;
        QString Sign;
        float Factor = 1;
    };
    // Fills the job (cleared first) with one record read over db: the
    // template, the data sets "主信息表" and "参数表" and the curve "数据"
    // (forces and speeds in the channel's unit). 主信息表 also has the
    // channel's display name (tdmc, "通道名称"), the load mode as its text
    // (jzfs, "加载方式名称") and the unit sign (dw, "单位"); the job's
    // document name is record key + "-" + code.
    void PrintRun(TPrintData& job, IDB* db, const QString& code, const QString& templateFile, const TPrintUnit& unit);

    // The date and time text stored in syrq.
    static QString Now();

private:
    QString m_key;
    QString m_indexFile;
    QString m_dataFile;
};
