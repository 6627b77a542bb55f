/*
 * Adapts a QChart to the IChartView calls that TChartObj makes. Axis calls go straight to the
 * chart's first value axes. Points are kept per series in a TCurveDecimator and reach the chart
 * only when Flush runs. AddPoint, ClearSeries and SetSeriesMultiplier only mark a series dirty and
 * arm a zero-interval single-shot timer, so many calls in one event-loop turn cost one replace per
 * series. Flush applies the multipliers while copying, so stored points stay unscaled and a
 * multiplier change needs only a redraw.
 */
#include "TDecimatingChartView.h"

#include <QChart>
#include <QLocale>
#include <QValueAxis>
#include <QXYSeries>

#include <cmath>

namespace TestMethod {

namespace {

// Returns the chart's first QValueAxis of that orientation. When there is none, it creates one,
// places it left or bottom, and attaches every series the chart has at that moment; series added
// later are not attached here.
QValueAxis* FirstValueAxis(QChart* chart, Qt::Orientation orientation)
{
    for (QAbstractAxis* axis : chart->axes(orientation)) {
        if (auto* valueAxis = qobject_cast<QValueAxis*>(axis))
            return valueAxis;
    }
    auto* axis = new QValueAxis(chart);
    chart->addAxis(axis, orientation == Qt::Vertical ? Qt::AlignLeft : Qt::AlignBottom);
    for (QAbstractSeries* series : chart->series())
        series->attachAxis(axis);
    return axis;
}

// A series is addressed by its position in chart->series(). An index outside that list, or a
// series that is not an XY series, gives nullptr.
QXYSeries* XYSeries(QChart* chart, int index)
{
    const QList<QAbstractSeries*> all = chart->series();
    return index >= 0 && index < all.size() ? qobject_cast<QXYSeries*>(all[index]) : nullptr;
}

} // namespace

TDecimatingChartView::TDecimatingChartView(QChart* chart, QObject* parent)
    : QObject(parent)
    , m_chart(chart)
{
    m_yAxis = FirstValueAxis(chart, Qt::Vertical);
    m_xAxis = FirstValueAxis(chart, Qt::Horizontal);
    // Axis labels are formatted with a C locale whose number options are reset, so they do not
    // follow the system locale.
    QLocale labels = QLocale::c();
    labels.setNumberOptions(QLocale::DefaultNumberOptions);
    m_chart->setLocale(labels);
    m_chart->setLocalizeNumbers(true);
    // With a zero interval the single-shot timeout fires once control returns to the event loop,
    // after the current batch of calls.
    m_flush.setSingleShot(true);
    m_flush.setInterval(0);
    connect(&m_flush, &QTimer::timeout, this, &TDecimatingChartView::Flush);
}

QValueAxis* TDecimatingChartView::Axis(TChartAxis axis) const
{
    return axis == TChartAxis::X ? m_xAxis : m_yAxis;
}

// Grows m_series up to the index on demand, so it may hold entries for indexes the chart has no
// series for; Flush skips those. A returned reference stays valid only until a later call grows
// the vector.
TDecimatingChartView::TSeriesData& TDecimatingChartView::Data(int series)
{
    while (int(m_series.size()) <= series)
        m_series.emplace_back();
    return m_series[size_t(series)];
}

int TDecimatingChartView::SeriesCount() const
{
    return int(m_chart->series().size());
}

void TDecimatingChartView::SetTitle(const QString& title)
{
    m_chart->setTitle(title);
}

void TDecimatingChartView::SetAxisTitle(TChartAxis axis, const QString& title)
{
    Axis(axis)->setTitleText(title);
}

void TDecimatingChartView::GetAxisRange(TChartAxis axis, double& min, double& max) const
{
    min = Axis(axis)->min();
    max = Axis(axis)->max();
}

void TDecimatingChartView::SetAxisRange(TChartAxis axis, double min, double max)
{
    Axis(axis)->setRange(min, max);
}

void TDecimatingChartView::SetAxisIncrement(TChartAxis axis, double increment)
{
    QValueAxis* valueAxis = Axis(axis);
    // A zero or negative step switches back to fixed ticks and leaves the label format as it was.
    if (increment <= 0) {
        valueAxis->setTickType(QValueAxis::TicksFixed);
        return;
    }
    valueAxis->setTickType(QValueAxis::TicksDynamic);
    // With the anchor at 0, ticks fall on whole multiples of the step, for example 0, 25, 50 for a
    // step of 25.
    valueAxis->setTickAnchor(0);
    valueAxis->setTickInterval(increment);
    // Only the decimals the step needs ("10", not "10.00"), so the labels of
    // a narrow chart are not elided; TChartObj may set other decimals later.
    int decimals = 0;
    // Counts the decimals needed to show the step exactly. For 0.25: at 0 decimals the gap from 0
    // is 0.25; at 1 decimal 2.5 rounds to 3; at 2 decimals 25 is whole, so the format is "%.2f". A
    // step of 10 stops at 0 decimals, and finer steps are capped at 3.
    while (decimals < 3 && std::abs(increment * std::pow(10.0, decimals) - std::round(increment * std::pow(10.0, decimals))) > 1e-6)
        ++decimals;
    SetAxisLabelDecimals(axis, decimals);
}

void TDecimatingChartView::SetAxisLabelDecimals(TChartAxis axis, int decimals)
{
    // The axis takes a printf-style format, so 2 decimals gives "%.2f".
    Axis(axis)->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
}

void TDecimatingChartView::MarkDirty(TSeriesData& data)
{
    data.Dirty = true;
    // The timer is started only when it is idle, so repeated marks within one turn keep a single
    // pending flush.
    if (!m_flush.isActive())
        m_flush.start();
}

void TDecimatingChartView::SetSeriesMultiplier(int series, TChartAxis axis, double multiplier)
{
    TSeriesData& data = Data(series);
    (axis == TChartAxis::X ? data.XMultiplier : data.YMultiplier) = multiplier;
    MarkDirty(data);
}

void TDecimatingChartView::ClearSeries()
{
    // Empties the kept points but keeps the multipliers; marking each series dirty makes Flush
    // hand it an empty list.
    for (TSeriesData& data : m_series) {
        data.Curve.Clear();
        MarkDirty(data);
    }
}

void TDecimatingChartView::ResetView()
{
    m_chart->zoomReset();
}

void TDecimatingChartView::AddPoint(int series, double x, double y)
{
    // A point for an index with no XY series in the chart is dropped rather than stored, so
    // StoredCount stays 0 for it.
    if (!XYSeries(m_chart, series))
        return;
    TSeriesData& data = Data(series);
    data.Curve.Add(QPointF(x, y));
    MarkDirty(data);
}

void TDecimatingChartView::Flush()
{
    // Stopping first means a direct call also cancels the pending timeout, so no second pass runs.
    m_flush.stop();
    for (int i = 0; i < int(m_series.size()); ++i) {
        TSeriesData& data = m_series[size_t(i)];
        QXYSeries* xy = XYSeries(m_chart, i);
        if (!data.Dirty || !xy)
            continue;
        data.Dirty = false;
        // Only the decimated selection is scaled and shown. For example, a kept point (2, 1500)
        // with a YMultiplier of 0.001 is drawn at (2, 1.5).
        const std::vector<QPointF> drawn = data.Curve.Drawn();
        QList<QPointF> shown;
        shown.reserve(qsizetype(drawn.size()));
        for (const QPointF& p : drawn)
            shown.append(QPointF(p.x() * data.XMultiplier, p.y() * data.YMultiplier));
        xy->replace(shown);
    }
}

int TDecimatingChartView::StoredCount(int series) const
{
    // Counts the points held by the decimator, so the result does not depend on whether Flush has
    // run.
    return series < int(m_series.size()) ? int(m_series[size_t(series)].Curve.Points().size()) : 0;
}

int TDecimatingChartView::DrawnCount(int series) const
{
    QXYSeries* xy = XYSeries(m_chart, series);
    // Reads the chart's own series, so the count lags behind AddPoint until Flush has run.
    return xy ? int(xy->count()) : 0;
}

} // namespace TestMethod
