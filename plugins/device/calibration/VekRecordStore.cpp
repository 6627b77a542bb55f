/*
 * Stores calibration records for one record key in two Access files per definition and channel, an
 * index file and a data file, each first copied from a device-type template. A record is addressed
 * by the key and its code (bm): an info row in both files, one param row per check point, and one
 * data row holding all samples packed into a blob. Open must succeed before the record calls,
 * since it connects the shared DBIndex, DBData and DBRep connections, the last two both to the
 * data file. Query, Curve and PrintRun read records back, the latter two through the connection
 * the caller passes.
 */
#include "plugins/device/calibration/VekRecordStore.h"

#include "package/db/DB.h"
#include "package/db/DataSet.h"
#include "package/files/PackedXml.h"
#include "package/files/SysFunction.h"
#include "package/report/PrintData.h"
#include "package/registry/Sys.h"
#include "package/registry/SysException.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>
#include <initializer_list>

namespace {

constexpr int kRecordSize = 16;  // bytes of one stored sample

// Copies the template when the file is missing; false when it cannot.
// made: whether the file was copied now.
bool MakeFromTemplate(const QString& file, const QString& templateFile, bool& made)
{
    // An existing file counts as success without a copy; otherwise the folder is created, and made
    // tells whether the copy happened.
    made = false;
    if (QFileInfo::exists(file))
        return true;
    QDir().mkpath(QFileInfo(file).absolutePath());
    made = QFile::copy(templateFile, file);
    return made;
}

// The headline, the file and the cause of a failed connection; made: the
// file was copied from the template now (it goes, and the template is named).
QString ConnectFailure(const QString& headline, std::initializer_list<IDB*> connections, const QString& file,
                       const QString& templateFile, bool made)
{
    // The template is named only when this call created the file from it.
    return headline + QLatin1Char(' ') + ConnectFailureCause(connections, file, made ? templateFile : QString());
}

QString TimeCode()
{
    // One-second resolution: two codes made in the same second are equal, which NewCode covers
    // with a GUID.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Opens the query over db; a query that cannot be read is an error that
// names what was asked for and the file, never an empty list.
void OpenOrRaise(IDB* db, TDataSet& query, const QString& what, const QString& file)
{
    // A null connection is reported like a failed read.
    if (!db || !db->OpenSQL(&query))
        throw EDatabaseError(QString::fromUtf8("读取%1出错!\n%2").arg(what, QDir::toNativeSeparators(file)));
}

// Runs the writes in one transaction of db; raises what they raise.
template <class Writes>
void InTransaction(IDB* db, Writes writes)
{
    // Anything thrown, the commit included, rolls back and propagates to the caller unchanged.
    db->BeginTrans();
    try {
        writes();
        db->CommitTrans();
    } catch (...) {
        db->RollbackTrans();
        throw;
    }
}

} // namespace

TVekRecordStore::TVekRecordStore(QString recordKey)
    : m_key(std::move(recordKey))
{
}

QString TVekRecordStore::Now()
{
    // This is the timestamp written as syrq; Query compares it against year-first day texts.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void TVekRecordStore::Open(const QString& appPath, const QString& definitionFile, const QString& channelKey)
{
    pugi::xml_document document;
    // The definition must load and have DEVICE as its root element, in any letter case.
    if (!LoadXMLFile(document, definitionFile)
        || QString::fromUtf8(document.document_element().name()).compare(QStringLiteral("DEVICE"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("获取配置文件时失败!"));
    // The template's name is the device type's module name with ".mdb"; only
    // a plain file name is taken, so the definition never names another folder.
    const QString typeKey = QFileInfo(QString::fromUtf8(document.document_element().attribute("value").value())).fileName();
    // Example: a value "bin/Vek.dll" gives "Vek.dll" and then "Vek.mdb"; completeBaseName drops
    // only the last suffix.
    const QString templateName = QFileInfo(typeKey).completeBaseName() + QStringLiteral(".mdb");
    const QString name = QFileInfo(definitionFile).completeBaseName() + QLatin1Char('@') + channelKey + QStringLiteral(".mdb");
    m_indexFile = FileInFolder(appPath + QStringLiteral("index"), name);
    m_dataFile = FileInFolder(appPath + QStringLiteral("data"), name);

    TSys& s = sys();
    const QString indexTemplate = appPath + QStringLiteral("device/index/") + templateName;
    bool made = false;
    // The index file is set up first; a failure with the data file leaves the index connected.
    if (!MakeFromTemplate(m_indexFile, indexTemplate, made))
        throw Exception(QStringLiteral("试验索引文件无法创建!"));
    if (!s.DBIndex()->Connect(GetAccessStrConn(m_indexFile)))
        throw Exception(ConnectFailure(QStringLiteral("连接试验索引文件失败!"), {s.DBIndex()}, m_indexFile, indexTemplate, made));
    const QString dataTemplate = appPath + QStringLiteral("device/data/") + templateName;
    if (!MakeFromTemplate(m_dataFile, dataTemplate, made))
        throw Exception(QStringLiteral("试验文件无法创建!"));
    // Both DBData and DBRep must connect to the data file; either failing fails Open.
    if (!s.DBData()->Connect(GetAccessStrConn(m_dataFile)) || !s.DBRep()->Connect(GetAccessStrConn(m_dataFile)))
        throw Exception(ConnectFailure(QStringLiteral("连接试验文件失败!"), {s.DBData(), s.DBRep()}, m_dataFile, dataTemplate, made));
}

bool TVekRecordStore::RecordExists(const QString& code)
{
    QVariant count;
    // A failed query counts as no record.
    return sys().DBData()->GetValue(QStringLiteral("SELECT COUNT(*) FROM info WHERE [key]=? AND bm=?"), count,
                                    {m_key, code})
           && count.toInt() > 0;
}

QString TVekRecordStore::NewCode(const QString& groupNumber)
{
    // The trimmed group number is the code when it is free. Otherwise a time code is used, and
    // when that is taken too, a GUID, which is not checked again.
    QString code = groupNumber.trimmed();
    if (code.isEmpty())
        code = TimeCode();
    if (RecordExists(code)) {
        code = TimeCode();
        if (RecordExists(code))
            code = NewGuid();
    }
    return code;
}

void TVekRecordStore::SaveInfo(const QString& code, const TInfoValues& values)
{
    const QString now = Now();
    // The index and data files are updated in separate transactions, index first, so a failure in
    // the data file leaves the index already committed.
    for (IDB* db : {sys().DBIndex(), sys().DBData()}) {
        InTransaction(db, [&] {
            QVariant count;
            db->GetValue(QStringLiteral("SELECT COUNT(*) FROM info WHERE [key]=? AND bm=?"), count, {m_key, code});
            // The row is created only once, with zh set to the code; later saves only rewrite the
            // five values and the date.
            if (count.toInt() == 0)
                db->ExecSQL(QStringLiteral("INSERT INTO info ([key], bm, zh) VALUES (?, ?, ?)"), {m_key, code, code});
            db->ExecSQL(QStringLiteral("UPDATE info SET p00=?, p01=?, p02=?, p03=?, p04=?, syrq=? "
                                       "WHERE [key]=? AND bm=?"),
                        {values[0], values[1], values[2], values[3], values[4], now, m_key, code});
        });
    }
}

bool TVekRecordStore::SaveParam(const QString& code, const std::array<TCheckData, TVekProcedure::kMaxPoints>& rows)
{
    IDB* db = sys().DBData();
    QVariant count;
    // An existing point list is never overwritten: the call gives false and writes nothing. The
    // count is read outside the transaction.
    db->GetValue(QStringLiteral("SELECT COUNT(*) FROM param WHERE [key]=? AND bm=?"), count, {m_key, code});
    if (count.toInt() > 0)
        return false;
    const QString now = Now();
    InTransaction(db, [&] {
        // Stops at the first row without a number; bmxh counts points from 1.
        for (size_t i = 0; i < rows.size() && !rows[i].Number.isEmpty(); ++i)
            db->ExecSQL(QStringLiteral("INSERT INTO param ([key], bm, zh, bmxh, p00, p01, p02, p03, syrq) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {m_key, code, code, int(i + 1), rows[i].Check, rows[i].Measured, rows[i].Code, rows[i].Error,
                         now});
    });
    return true;
}

void TVekRecordStore::SaveCurve(const QString& code, const std::vector<TTestData>& samples)
{
    // Sixteen bytes per sample, so 1000 samples make a 16000-byte blob; the loop overwrites every
    // byte.
    QByteArray blob(qsizetype(samples.size()) * kRecordSize, Qt::Uninitialized);
    char* out = blob.data();
    for (const TTestData& sample : samples) {
        // Each float's bits are stored little-endian, so the blob does not depend on the host's
        // byte order; Curve reverses this.
        for (float field : {sample.time, sample.load, sample.valve, sample.loadspeed}) {
            quint32 bits = 0;
            std::memcpy(&bits, &field, sizeof bits);
            qToLittleEndian(bits, out);
            out += sizeof bits;
        }
    }
    IDB* db = sys().DBData();
    InTransaction(db, [&] {
        // All samples go into one row with bmxh and xh 0; size and count let Curve unpack it.
        db->ExecSQL(QStringLiteral("INSERT INTO data ([key], bm, bmxh, xh, size, count, data) VALUES (?, ?, 0, 0, ?, ?, ?)"),
                    {m_key, code, kRecordSize, int(samples.size()), blob});
    });
}

void TVekRecordStore::DeleteRecord(const QString& code)
{
    // The data file's rows are deleted in one transaction. The index row is deleted afterwards,
    // only when that succeeded, and outside any transaction.
    IDB* rep = sys().DBRep();
    InTransaction(rep, [&] {
        for (const char* table : {"data", "param", "info"})
            rep->ExecSQL(QStringLiteral("DELETE FROM %1 WHERE [key]=? AND bm=?").arg(QLatin1String(table)), {m_key, code});
    });
    sys().DBIndex()->ExecSQL(QStringLiteral("DELETE FROM info WHERE [key]=? AND bm=?"), {m_key, code});
}

std::vector<TVekRecordStore::TRecordRow> TVekRecordStore::Query(const QString& groupFrom, const QString& groupTo,
                                                                const QDate& from, const QDate& to)
{
    // Each filter applies only when given. The upper date includes its whole day by comparing
    // below the start of the next day, and the newest rows come first.
    QString sql = QStringLiteral("SELECT bm, zh, syy, syrq FROM info WHERE [key]=?");
    QVariantList values{m_key};
    if (!groupFrom.isEmpty()) {
        sql += QStringLiteral(" AND zh >= ?");
        values << groupFrom;
    }
    if (!groupTo.isEmpty()) {
        sql += QStringLiteral(" AND zh <= ?");
        values << groupTo;
    }
    if (from.isValid()) {
        sql += QStringLiteral(" AND syrq >= ?");
        values << from.toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (to.isValid()) {
        sql += QStringLiteral(" AND syrq < ?");
        values << to.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    }
    sql += QStringLiteral(" ORDER BY syrq DESC");
    TDataSet query;
    query.SetSQL(sql, values);
    OpenOrRaise(sys().DBRep(), query, QString::fromUtf8("校准记录"), m_dataFile);
    std::vector<TRecordRow> rows;
    for (query.First(); !query.Eof(); query.Next())
        rows.push_back({OleToStr(query.FieldValue(QStringLiteral("bm"))), OleToStr(query.FieldValue(QStringLiteral("zh"))),
                        OleToStr(query.FieldValue(QStringLiteral("syy"))),
                        OleToStr(query.FieldValue(QStringLiteral("syrq")))});
    return rows;
}

std::vector<TTestData> TVekRecordStore::Curve(IDB* db, const QString& code)
{
    TDataSet query;
    query.SetSQL(QStringLiteral("SELECT size, count, data FROM data WHERE [key]=? AND bm=? ORDER BY bmxh, xh"),
                 {m_key, code});
    OpenOrRaise(db, query, QString::fromUtf8("校准曲线数据"), m_dataFile);
    int size = 0;
    int count = 0;
    QByteArray buffer;
    // Blobs of several rows are joined in bmxh, xh order; their counts add up, and the record size
    // of the last row is used.
    for (query.First(); !query.Eof(); query.Next()) {
        size = OleToInt(query.FieldValue(QStringLiteral("size")));
        count += OleToInt(query.FieldValue(QStringLiteral("count")));
        buffer += query.FieldValue(QStringLiteral("data")).toByteArray();
    }
    // A size below 16 is raised to 16; a larger size steps over the extra bytes after the four
    // floats.
    if (size < kRecordSize)
        size = kRecordSize;
    // A missing or too large count is replaced by the number of whole records the buffer holds:
    // 160 bytes with a claimed 12 give 10.
    if (count <= 0 || qsizetype(count) * size > buffer.size())
        count = int(buffer.size() / size);
    std::vector<TTestData> samples;
    for (int i = 0; i < count; ++i) {
        const char* in = buffer.constData() + qsizetype(i) * size;
        float fields[4];
        for (float& field : fields) {
            const quint32 bits = qFromLittleEndian<quint32>(in);
            std::memcpy(&field, &bits, sizeof field);
            in += sizeof bits;
        }
        samples.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    return samples;
}

void TVekRecordStore::PrintRun(TPrintData& job, IDB* db, const QString& code, const QString& templateFile,
                               const TPrintUnit& unit)
{
    // The report reads through db's ADO connection, and its document name is "<key>-<code>".
    job.Clear();
    job.ReportFile = templateFile;
    job.Connection = db->ADOConnection();
    job.DocumentName = m_key + QLatin1Char('-') + code;
    const QString& sign = unit.Sign;
    // Besides the stored row, what the report prints for people: the
    // channel's name, the load mode as its text and the unit of the values.
    auto info = std::make_unique<TDataSet>();
    const QStringList& modes = LoadModeTexts();
    // Adds the channel's display name (tdmc), the unit sign (dw) and the mode text (jzfs). A
    // trimmed p00 of "0", "1" or "2" maps to LoadModeTexts, and any other text is shown as it
    // stands.
    info->SetSQL(QStringLiteral("SELECT *, ? AS tdmc, ? AS dw, CASE trim(p00) WHEN '0' THEN ? WHEN '1' THEN ? "
                                "WHEN '2' THEN ? ELSE p00 END AS jzfs FROM info WHERE [key]=? AND bm=?"),
                 {unit.ChannelDisplay, sign, modes.value(0), modes.value(1), modes.value(2), m_key, code});
    OpenOrRaise(db, *info, QString::fromUtf8("主信息表"), m_dataFile);
    // Each "field=caption" pair labels a column, with the unit sign in the captions; the dataset
    // is moved into the job.
    job.AddDS(QStringLiteral("主信息表"), std::move(info),
              {QStringLiteral("key=") + unit.ChannelDisplay, QStringLiteral("bm=编码"), QStringLiteral("zh=组号"),
               QStringLiteral("p00=加载方式"), QStringLiteral("p01=曲线入口值(%1)").arg(sign),
               QStringLiteral("p02=快速加载速度(%1/s)").arg(sign), QStringLiteral("p03=慢速加载速度(%1/s)").arg(sign),
               QStringLiteral("p04=自动切慢速提前值(%1)").arg(sign), QStringLiteral("syrq=试验日期"),
               QStringLiteral("tdmc=通道名称"), QStringLiteral("jzfs=加载方式名称"), QStringLiteral("dw=单位")});
    auto param = std::make_unique<TDataSet>();
    param->SetSQL(QStringLiteral("SELECT * FROM param WHERE [key]=? AND bm=? ORDER BY bmxh"), {m_key, code});
    OpenOrRaise(db, *param, QString::fromUtf8("参数表"), m_dataFile);
    job.AddDS(QStringLiteral("参数表"), std::move(param),
              {QStringLiteral("key=") + unit.ChannelDisplay, QStringLiteral("bm=编码"), QStringLiteral("zh=组号"),
               QStringLiteral("bmxh=序号"), QStringLiteral("p00=检测点(%1)").arg(sign),
               QStringLiteral("p01=实测值(%1)").arg(sign), QStringLiteral("p02=实测码"), QStringLiteral("p03=误差(%)"),
               QStringLiteral("syy=试验员"), QStringLiteral("syrq=试验日期")});

    const QString curve = QStringLiteral("数据");
    auto& users = job.UserDSList();
    // The curve is a user dataset filled row by row rather than a query.
    users.Items().Add(curve, std::make_unique<TPrintUserDS>());
    users.AddUserDSFields(curve, {QStringLiteral("xh"), QStringLiteral("time"), QStringLiteral("load"), QStringLiteral("valve"),
                                  QStringLiteral("loadspeed")},
                          {QStringLiteral("序号"), QStringLiteral("时间(s)"), QStringLiteral("力值(%1)").arg(sign),
                           QStringLiteral("阀口"), QStringLiteral("速度(%1/s)").arg(sign)});
    const std::vector<TTestData> samples = Curve(db, code);
    // xh counts from 0. Load and speed are divided by unit.Factor back to the shown unit, so 2500
    // N with factor 1000 prints 2.5; time and valve stay as stored.
    for (size_t i = 0; i < samples.size(); ++i) {
        const TTestData& s = samples[i];
        users.AddUserDSValues(curve, {QString::number(i), QString::number(double(s.time)),
                                      QString::number(double(s.load / unit.Factor)), QString::number(double(s.valve)),
                                      QString::number(double(s.loadspeed / unit.Factor))});
    }
}
