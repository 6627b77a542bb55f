#include "ui/QtChartView.h"

#include <QChart>
#include <QLocale>
#include <QTimer>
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

QXYSeries* XYSeries(QChart* chart, int index)
{
    const QList<QAbstractSeries*> all = chart->series();
    return index >= 0 && index < all.size() ? qobject_cast<QXYSeries*>(all[index]) : nullptr;
}

} // namespace

TQtChartView::TQtChartView(QChart* chart)
    : m_chart(chart)
    , m_flush(std::make_unique<QTimer>())
{
    m_yAxis = FirstValueAxis(chart, Qt::Vertical);
    m_xAxis = FirstValueAxis(chart, Qt::Horizontal);
    QLocale labels = QLocale::c();
    labels.setNumberOptions(QLocale::DefaultNumberOptions); // with thousands separators
    m_chart->setLocale(labels);
    m_chart->setLocalizeNumbers(true);
    m_flush->setSingleShot(true);
    m_flush->setInterval(0);
    QObject::connect(m_flush.get(), &QTimer::timeout, [this] { Flush(); });
}

TQtChartView::~TQtChartView() = default;

QValueAxis* TQtChartView::Axis(TChartAxis axis) const
{
    return axis == TChartAxis::X ? m_xAxis : m_yAxis;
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
    Replot(series);
}

void TQtChartView::Replot(int series)
{
    QXYSeries* xy = XYSeries(m_chart, series);
    if (!xy)
        return;
    TSeriesData& data = Data(series);
    data.Dirty = false;
    const std::vector<QPointF> drawn = data.Curve.Drawn();
    QList<QPointF> shown;
    shown.reserve(qsizetype(drawn.size()));
    for (const QPointF& p : drawn)
        shown.append(QPointF(p.x() * data.XMultiplier, p.y() * data.YMultiplier));
    xy->replace(shown);
}

void TQtChartView::MarkDirty(TSeriesData& data)
{
    data.Dirty = true;
    if (!m_flush->isActive())
        m_flush->start();
}

void TQtChartView::Flush()
{
    m_flush->stop();
    for (int i = 0; i < int(m_series.size()); ++i)
        if (m_series[size_t(i)].Dirty)
            Replot(i);
}

int TQtChartView::StoredCount(int series) const
{
    return series >= 0 && series < int(m_series.size()) ? int(m_series[size_t(series)].Curve.Points().size()) : 0;
}

int TQtChartView::DrawnCount(int series) const
{
    QXYSeries* xy = XYSeries(m_chart, series);
    return xy ? int(xy->count()) : 0;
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
    QXYSeries* xy = XYSeries(m_chart, series);
    if (!xy)
        return;
    TSeriesData& data = Data(series);
    data.Curve.Add(QPointF(x, y));
    const QPointF shown(x * data.XMultiplier, y * data.YMultiplier);
    // Undecimated, the series is the curve itself; from the first merge of
    // the decimator on, it is redrawn from the selection.
    if (!data.Dirty && data.Curve.Stride() == 1)
        xy->append(shown);
    else
        MarkDirty(data);
    if (m_xAutomatic)
        FitAutomatic(TChartAxis::X, shown.x());
    if (m_yAutomatic)
        FitAutomatic(TChartAxis::Y, shown.y());
}
