#include "package/ui/QtChartView.h"

#include <QChart>
#include <QCoreApplication>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QStyleOptionGraphicsItem>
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

// Every graphics item under the item.
template <typename Visit>
void ForEachDescendant(QGraphicsItem* item, const Visit& visit)
{
    for (QGraphicsItem* child : item->childItems()) {
        visit(child);
        ForEachDescendant(child, visit);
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

// The drawn points of a curve after those its own series holds, drawn over
// the plot as Qt Charts draws a line series: clipped to the plot, one line
// from each point to the next in the series' pen. The points are in axis
// units; where each lies on the plot is worked out once and again after any
// change of the axes or the plot, so the points move with the series. A
// change of the points repaints only the stretch from the first point that
// changed on.
class TCurveTail : public QGraphicsObject
{
public:
    TCurveTail(QChart* chart, QXYSeries* series)
        : QGraphicsObject(chart)
        , m_chart(chart)
        , m_series(series)
    {
        setFlag(ItemUsesExtendedStyleOption);
        // A theme gives the series another pen without a new point.
        QObject::connect(series, &QXYSeries::penChanged, this, &TCurveTail::SetPen);
    }

    const QList<QPointF>& Points() const { return m_points; }

    void SetPen(const QPen& pen)
    {
        if (pen == m_pen)
            return;
        m_pen = pen;
        update();
    }

    void SetPoints(const QList<QPointF>& points)
    {
        qsizetype same = 0;
        while (same < points.size() && same < m_points.size() && points[same] == m_points[same])
            ++same;
        if (same == points.size() && same == m_points.size())
            return;
        // The line into the first changed point changes too.
        const qsizetype from = std::max<qsizetype>(same - 1, 0);
        const QRectF changed = Stretch(m_points, from) | Stretch(points, from);
        m_points = points;
        m_places.resize(std::min(m_places.size(), same));
        if (!changed.isEmpty())
            update(changed);
    }

    // The plot moved or changed its size.
    void PlotChanged()
    {
        m_places.clear();
        prepareGeometryChange();
        update();
    }

    QRectF boundingRect() const override { return m_chart->plotArea(); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override
    {
        if (m_points.size() < 2)
            return;
        const qreal margin = Margin();
        painter->save();
        painter->setPen(m_pen);
        painter->setClipRect(SeriesClip(m_chart->plotArea()));
        const QList<QPointF>& places = Places();
        QPointF from = places[0];
        for (qsizetype i = 1; i < places.size(); ++i) {
            const QPointF to = places[i];
            // Lines away from the repainted part are left out.
            if (QRectF(from, to).normalized().adjusted(-margin, -margin, margin, margin).intersects(option->exposedRect))
                painter->drawLine(from, to);
            from = to;
        }
        painter->restore();
    }

private:
    QPointF At(const QPointF& value) const { return m_chart->mapToPosition(value, m_series); }
    // Where each point lies on the plot. Kept while two points of the axes
    // lie where they lay: the series' axes may be reversed or swapped for
    // others, and ranges changed, without a word to this item.
    const QList<QPointF>& Places() const
    {
        const QPointF origin = At(QPointF(0, 0));
        const QPointF unit = At(QPointF(1, 1));
        if (origin != m_placedOrigin || unit != m_placedUnit) {
            m_places.clear();
            m_placedOrigin = origin;
            m_placedUnit = unit;
        }
        m_places.reserve(m_points.size());
        while (m_places.size() < m_points.size())
            m_places.append(At(m_points[m_places.size()]));
        return m_places;
    }
    // The clip of a line series over the plot: widened by what its left and
    // top edges lie past a whole pixel, and to the right and below by that or
    // by what half a pixel more of the width and height lies past one,
    // whichever is more, so that lines along the plot's edges are drawn.
    static QRectF SeriesClip(const QRectF& plot)
    {
        const qreal left = plot.x() - int(plot.x());
        const qreal top = plot.y() - int(plot.y());
        const qreal right = (plot.width() + 0.5) - int(plot.width() + 0.5);
        const qreal bottom = (plot.height() + 0.5) - int(plot.height() + 0.5);
        QRectF clip(QPointF(0, 0), plot.size());
        clip.adjust(-left, -top, std::max(left, right), std::max(top, bottom));
        return clip.translated(plot.topLeft());
    }
    // Beyond a line's ends: half the pen and the pixels antialiasing touches.
    qreal Margin() const { return std::max<qreal>(m_pen.widthF(), 1) / 2 + 2; }

    // Where the lines from points[from] on are drawn.
    QRectF Stretch(const QList<QPointF>& points, qsizetype from) const
    {
        if (points.size() - from < 2)
            return {};
        qreal left = 0, right = 0, top = 0, bottom = 0;
        for (qsizetype i = from; i < points.size(); ++i) {
            const QPointF at = At(points[i]);
            if (i == from) {
                left = right = at.x();
                top = bottom = at.y();
                continue;
            }
            left = std::min(left, at.x());
            right = std::max(right, at.x());
            top = std::min(top, at.y());
            bottom = std::max(bottom, at.y());
        }
        return QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-Margin(), -Margin(), Margin(), Margin());
    }

    QChart* m_chart;
    QXYSeries* m_series;
    QPen m_pen;
    QList<QPointF> m_points;
    mutable QList<QPointF> m_places; // of the first points, on the plot
    mutable QPointF m_placedOrigin;  // where (0, 0) and (1, 1) lay when they were worked out
    mutable QPointF m_placedUnit;
};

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
    // The pixel columns follow the plot's width and the X range; the view's
    // items move with the plot and the axes, as the series do.
    auto moved = [this] {
        for (TSeriesData& data : m_series) {
            if (data.Tail)
                data.Tail->PlotChanged();
        }
    };
    QObject::connect(m_xAxis, &QValueAxis::rangeChanged, m_context.get(), [this, moved] {
        moved();
        MarkColumnsChanged();
    });
    QObject::connect(m_yAxis, &QValueAxis::rangeChanged, m_context.get(), moved);
    for (QValueAxis* axis : {m_xAxis, m_yAxis})
        QObject::connect(axis, &QAbstractAxis::reverseChanged, m_context.get(), moved);
    QObject::connect(m_chart, &QChart::plotAreaChanged, m_context.get(), [this, moved] {
        moved();
        MarkColumnsChanged();
    });
}

TQtChartView::~TQtChartView() = default;

QValueAxis* TQtChartView::Axis(TChartAxis axis) const
{
    return axis == TChartAxis::X ? m_xAxis : m_yAxis;
}

QXYSeries* TQtChartView::Own(int series) const
{
    const QList<QAbstractSeries*> all = m_chart->series();
    return series >= 0 && series < all.size() ? qobject_cast<QXYSeries*>(all[series]) : nullptr;
}

TQtChartView::TSeriesData& TQtChartView::Data(int series)
{
    while (int(m_series.size()) <= series)
        m_series.emplace_back();
    return m_series[size_t(series)];
}

int TQtChartView::SeriesCount() const
{
    return int(m_chart->series().size());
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

// The points to the series and the view's item after it. A short curve is
// handed over point by point, a longer one as its drawn selection. The
// settled points go to the curve's own series, again only when kEndPoints
// more have settled or the points are drawn anew; the view's item takes the
// rest from the last of them on, so that the line joins up.
void TQtChartView::HandOver(int series)
{
    QXYSeries* own = Own(series);
    if (!own)
        return;
    TSeriesData& data = Data(series);
    const bool decimated = data.Curve.Points().size() > size_t(kWholeCurve);
    const bool anew = data.Replot || data.Generation != data.Curve.Generation() || decimated != data.Decimated;
    data.Dirty = false;
    data.Replot = false;
    data.Decimated = decimated;
    data.Generation = data.Curve.Generation();
    const std::vector<QPointF>& drawn = decimated ? data.Curve.Drawn() : data.Curve.Points();
    // Every point of a short curve but its last is settled.
    const size_t settled = decimated ? data.Curve.Settled() : (drawn.empty() ? 0 : drawn.size() - 1);
    if (anew || settled < data.Committed || settled - data.Committed >= size_t(kEndPoints)) {
        data.Committed = settled;
        own->replace(Shown(data, drawn, 0, settled));
        RenewSeriesImages();
    }
    TCurveTail* tail = Tail(own, data);
    tail->SetPen(own->pen());
    if (anew)
        tail->update();
    const size_t from = data.Committed > 0 ? data.Committed - 1 : 0;
    tail->SetPoints(Shown(data, drawn, std::min(from, drawn.size()), drawn.size()));
}

// The images Qt keeps of the series are dropped when a series takes new
// points: Qt Charts moves a series' bounds to its new points without asking
// for it to be painted again, and Qt would go on showing the old image at
// the new place whenever the image keeps its size.
void TQtChartView::RenewSeriesImages()
{
    ForEachDescendant(m_chart, [](QGraphicsItem* item) {
        if (item->cacheMode() != QGraphicsItem::NoCache && DrawsXYSeries(item)) {
            item->setCacheMode(QGraphicsItem::NoCache);
            item->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
        }
    });
}

// The view's item of a curve, made on first use over the curve's series.
// From then on the chart's series are painted from images Qt keeps of them,
// made again only when they change.
TCurveTail* TQtChartView::Tail(QXYSeries* own, TSeriesData& data)
{
    if (data.Tail)
        return data.Tail;
    data.Tail = new TCurveTail(m_chart, own);
    qreal z = 0;
    ForEachDescendant(m_chart, [&z](QGraphicsItem* item) {
        if (DrawsXYSeries(item)) {
            z = std::max(z, item->zValue());
            item->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
        }
    });
    data.Tail->setZValue(z + 0.5);
    return data.Tail;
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
    const QList<QPointF> tail = TailPoints(series);
    points.append(points.isEmpty() ? tail : tail.mid(1));
    return points;
}

QList<QPointF> TQtChartView::TailPoints(int series) const
{
    const TCurveTail* tail = series >= 0 && series < int(m_series.size()) ? m_series[size_t(series)].Tail.data() : nullptr;
    return tail ? tail->Points() : QList<QPointF>();
}

void TQtChartView::ClearSeries()
{
    for (QAbstractSeries* series : m_chart->series()) {
        if (auto* xy = qobject_cast<QXYSeries*>(series))
            xy->clear();
    }
    for (TSeriesData& data : m_series) {
        data.Curve.Clear();
        if (data.Tail)
            data.Tail->SetPoints({});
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
    MarkDirty(data);
    if (m_xAutomatic)
        FitAutomatic(TChartAxis::X, shown.x());
    if (m_yAutomatic)
        FitAutomatic(TChartAxis::Y, shown.y());
}
