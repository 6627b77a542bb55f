#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QPointF>

#include <cstdint>
#include <vector>

// The points of one curve, all of them kept, and the selection of them a
// plot draws. The plot's pixel columns are given in the curve's x units; each
// run of consecutive points in one column is drawn by its first, lowest,
// highest and last point, in their order. A line through the selection
// covers the same pixels as a line through every point, with at most four
// points a column whatever the curve's length. Points left of the plot count
// as one column and points right of it as another: no line between two of
// them crosses the plot.
//
// Adding a point changes only the selection of the run it joins: the points
// before that run are settled and stay as they are until the columns change
// or the curve is cleared, which makes the selection anew (a new generation).
// Until they are set, the columns are 1 wide from 0 on without end.
class QUENDA_EXPORT TCurveDecimator
{
public:
    TCurveDecimator() = default;

    void Clear();
    // count columns of that width (x units) from that origin on; a width
    // that is not positive and finite, or no column, leaves them as they
    // were. The selection is made anew when they change.
    void SetColumns(double origin, double width, int count);
    void Add(const QPointF& point);

    // Every point added since the last Clear, in order.
    const std::vector<QPointF>& Points() const { return m_points; }
    // The points to draw, in order: the first and last point are always among them.
    const std::vector<QPointF>& Drawn() const { return m_drawn; }
    // How many leading points of Drawn() are settled.
    size_t Settled() const { return m_runStart; }
    // Changes whenever the selection is made anew.
    std::uint64_t Generation() const { return m_generation; }
    double ColumnOrigin() const { return m_origin; }
    double ColumnWidth() const { return m_width; }
    int ColumnCount() const { return m_count; }

private:
    struct TRun
    {
        double Column = 0;
        size_t First = 0;
        size_t Low = 0;
        size_t High = 0;
        size_t Last = 0;
    };
    double ColumnOf(const QPointF& point) const;
    void Take(size_t index);
    void EmitRun();

    double m_origin = 0;
    double m_width = 1;
    int m_count = 0; // 0: without end
    std::vector<QPointF> m_points;
    std::vector<QPointF> m_drawn;
    TRun m_run;             // the run the last point belongs to
    size_t m_runStart = 0;  // where the run's points start in m_drawn
    std::uint64_t m_generation = 0;
};
