#pragma once

#include "registry/QuendaGlobal.h"

#include <QPointF>

#include <vector>

// The points of one curve, all of them kept, and a bounded selection of them
// for drawing. Consecutive points are grouped in buckets of a stride; each
// full bucket is drawn by its first, lowest, highest and last point (in
// their order), so peaks and the shape survive while the number of points
// drawn stays below 4 x the bucket limit + the open bucket. When the buckets
// reach the limit, pairs merge and the stride doubles: adding a point costs
// amortised constant time, whatever the curve's length.
class QUENDA_EXPORT TCurveDecimator
{
public:
    static constexpr int kDefaultBuckets = 1000;

    explicit TCurveDecimator(int maxBuckets = kDefaultBuckets);

    void Clear();
    void Add(const QPointF& point);

    // Every point added since the last Clear, in order.
    const std::vector<QPointF>& Points() const { return m_points; }
    // The points to draw, in order: the first and last point are always among them.
    std::vector<QPointF> Drawn() const;
    int Stride() const { return m_stride; }

private:
    struct TBucket
    {
        int First = 0;
        int Low = 0;
        int High = 0;
        int Last = 0;
    };
    void Extend(TBucket& bucket, int index) const;
    void Merge();
    void Emit(const TBucket& bucket, std::vector<QPointF>& out) const;

    int m_maxBuckets;
    int m_stride = 1;
    std::vector<QPointF> m_points;
    std::vector<TBucket> m_buckets; // full buckets
    TBucket m_open;                 // the bucket being filled
    int m_openCount = 0;
};
