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
    if (!param.Active())
        return speeds;
    for (param.First(); !param.Eof(); param.Next())
        speeds.emplace(OleToInt(param.FieldValue(QStringLiteral("bmxh"))), BlockSpeed(param));
    param.First();
    return speeds;
}

// The curves of blocks 1..blocks of the group, by bmxh, their rows in xh
// order. The sizes are checked first: a curve of more samples than any
// block can record is refused, naming its block, before its bytes are read.
std::map<int, TBlockCurve> ReadCurves(IDB* db, const TPrintRequest& request, const std::map<int, double>& speeds)
{
    std::map<int, TBlockCurve> curves;
    for (const auto& [block, size] : CheckedCurveSizes(db, request.Key, request.Code, 1, request.CurveBlocks,
                                                       request.RunLimit, speeds, CurveDataSetName))
        curves[block] = TBlockCurve{QByteArray(), size.RecordSize, size.Count};
    TDataSet data;
    data.SetSQL(QStringLiteral("SELECT bmxh, data FROM data WHERE \"key\"=? AND bm=? AND bmxh BETWEEN 1 AND ? "
                               "ORDER BY bmxh, xh"),
                {request.Key, request.Code, request.CurveBlocks});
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
