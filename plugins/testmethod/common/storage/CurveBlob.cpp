#include "plugins/testmethod/common/storage/CurveBlob.h"

#include "plugins/testmethod/common/TestText.h"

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
    if (std::isfinite(blockSpeed) && blockSpeed > 0 && (speed <= 0 || blockSpeed < speed))
        speed = blockSpeed;
    double travel = kLongestHold;
    if (std::isfinite(limit.ForceLimit) && limit.ForceLimit > 0 && speed > 0)
        travel = std::min(kLongestHold, limit.ForceLimit / speed);
    const double travels = std::max(1, limit.Travels);
    const double holds = std::isfinite(limit.Holds) ? std::clamp(limit.Holds, 0.0, travels * kLongestHold) : 0;
    const double seconds = travels * travel + holds + kStoppedAllowance;
    return qint64(std::ceil(seconds * kFastestTicksPerSecond * kCurveMargin));
}

std::vector<TTestSample> ReadCurveRecords(const QByteArray& blob, int recordSize, qint64 count)
{
    if (recordSize < kSampleBytes)
        throw Exception(Utf8("试验曲线数据格式有误: 每点%1字节, 至少需要%2字节").arg(recordSize).arg(kSampleBytes));
    if (count < 0 || count > blob.size() / recordSize)
        throw Exception(Utf8("试验曲线数据不完整: 记录%1个点(每点%2字节), 数据只有%3字节")
                            .arg(count)
                            .arg(recordSize)
                            .arg(blob.size()));
    std::vector<TTestSample> samples(static_cast<size_t>(count));
    const char* in = blob.constData();
    for (TTestSample& s : samples) {
        s.Time = qFromLittleEndian<float>(in);
        s.Load = qFromLittleEndian<float>(in + 4);
        in += recordSize;
    }
    return samples;
}

} // namespace TestMethod
