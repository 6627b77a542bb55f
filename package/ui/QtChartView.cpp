#include "package/ui/QtChartView.h"

#include <QChart>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsObject>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QPen>
#include <QSet>
#include <QValueAxis>
#include <QXYSeries>

#include <algorithm>
#include <cmath>

namespace {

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

// Every graphics item under the chart.
void Descendants(QGraphicsItem* item, QSet<QGraphicsItem*>& found)
{
    for (QGraphicsItem* child : item->childItems()) {
        found.insert(child);
        Descendants(child, found);
    }
}

// Whether the item draws an XY series: Qt Charts names no public class for it.
bool DrawsXYSeries(QGraphicsItem* item)
{
    const QGraphicsObject* object = item->toGraphicsObject();
    for (const QMetaObject* meta = object ? object->metaObject() : nullptr; meta; meta = meta->superClass()) {
        if (qstrcmp(meta->className(), "XYChart") == 0)
            return true;
    }
    return false;
}

// A line one pixel wide is drawn as a hairline is, pixel for pixel, but Qt
// works out a hairline item's bounds at once where it strokes a wider line
// for them, and it asks every item of the chart for its bounds on each
// repaint, however small: for an axis' grid lines, ticks and arrow (dozens of
// items) that was the most of a tick's repaint of the chart.
void HairlinePens(QAbstractAxis* axis)
{
    auto hairline = [](QPen pen) {
        if (pen.widthF() == 1.0)
            pen.setWidthF(0);
        return pen;
    };
    axis->setGridLinePen(hairline(axis->gridLinePen()));
    axis->setMinorGridLinePen(hairline(axis->minorGridLinePen()));
    axis->setLinePen(hairline(axis->linePen()));
}

} // namespace

TQtChartView::TQtChartView(QChart* chart)
    : m_chart(chart)
    , m_context(std::make_unique<QObject>())
{
    m_yAxis = FirstValueAxis(chart, Qt::Vertical);
    m_xAxis = FirstValueAxis(chart, Qt::Horizontal);
    HairlinePens(m_xAxis);
    HairlinePens(m_yAxis);
    QLocale labels = QLocale::c();
    labels.setNumberOptions(QLocale::DefaultNumberOptions); // with thousands separators
    m_chart->setLocale(labels);
    m_chart->setLocalizeNumbers(true);
    // The pixel columns follow the plot's width and the X range.
    QObject::connect(m_xAxis, &QValueAxis::rangeChanged, m_context.get(), [this] { MarkColumnsChanged(); });
    QObject::connect(m_chart, &QChart::plotAreaChanged, m_context.get(), [this] { MarkColumnsChanged(); });
}

TQtChartView::~TQtChartView() = default;

QValueAxis* TQtChartView::Axis(TChartAxis axis) const
{
    return axis == TChartAxis::X ? m_xAxis : m_yAxis;
}

// The index-th series of the chart, the view's end series not counted.
QXYSeries* TQtChartView::Own(int series) const
{
    int index = 0;
    for (QAbstractSeries* candidate : m_chart->series()) {
        const bool end = std::any_of(m_series.begin(), m_series.end(),
                                     [candidate](const TSeriesData& data) { return data.End == candidate; });
        if (end)
            continue;
        if (index++ == series)
            return qobject_cast<QXYSeries*>(candidate);
    }
    return nullptr;
}

TQtChartView::TSeriesData& TQtChartView::Data(int series)
{
    while (int(m_series.size()) <= series)
        m_series.emplace_back();
    return m_series[size_t(series)];
}

int TQtChartView::SeriesCount() const
{
    int ends = 0;
    for (const TSeriesData& data : m_series)
        ends += data.End ? 1 : 0;
    return int(m_chart->series().size()) - ends;
}

void TQtChartView::SetTitle(const QString& title)
{
    m_chart->setTitle(title);
}

void TQtChartView::SetAxisTitle(TChartAxis axis, const QString& title)
{
    Axis(axis)->setTitleText(title);
}

void TQtChartView::GetAxisRange(TChartAxis axis, double& min, double& max) const
{
    min = Axis(axis)->min();
    max = Axis(axis)->max();
}

void TQtChartView::SetAxisRange(TChartAxis axis, double min, double max)
{
    Axis(axis)->setRange(min, max);
}

