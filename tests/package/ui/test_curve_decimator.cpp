// The selection of a curve's points for a plot's pixel columns: bounded,
// every column's extremes and the curve's ends kept, in order, made the same
// point by point as all at once, and settled ahead of the last run.
#include "package/ui/CurveDecimator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// Lowest and highest y per column of the points inside the columns.
std::map<long, std::pair<double, double>> Extremes(const std::vector<QPointF>& points, const TCurveDecimator& curve)
{
    std::map<long, std::pair<double, double>> found;
    for (const QPointF& p : points) {
        const double column = std::floor((p.x() - curve.ColumnOrigin()) / curve.ColumnWidth());
        if (column < 0 || column >= curve.ColumnCount())
            continue;
        auto [at, fresh] = found.try_emplace(long(column), p.y(), p.y());
        if (!fresh) {
            at->second.first = std::min(at->second.first, p.y());
            at->second.second = std::max(at->second.second, p.y());
        }
    }
    return found;
}

// Whether the selection is a subsequence of the points (in order, none twice).
bool InOrder(const std::vector<QPointF>& drawn, const std::vector<QPointF>& points)
{
    size_t at = 0;
    for (const QPointF& p : drawn) {
        while (at < points.size() && points[at] != p)
            ++at;
        if (at == points.size())
            return false;
        ++at;
    }
    return true;
}

// A rising load with noise, a sharp peak and a sharp dip.
std::vector<QPointF> Curve(int count)
{
    std::vector<QPointF> points;
    quint32 seed = 7;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double noise = double((seed >> 16) % 1000) / 100.0;
        const double y = i == 61234 ? 1e6 : (i == 777 ? -5 : i * 0.01 + noise);
        points.emplace_back(i * 0.1, y);
    }
    return points;
}

} // namespace

TEST(CurveDecimator, AShortCurveInSeparateColumnsIsDrawnWhole)
{
    TCurveDecimator curve;
    curve.SetColumns(0, 1, 100);
    for (int i = 0; i < 10; ++i)
        curve.Add(QPointF(i, i * i));
    EXPECT_EQ(curve.Drawn(), curve.Points());
}

TEST(CurveDecimator, ALongCurveKeepsEveryColumnsExtremesAndItsEndsWithinFourPointsAColumn)
{
    const std::vector<QPointF> points = Curve(100000);
    TCurveDecimator curve;
    curve.SetColumns(0, 100, 100); // x 0 .. 10,000 in 100 columns of 1,000 points
    for (const QPointF& p : points)
        curve.Add(p);
    EXPECT_EQ(curve.Points(), points);
    const std::vector<QPointF>& drawn = curve.Drawn();
    EXPECT_LE(drawn.size(), 4u * 100);
    EXPECT_GE(drawn.size(), 2u * 100);
    EXPECT_EQ(drawn.front(), points.front());
    EXPECT_EQ(drawn.back(), points.back());
    EXPECT_EQ(Extremes(drawn, curve), Extremes(points, curve)) << "each column spans what all its points span";
    EXPECT_TRUE(InOrder(drawn, points));
    auto has = [&drawn](double y) { return std::any_of(drawn.begin(), drawn.end(), [y](const QPointF& p) { return p.y() == y; }); };
    EXPECT_TRUE(has(1e6));
    EXPECT_TRUE(has(-5));
}

TEST(CurveDecimator, PointsOffThePlotCountAsOneColumnOnEachSide)
{
    TCurveDecimator curve;
    curve.SetColumns(100, 1, 10); // x 100 .. 110
    for (int i = 0; i < 1000; ++i)
        curve.Add(QPointF(i * 0.2, std::sin(i * 0.3))); // left of, across, then right of the plot
    const std::vector<QPointF>& drawn = curve.Drawn();
    EXPECT_LE(drawn.size(), 4u * 12);
    EXPECT_EQ(drawn.front(), curve.Points().front());
    EXPECT_EQ(drawn.back(), curve.Points().back());
    EXPECT_TRUE(InOrder(drawn, curve.Points()));
    // The lines that cross into and out of the plot are kept: the last point
    // left of it and the first right of it.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), curve.Points()[499]), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), curve.Points()[550]), drawn.end());
}

TEST(CurveDecimator, APointAtATimeOrAllAtOnceUnderNewColumnsMakeTheSameSelection)
{
    // Forwards, backwards (a curve may turn back on x) and a cloud.
    const std::vector<std::vector<QPointF>> curves = {
        Curve(20000),
        [] {
            std::vector<QPointF> back;
            for (int i = 0; i < 5000; ++i)
                back.emplace_back(std::abs(2500 - i) * 0.3, i % 17);
            return back;
        }(),
        [] {
            std::vector<QPointF> cloud;
            for (int i = 0; i < 5000; ++i)
                cloud.emplace_back((i * 7919) % 1000, (i * 104729) % 613);
            return cloud;
        }(),
    };
    for (size_t c = 0; c < curves.size(); ++c) {
        TCurveDecimator stepwise;
        stepwise.SetColumns(0, 5, 150);
        for (const QPointF& p : curves[c])
            stepwise.Add(p);
        TCurveDecimator anew;
        for (const QPointF& p : curves[c])
            anew.Add(p);
        const auto generation = anew.Generation();
        anew.SetColumns(0, 5, 150);
        EXPECT_NE(anew.Generation(), generation) << c;
        EXPECT_EQ(anew.Drawn(), stepwise.Drawn()) << c;
        EXPECT_TRUE(InOrder(stepwise.Drawn(), curves[c])) << c;
        anew.SetColumns(0, 5, 150);
        EXPECT_EQ(anew.Generation(), generation + 1) << "the same columns again change nothing";
    }
}

TEST(CurveDecimator, OnlyTheLastRunChangesWhenAPointIsAdded)
{
    const std::vector<QPointF> points = Curve(30000);
    TCurveDecimator curve;
    curve.SetColumns(0, 25, 120);
    const auto generation = curve.Generation();
    std::vector<QPointF> before;
    for (const QPointF& p : points) {
        const size_t settled = curve.Settled();
        ASSERT_LE(settled, curve.Drawn().size());
        before.assign(curve.Drawn().begin(), curve.Drawn().begin() + std::ptrdiff_t(settled));
        curve.Add(p);
        ASSERT_GE(curve.Drawn().size(), settled);
        ASSERT_TRUE(std::equal(before.begin(), before.end(), curve.Drawn().begin()));
        ASSERT_LE(curve.Drawn().size() - curve.Settled(), 4u);
    }
    EXPECT_EQ(curve.Generation(), generation);
    curve.Clear();
    EXPECT_TRUE(curve.Drawn().empty());
    EXPECT_TRUE(curve.Points().empty());
    EXPECT_NE(curve.Generation(), generation);
}
