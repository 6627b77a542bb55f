/*
 * Names the online source kinds and turns a block's stored curve into upload text. ReadStoredCurve
 * runs the curve-size check for one block, reads that block's records in xh order and joins the
 * decoded samples. CurveTexts formats times and loads with three decimals and joins each list with
 * DelimitedText.
 */
#include "plugins/testmethod/common/online/OnlineRecords.h"

#include "plugins/testmethod/common/storage/CurveBlob.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/db/DataSet.h"
#include "package/files/Format.h"
#include "package/intf/DBIntf.h"
#include "package/registry/SysException.h"

#include <algorithm>
#include <limits>

namespace TestMethod {

QStringList OnlineSourceTypes()
{
    // The order is Const, System, Custom, Param, Channel.
    return {QString::fromLatin1(OnlineSource::Const), QString::fromLatin1(OnlineSource::System),
            QString::fromLatin1(OnlineSource::Custom), QString::fromLatin1(OnlineSource::Param),
            QString::fromLatin1(OnlineSource::Channel)};
}

bool IsOnlineType(const QString& type, const char* kind)
{
    // The comparison ignores case, so a type stored in any letter case still matches its kind.
    return type.compare(QLatin1String(kind), Qt::CaseInsensitive) == 0;
}

QString OnlineTypeName(const QString& type)
{
    if (IsOnlineType(type, OnlineSource::Const))
        return Utf8("常量参数");
    if (IsOnlineType(type, OnlineSource::System))
        return Utf8("系统参数");
    if (IsOnlineType(type, OnlineSource::Custom))
        return Utf8("环境参数");
    if (IsOnlineType(type, OnlineSource::Param))
        return Utf8("试验参数");
    if (IsOnlineType(type, OnlineSource::Channel))
        return Utf8("通道参数");
    // An unknown kind is still shown, with a marker appended.
    return type + Utf8("(未知)");
}

std::vector<TTestSample> ReadStoredCurve(IDB* db, const QString& key, const QString& code, int bmxh,
                                         const TRunLimit& limit, double blockSpeed)
{
    // The upload names the block with every error of its curve.
    CheckedCurveSizes(db, key, code, bmxh, bmxh, limit, {{bmxh, blockSpeed}}, nullptr);
    // The check covers block bmxh alone (both bounds) with that block's speed, and runs before the
    // read.
    TDataSet rows;
    rows.SetSQL(QStringLiteral("SELECT size, \"count\", data FROM data WHERE \"key\"=? AND bm=? AND bmxh=? ORDER BY xh"),
                {key, code, bmxh});
    // A null database and a failed open end with the same error.
    if (!db || !db->OpenSQL(&rows))
        throw Exception(Utf8("读取试验曲线数据出错!"));
    std::vector<TTestSample> samples;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // A size beyond int is refused as too long for any blob.
        const qint64 size = std::clamp<qint64>(rows.FieldValue(QStringLiteral("size")).toLongLong(), 0,
                                               std::numeric_limits<int>::max());
        // Each record is decoded with its own size and count.
        const std::vector<TTestSample> part = ReadCurveRecords(rows.FieldValue(QStringLiteral("data")).toByteArray(),
                                                               int(size), rows.FieldValue(QStringLiteral("count")).toLongLong());
        // Records are appended in xh order, which is the order of the joined samples.
        samples.insert(samples.end(), part.begin(), part.end());
    }
    return samples;
}

TCurveTexts CurveTexts(const std::vector<TTestSample>& samples)
{
    QStringList times;
    QStringList loads;
    times.reserve(qsizetype(samples.size()));
    loads.reserve(qsizetype(samples.size()));
    for (const TTestSample& s : samples) {
        // One entry per sample goes into each list, so times and loads stay position for position.
        times << FormatStr(double(s.Time), 3);
        loads << FormatStr(double(s.Load), 3);
    }
    return {DelimitedText(times), DelimitedText(loads)};
}

QString DelimitedText(const QStringList& items)
{
    QString text;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString& item = items[i];
        if (i > 0)
            text += QLatin1Char(',');
        bool quote = false;
        for (QChar c : item)
            quote = quote || c == QLatin1Char(',') || c == QLatin1Char('"') || c.isSpace();
        if (!quote) {
            text += item;
            continue;
        }
        QString inner = item;
        // Inner quotes are doubled: the items a, b c and x,y give a,"b c","x,y", and a"b becomes
        // "a""b".
        inner.replace(QLatin1String("\""), QLatin1String("\"\""));
        text += QLatin1Char('"') + inner + QLatin1Char('"');
    }
    return text;
}

} // namespace TestMethod
