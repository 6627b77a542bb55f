#include "ui/CurveDecimator.h"

#include <algorithm>
#include <array>

TCurveDecimator::TCurveDecimator(int maxBuckets)
    : m_maxBuckets(std::max(2, maxBuckets))
{
    m_buckets.reserve(size_t(m_maxBuckets));
}

void TCurveDecimator::Clear()
{
    m_points.clear();
    m_buckets.clear();
    m_stride = 1;
    m_open = TBucket();
    m_openCount = 0;
}

void TCurveDecimator::Extend(TBucket& bucket, int index) const
{
    const double y = m_points[size_t(index)].y();
    if (y < m_points[size_t(bucket.Low)].y())
        bucket.Low = index;
    if (y > m_points[size_t(bucket.High)].y())
        bucket.High = index;
    bucket.Last = index;
}

void TCurveDecimator::Add(const QPointF& point)
{
    m_points.push_back(point);
    const int index = int(m_points.size()) - 1;
    if (m_openCount == 0)
        m_open = {index, index, index, index};
    else
        Extend(m_open, index);
    if (++m_openCount < m_stride)
        return;
    m_buckets.push_back(m_open);
    m_openCount = 0;
    if (int(m_buckets.size()) >= m_maxBuckets)
        Merge();
}

void TCurveDecimator::Merge()
{
    std::vector<TBucket> merged;
    merged.reserve(size_t(m_maxBuckets));
    for (size_t i = 0; i + 1 < m_buckets.size(); i += 2) {
        TBucket a = m_buckets[i];
        const TBucket& b = m_buckets[i + 1];
        if (m_points[size_t(b.Low)].y() < m_points[size_t(a.Low)].y())
            a.Low = b.Low;
        if (m_points[size_t(b.High)].y() > m_points[size_t(a.High)].y())
            a.High = b.High;
        a.Last = b.Last;
        merged.push_back(a);
    }
    // An odd bucket left over becomes part of the open bucket at the new stride.
    if (m_buckets.size() % 2 == 1) {
        const TBucket odd = m_buckets.back();
        TBucket open = odd;
        for (int i = m_open.First; m_openCount > 0 && i <= m_open.Last; ++i)
            Extend(open, i);
        m_open = open;
        m_openCount += m_stride;
    }
    m_buckets.swap(merged);
    m_stride *= 2;
}

void TCurveDecimator::Emit(const TBucket& bucket, std::vector<QPointF>& out) const
{
    std::array<int, 4> indices{bucket.First, bucket.Low, bucket.High, bucket.Last};
    std::sort(indices.begin(), indices.end());
    int previous = -1;
    for (int index : indices) {
        if (index != previous)
            out.push_back(m_points[size_t(index)]);
        previous = index;
    }
}

std::vector<QPointF> TCurveDecimator::Drawn() const
{
    std::vector<QPointF> out;
    out.reserve(m_buckets.size() * 4 + 4);
    for (const TBucket& bucket : m_buckets)
        Emit(bucket, out);
    if (m_openCount > 0)
        Emit(m_open, out);
    return out;
}
