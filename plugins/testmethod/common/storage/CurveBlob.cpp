/*
 * Bounds and reads stored curves. MaxCurveSamples turns the definition's limits and a block's own
 * speed (from BlockSpeed) into the most samples one run can record. CheckedCurveSizes sums each
 * block's data rows without fetching their bytes and rejects any block above that bound.
 * ReadCurveRecords decodes the time and load pairs of a blob, checking the count against the bytes
 * present.
 */
#include "plugins/testmethod/common/storage/CurveBlob.h"

#include "plugins/testmethod/common/TestText.h"

#include "package/db/DataSet.h"
#include "package/files/SysFunction.h"
#include "package/intf/DBIntf.h"
#include "package/registry/SysException.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace TestMethod {

namespace {

constexpr int kSampleBytes = 8; // time and load, two singles

constexpr double kFastestTicksPerSecond = 1000; // a 1 ms timer interval
constexpr double kLongestHold = 65535;          // s: the 16-bit hold of a load step
constexpr double kStoppedAllowance = 600;       // s: a block recording on after the machine stopped
constexpr double kCurveMargin = 2;

} // namespace

qint64 MaxCurveSamples(const TRunLimit& limit, double blockSpeed)
{
    double speed = std::isfinite(limit.Speed) ? std::abs(limit.Speed) : 0;
    // The slower positive speed wins: a definition speed of 100 N/s and a block speed of 50 N/s
    // give 50. A definition speed of 0 takes the block's.
    if (std::isfinite(blockSpeed) && blockSpeed > 0 && (speed <= 0 || blockSpeed < speed))
        speed = blockSpeed;
    double travel = kLongestHold;
    if (std::isfinite(limit.ForceLimit) && limit.ForceLimit > 0 && speed > 0)
        travel = std::min(kLongestHold, limit.ForceLimit / speed);
    // Travels below 1 count as one. Holds are clamped to 0..travels × 65535 s, and non-finite
    // holds count as 0.
    const double travels = std::max(1, limit.Travels);
    const double holds = std::isfinite(limit.Holds) ? std::clamp(limit.Holds, 0.0, travels * kLongestHold) : 0;
    const double seconds = travels * travel + holds + kStoppedAllowance;
    // Two travels of 500 s, 60 s of holds and the 600 s allowance make 1660 s, so the bound is
    // 1660 × 1000 × 2 = 3,320,000 samples.
    return qint64(std::ceil(seconds * kFastestTicksPerSecond * kCurveMargin));
}

double BlockSpeed(const TDataSet& paramRow)
{
    // A missing column gives 0, which MaxCurveSamples treats as no block speed.
    return paramRow.FieldIndex(QStringLiteral("sd1")) < 0 ? 0 : OleToFloat(paramRow.FieldValue(QStringLiteral("sd1")));
}

std::map<int, TStoredCurveSize> CheckedCurveSizes(IDB* db, const QString& key, const QString& code, int first, int last,
                                                  const TRunLimit& limit, const std::map<int, double>& speeds,
                                                  QString (*blockName)(int block))
{
    TDataSet rows;
    // length(data) sizes each blob without fetching it. Ordering by bmxh, xh makes each block's
    // last row set its RecordSize.
    rows.SetSQL(QStringLiteral("SELECT bmxh, size, \"count\", length(data) AS bytes FROM data "
                               "WHERE \"key\"=? AND bm=? AND bmxh BETWEEN ? AND ? ORDER BY bmxh, xh"),
                {key, code, first, last});
    if (!db || !db->OpenSQL(&rows))
        throw EDatabaseError(Utf8("读取试验曲线数据出错!"));
    std::map<int, TStoredCurveSize> curves;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TStoredCurveSize& curve = curves[OleToInt(rows.FieldValue(QStringLiteral("bmxh")))];
        const int size = OleToInt(rows.FieldValue(QStringLiteral("size")));
        // Treating a size below 1 as 8 keeps the later division by RecordSize from dividing by
        // zero.
        curve.RecordSize = size < 1 ? kSampleBytes : size;
        const qint64 count = rows.FieldValue(QStringLiteral("count")).toLongLong();
        // Once a row's count is negative, the total stays at the smallest value: counts 100, −1,
        // 50 give 100, −1, −1.
        curve.Count = (curve.Count < 0 || count < 0) ? std::min(curve.Count, count) : curve.Count + count;
        curve.Bytes += rows.FieldValue(QStringLiteral("bytes")).toLongLong();
    }
    for (const auto& [block, curve] : curves) {
        const auto speed = speeds.find(block);
        const qint64 most = MaxCurveSamples(limit, speed == speeds.end() ? 0 : speed->second);
        // A negative count leaves the byte estimate: 16000 bytes at 8 bytes per record is 2000
        // samples.
        const qint64 samples = std::max(curve.Bytes / curve.RecordSize, curve.Count);
        if (samples > most)
            throw Exception((blockName ? blockName(block) + QStringLiteral(": ") : QString())
                            + Utf8("试验曲线数据已损坏: 存有%1个点, 一块试验最多只能记录%2个点").arg(samples).arg(most));
    }
    return curves;
}

std::vector<TTestSample> ReadCurveRecords(const QByteArray& blob, int recordSize, qint64 count)
{
    if (recordSize < kSampleBytes)
        throw Exception(Utf8("试验曲线数据格式有误: 每点%1字节, 至少需要%2字节").arg(recordSize).arg(kSampleBytes));
    // Dividing instead of multiplying keeps the check from overflowing: a 100-byte blob of 8-byte
    // records allows at most 12 records.
    if (count < 0 || count > blob.size() / recordSize)
        throw Exception(Utf8("试验曲线数据不完整: 记录%1个点(每点%2字节), 数据只有%3字节")
                            .arg(count)
                            .arg(recordSize)
                            .arg(blob.size()));
    std::vector<TTestSample> samples(static_cast<size_t>(count));
    const char* in = blob.constData();
    for (TTestSample& s : samples) {
        s.Time = qFromLittleEndian<float>(in);
        // The load sits 4 bytes past the time, and the pointer then steps by the whole recordSize.
        s.Load = qFromLittleEndian<float>(in + 4);
        in += recordSize;
    }
    return samples;
}

} // namespace TestMethod
