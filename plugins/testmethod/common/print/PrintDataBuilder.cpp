#include "plugins/testmethod/common/print/PrintDataBuilder.h"

#include "plugins/testmethod/common/storage/CurveBlob.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/db/DataSet.h"
#include "package/files/SysFunction.h"
#include "package/intf/DBIntf.h"
#include "package/registry/SysException.h"
#include "package/report/PrintData.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace TestMethod {

namespace {

constexpr int kDefaultRecordSize = 8;

// A failed query is an error, not an empty report.
std::unique_ptr<TDataSet> OpenQuery(IDB* db, const QString& name, const QString& sql, const QVariantList& values)
{
    auto query = std::make_unique<TDataSet>();
    query->SetSQL(sql, values);
    if (!db->OpenSQL(query.get()))
        throw EDatabaseError(Utf8("读取%1出错!").arg(name));
    return query;
}

// A block's stored curve: its data rows joined as the report reads them.
struct TBlockCurve
{
    QByteArray Bytes;
    int RecordSize = kDefaultRecordSize;
    qint64 Count = 0; // negative once a row's count is: the curve is refused
};

// The loading speed (sd1, N/s) of each block's param row, by bmxh; the data set is left on its first row.
std::map<int, double> BlockSpeeds(TDataSet& param)
{
    std::map<int, double> speeds;
    if (!param.Active() || param.FieldIndex(QStringLiteral("sd1")) < 0)
        return speeds;
    for (param.First(); !param.Eof(); param.Next())
        speeds.emplace(OleToInt(param.FieldValue(QStringLiteral("bmxh"))), OleToFloat(param.FieldValue(QStringLiteral("sd1"))));
    param.First();
    return speeds;
}

// The curves of blocks 1..blocks of the group, by bmxh, their rows in xh
// order. The sizes are read first: a curve of more samples than any block
// can record is refused, naming its block, before its bytes are read.
std::map<int, TBlockCurve> ReadCurves(IDB* db, const TPrintRequest& request, const std::map<int, double>& speeds)
{
    const QVariantList group{request.Key, request.Code, request.CurveBlocks};
    TDataSet sizes;
    sizes.SetSQL(QStringLiteral("SELECT bmxh, size, \"count\", length(data) AS bytes FROM data "
                                "WHERE \"key\"=? AND bm=? AND bmxh BETWEEN 1 AND ? ORDER BY bmxh, xh"),
                 group);
    if (!db->OpenSQL(&sizes))
        throw EDatabaseError(Utf8("读取试验曲线数据出错!"));
    std::map<int, TBlockCurve> curves;
    std::map<int, qint64> storedBytes;
    for (sizes.First(); !sizes.Eof(); sizes.Next()) {
        const int block = OleToInt(sizes.FieldValue(QStringLiteral("bmxh")));
        TBlockCurve& curve = curves[block];
        curve.RecordSize = OleToInt(sizes.FieldValue(QStringLiteral("size")));
        const qint64 count = sizes.FieldValue(QStringLiteral("count")).toLongLong();
        curve.Count = (curve.Count < 0 || count < 0) ? std::min(curve.Count, count) : curve.Count + count;
        storedBytes[block] += sizes.FieldValue(QStringLiteral("bytes")).toLongLong();
    }
    for (const auto& [block, curve] : curves) {
        const auto speed = speeds.find(block);
        const qint64 most = MaxCurveSamples(request.RunLimit, speed == speeds.end() ? 0 : speed->second);
        const qint64 samples = storedBytes[block] / (curve.RecordSize < 1 ? kDefaultRecordSize : curve.RecordSize);
        if (samples > most || curve.Count > most)
            throw Exception(CurveDataSetName(block) + QStringLiteral(": ")
                            + Utf8("试验曲线数据已损坏: 存有%1个点, 一块试验最多只能记录%2个点")
                                  .arg(std::max(samples, curve.Count))
                                  .arg(most));
    }
    TDataSet data;
    data.SetSQL(QStringLiteral("SELECT bmxh, data FROM data WHERE \"key\"=? AND bm=? AND bmxh BETWEEN 1 AND ? "
                               "ORDER BY bmxh, xh"),
                group);
    if (!db->OpenSQL(&data))
        throw EDatabaseError(Utf8("读取试验曲线数据出错!"));
    for (data.First(); !data.Eof(); data.Next())
        curves[OleToInt(data.FieldValue(QStringLiteral("bmxh")))].Bytes += data.FieldValue(QStringLiteral("data")).toByteArray();
    return curves;
}

// 1 / ss1 of each block's param row (0 for ss1 0), by bmxh; the data set is left on its first row.
std::map<int, float> AreaFactors(TDataSet& param)
{
    std::map<int, float> factors;
    if (!param.Active() || param.FieldIndex(QStringLiteral("ss1")) < 0)
        return factors;
    for (param.First(); !param.Eof(); param.Next()) {
        const int block = OleToInt(param.FieldValue(QStringLiteral("bmxh")));
        const auto area = float(OleToFloat(param.FieldValue(QStringLiteral("ss1"))));
        factors.emplace(block, area == 0 ? 0.0f : 1.0f / area);
    }
    param.First();
    return factors;
}

std::unique_ptr<TDataSet> CurveDataSet(int block, const TBlockCurve* stored, float areaFactor, const TPrintUnit& unit)
{
    auto set = std::make_unique<TDataSet>();
    set->SetFields({QStringLiteral("xh"), QStringLiteral("time"), QStringLiteral("load"), QStringLiteral("strength")});
    if (!stored)
        return set;
    const int size = stored->RecordSize < 1 ? kDefaultRecordSize : stored->RecordSize;
    std::vector<TTestSample> samples;
    try {
        // The count says how many records are the curve: 0 is none, not the
        // whole blob, whose tail may be samples cut off after the peak.
        samples = ReadCurveRecords(stored->Bytes, size, stored->Count);
    } catch (const std::exception& error) {
        throw Exception(CurveDataSetName(block) + QStringLiteral(": ") + ExceptionMessage(error));
    }
    const auto k = float(unit.K);
    for (size_t i = 0; i < samples.size(); ++i) {
        const TTestSample& s = samples[i];
        set->AppendRow({int(i), double(s.Time), double(s.Load / k), double(s.Load * areaFactor)});
    }
    set->First();
    return set;
}

} // namespace

