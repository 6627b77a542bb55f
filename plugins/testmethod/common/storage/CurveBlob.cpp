#include "plugins/testmethod/common/storage/CurveBlob.h"

#include "plugins/testmethod/common/TestText.h"

#include "package/registry/SysException.h"

#include <QtEndian>

namespace TestMethod {

namespace {

constexpr int kSampleBytes = 8; // time and load, two singles

} // namespace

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