void TQtChartView::SetAxisIncrement(TChartAxis axis, double increment)
{
    QValueAxis* valueAxis = Axis(axis);
    if (increment <= 0) {
        valueAxis->setTickType(QValueAxis::TicksFixed);
        return;
    }
    valueAxis->setTickType(QValueAxis::TicksDynamic);
    valueAxis->setTickAnchor(0);
    valueAxis->setTickInterval(increment);
    // Only the decimals the step needs ("10", not "10.0"), so the labels of
    // a narrow chart are not elided; the chart object may set others later.
    int decimals = 0;
    while (decimals < 3
           && std::abs(increment * std::pow(10.0, decimals) - std::round(increment * std::pow(10.0, decimals))) > 1e-6)
        ++decimals;
    SetAxisLabelDecimals(axis, decimals);
}

void TQtChartView::SetAxisAutomatic(TChartAxis axis, bool automatic)
{
    (axis == TChartAxis::X ? m_xAutomatic : m_yAutomatic) = automatic;
}

void TQtChartView::SetAxisLabelDecimals(TChartAxis axis, int decimals)
{
    Axis(axis)->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
}

void TQtChartView::SetSeriesMultiplier(int series, TChartAxis axis, double multiplier)
{
    TSeriesData& data = Data(series);
    (axis == TChartAxis::X ? data.XMultiplier : data.YMultiplier) = multiplier;
    // The columns are kept in stored units: another X multiplier moves them.
    UpdateColumns();
    data.Replot = true;
    HandOver(series);
}

// The pixel columns of the plot in each series' stored x units.
void TQtChartView::UpdateColumns()
{
    m_columnsChanged = false;
    const double min = m_xAxis->min();
    const double range = m_xAxis->max() - min;
    const int width = int(m_chart->plotArea().width());
    const int columns = width >= 1 ? width : kDefaultColumns;
    for (TSeriesData& data : m_series)
        data.Curve.SetColumns(min / data.XMultiplier, range / columns / data.XMultiplier, columns);
}

void TQtChartView::MarkDirty(TSeriesData& data)
{
    data.Dirty = true;
    if (!m_flushPosted) {
        m_flushPosted = true;
        QMetaObject::invokeMethod(m_context.get(), [this] { PostedFlush(); }, Qt::QueuedConnection);
    }
}

void TQtChartView::MarkColumnsChanged()
{
    m_columnsChanged = true;
    for (TSeriesData& data : m_series) {
        if (!data.Curve.Points().empty())
            MarkDirty(data);
    }
}

// A posted call, not a timer: it runs in the pass over the posted events
// that also delivers the window's repaint request of the tick that added the
// points (that request waits behind every event of normal priority). The
// scene's own posted work (which items changed, what the view must paint
// again) is done here too, so the chart is painted in that same repaint of
// the window as the value displays, not in a second one.
void TQtChartView::PostedFlush()
{
    Flush();
    if (QGraphicsScene* scene = m_chart->scene())
        QCoreApplication::sendPostedEvents(scene, QEvent::MetaCall);
}

void TQtChartView::Flush()
{
    m_flushPosted = false;
    if (m_columnsChanged)
        UpdateColumns();
    for (int i = 0; i < int(m_series.size()); ++i) {
        const TSeriesData& data = m_series[size_t(i)];
        if (data.Dirty || data.Generation != data.Curve.Generation())
            HandOver(i);
    }
}

QList<QPointF> TQtChartView::Shown(const TSeriesData& data, const std::vector<QPointF>& points, size_t from,
                                   size_t to) const
{
    QList<QPointF> shown;
    shown.reserve(qsizetype(to - from));
    for (size_t i = from; i < to; ++i)
        shown.append(QPointF(points[i].x() * data.XMultiplier, points[i].y() * data.YMultiplier));
    return shown;
}