QString PrintDocumentName(const QString& key, TDataSet& info, const QString& code)
{
    QString group;
    if (info.Active() && info.RecordCount() > 0) {
        info.First();
        QVariant zh;
        if (info.FindField(QStringLiteral("zh"), zh))
            group = OleToStr(zh).trimmed();
    }
    return key + QLatin1Char('-') + (group.isEmpty() ? code : group);
}

void BuildPrintData(TPrintData& job, IDB* db, const TPrintRequest& request)
{
    job.Clear();
    job.ReportFile = request.ReportFile;
    job.Connection = db->ADOConnection();
    const QString info = Utf8("主信息表");
    auto infoRow = OpenQuery(db, info, QStringLiteral("SELECT * FROM info WHERE \"key\"=? AND bm=?"),
                             {request.Key, request.Code});
    job.DocumentName = PrintDocumentName(request.Key, *infoRow, request.Code);
    job.AddDS(info, std::move(infoRow), request.Fields.Info);
    const QString paramName = Utf8("参数表");
    auto param = OpenQuery(db, paramName, QStringLiteral("SELECT * FROM param WHERE \"key\"=? AND bm=? ORDER BY bmxh"),
                           {request.Key, request.Code});
    TDataSet& params = *param;
    job.AddDS(paramName, std::move(param), request.Fields.Param);
    if (request.CurveBlocks < 1)
        return;
    // A factor of 0 or below (or none at all) would print every load as infinite or negative.
    if (!(request.Unit.K > 0) || !std::isfinite(request.Unit.K))
        throw Exception(Utf8("UNIT ERROR"));

    const std::map<int, float> factors = AreaFactors(params);
    const std::map<int, TBlockCurve> curves = ReadCurves(db, request, BlockSpeeds(params));
    const QStringList fields = CurveFieldList(request.Unit.Sign);
    for (int n = 1; n <= request.CurveBlocks; ++n) {
        const auto curve = curves.find(n);
        const auto factor = factors.find(n);
        job.AddDS(CurveDataSetName(n),
                  CurveDataSet(n, curve == curves.end() ? nullptr : &curve->second,
                               factor == factors.end() ? 0.0f : factor->second, request.Unit),
                  fields);
    }
}

} // namespace TestMethod
