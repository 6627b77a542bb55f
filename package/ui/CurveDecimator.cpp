#include "package/ui/CurveDecimator.h"

#include <algorithm>
#include <array>
#include <cmath>

void TCurveDecimator::Clear()
{
    m_points.clear();
    m_drawn.clear();
    m_run = TRun();
    m_runStart = 0;
    ++m_generation;
}

void TCurveDecimator::SetColumns(double origin, double width, int count)
{
    if (!(width > 0) || !std::isfinite(width) || !std::isfinite(origin) || count < 1)
        return;
    if (origin == m_origin && width == m_width && count == m_count)
        return;
    m_origin = origin;
    m_width = width;
    m_count = count;
    m_drawn.clear();
    m_runStart = 0;
    for (size_t i = 0; i < m_points.size(); ++i)
        Take(i);
    ++m_generation;
}

void TCurveDecimator::Add(const QPointF& point)
{
    m_points.push_back(point);
    Take(m_points.size() - 1);
}

// A column as a whole number in a double, so that far-off points do not
// overflow it: -1 left of the columns, count right of them.
double TCurveDecimator::ColumnOf(const QPointF& point) const
{
    const double column = std::floor((point.x() - m_origin) / m_width);
    if (m_count == 0)
        return column;
    if (column < 0)
        return -1;
    return column > m_count ? m_count : column;
}

// The point at index (the last one taken so far) joins the run of its
// predecessor when it lies in the same column, else it starts a run.
void TCurveDecimator::Take(size_t index)
{
    const QPointF& point = m_points[index];
    const double column = ColumnOf(point);
    if (index == 0 || column != m_run.Column) {
        m_run = {column, index, index, index, index};
        m_runStart = m_drawn.size();
        m_drawn.push_back(point);
        return;
    }
    if (point.y() < m_points[m_run.Low].y())
        m_run.Low = index;
    if (point.y() > m_points[m_run.High].y())
        m_run.High = index;
    m_run.Last = index;
    m_drawn.resize(m_runStart);
    EmitRun();
}

void TCurveDecimator::EmitRun()
{
    std::array<size_t, 4> indices{m_run.First, m_run.Low, m_run.High, m_run.Last};
    std::sort(indices.begin(), indices.end());
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i == 0 || indices[i] != indices[i - 1])
            m_drawn.push_back(m_points[indices[i]]);
    }
}