// The points to the series. A short curve goes whole into its own series, a
// longer one as its drawn selection. When that is long, the settled points
// stay in the curve's own series, handed over again only when kEndPoints
// more have settled or the selection was made anew; the end series takes the
// rest from the last of them on, so that the line joins up.
void TQtChartView::HandOver(int series)
{
    QXYSeries* own = Own(series);
    if (!own)
        return;
    TSeriesData& data = Data(series);
    const bool anew = data.Replot || data.Generation != data.Curve.Generation();
    data.Dirty = false;
    data.Replot = false;
    data.Generation = data.Curve.Generation();
    const std::vector<QPointF>& points = data.Curve.Points();
    const std::vector<QPointF>& drawn = data.Curve.Drawn();
    if (points.size() <= size_t(kWholeCurve) || drawn.size() <= size_t(kWholeCurve)) {
        const std::vector<QPointF>& whole = points.size() <= size_t(kWholeCurve) ? points : drawn;
        own->replace(Shown(data, whole, 0, whole.size()));
        data.Committed = 0;
        if (data.End && data.End->count() > 0)
            data.End->clear();
        return;
    }
    const size_t settled = std::max<size_t>(data.Curve.Settled(), 1);
    if (anew || data.Committed == 0 || settled < data.Committed || settled - data.Committed >= size_t(kEndPoints)) {
        data.Committed = settled;
        own->replace(Shown(data, drawn, 0, settled));
    }
    QXYSeries* end = EndSeries(series, data);
    if (end->pen() != own->pen())
        end->setPen(own->pen());
    end->replace(Shown(data, drawn, data.Committed - 1, drawn.size()));
}

// The end series of a curve, made on first use like the curve's own series
// and on its axes. From then on the chart's other XY series are painted from
// images Qt keeps of them, made again only when they change.
QXYSeries* TQtChartView::EndSeries(int series, TSeriesData& data)
{
    if (data.End)
        return data.End;
    QXYSeries* own = Own(series);
    QSet<QGraphicsItem*> before;
    Descendants(m_chart, before);
    auto* end = new QLineSeries(m_chart);
    end->setPen(own->pen());
    m_chart->addSeries(end);
    for (QAbstractAxis* axis : own->attachedAxes())
        end->attachAxis(axis);
    for (QLegendMarker* marker : m_chart->legend()->markers(end))
        marker->setVisible(false);
    data.End = end;
    QSet<QGraphicsItem*> after;
    Descendants(m_chart, after);
    m_endItems.unite(after.subtract(before));
    CacheSettledSeries();
    return end;
}

void TQtChartView::CacheSettledSeries()
{
    QSet<QGraphicsItem*> items;
    Descendants(m_chart, items);
    for (QGraphicsItem* item : items) {
        if (!m_endItems.contains(item) && DrawsXYSeries(item))
            item->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    }
}

int TQtChartView::StoredCount(int series) const
{
    return series >= 0 && series < int(m_series.size()) ? int(m_series[size_t(series)].Curve.Points().size()) : 0;
}

int TQtChartView::DrawnCount(int series) const
{
    return int(DrawnPoints(series).size());
}

QList<QPointF> TQtChartView::DrawnPoints(int series) const
{
    QXYSeries* own = Own(series);
    if (!own)
        return {};
    QList<QPointF> points = own->points();
    const QXYSeries* end = series < int(m_series.size()) ? m_series[size_t(series)].End : nullptr;
    if (end && end->count() > 1)
        points.append(end->points().mid(1));
    return points;
}

void TQtChartView::ClearSeries()
{
    for (QAbstractSeries* series : m_chart->series()) {
        if (auto* xy = qobject_cast<QXYSeries*>(series))
            xy->clear();
    }
    for (TSeriesData& data : m_series) {
        data.Curve.Clear();
        data.Dirty = false;
        data.Replot = true;
        data.Committed = 0;
        data.Generation = data.Curve.Generation();
    }
}

void TQtChartView::ResetView()
{
    m_chart->zoomReset();
}

void TQtChartView::FitAutomatic(TChartAxis axis, double value)
{
    QValueAxis* valueAxis = Axis(axis);
    valueAxis->setRange(std::min(valueAxis->min(), value), std::max(valueAxis->max(), value));
}

void TQtChartView::AddPoint(int series, double x, double y)
{
    QXYSeries* own = Own(series);
    if (!own)
        return;
    TSeriesData& data = Data(series);
    data.Curve.Add(QPointF(x, y));
    const QPointF shown(x * data.XMultiplier, y * data.YMultiplier);
    // A short curve in step with its series takes the point at once.
    const size_t stored = data.Curve.Points().size();
    if (!data.Dirty && stored <= size_t(kWholeCurve) && size_t(own->count()) + 1 == stored)
        own->append(shown);
    else
        MarkDirty(data);
    if (m_xAutomatic)
        FitAutomatic(TChartAxis::X, shown.x());
    if (m_yAutomatic)
        FitAutomatic(TChartAxis::Y, shown.y());
}
