#pragma once

#include "package/ui/ChartObj.h"
#include "package/ui/CurveDecimator.h"

#include <QList>
#include <QPointer>
#include <QPointF>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

QT_FORWARD_DECLARE_CLASS(QChart)
QT_FORWARD_DECLARE_CLASS(QObject)
QT_FORWARD_DECLARE_CLASS(QValueAxis)
QT_FORWARD_DECLARE_CLASS(QXYSeries)
class TCurveTail;

// TChartObj's view of a Qt Charts chart: the first vertical and horizontal
// value axes (made and attached to every series when missing) and the chart's
// XY series. Qt Charts has no value multipliers, so the view keeps each
// series' stored points and plots them multiplied. Labels show thousands
// separators in the C locale, with only the decimals an axis step needs.
//
// The cost of a tick stays small however long a curve grows. Every point is
// kept. A short curve is drawn point by point; a longer one as the selection
// of its points for the plot's pixel columns (TCurveDecimator), made anew
// when the plot's width or the X axis range changes, handed over once per
// turn of the event loop (Flush). Qt Charts works out and repaints the whole
// of a series whenever one point of it changes, so the curve's own series
// holds only its settled points, painted from an image Qt keeps of it and
// handed over again only when kEndPoints more have settled or the points are
// drawn anew; the rest, from the last settled point on, is drawn by a
// graphics item of the view's own over the plot, line by line in the
// series' pen as Qt Charts draws it, and a new point repaints only the
// stretch of the curve it changed.
// The view does not own the chart; the chart must outlive it.
class QUENDA_EXPORT TQtChartView : public IChartView
{
public:
    // Points of a curve drawn every one (a longer curve is decimated).
    static constexpr int kWholeCurve = 256;
    // Settled points the view's own item gathers before they go to the curve's series.
    static constexpr int kEndPoints = 512;
    // Pixel columns assumed while the chart has no plot area (never shown).
    static constexpr int kDefaultColumns = 1000;

    explicit TQtChartView(QChart* chart);
    ~TQtChartView() override;

    int SeriesCount() const override;
    void SetTitle(const QString& title) override;
    void SetAxisTitle(TChartAxis axis, const QString& title) override;
    void GetAxisRange(TChartAxis axis, double& min, double& max) const override;
    void SetAxisRange(TChartAxis axis, double min, double max) override;
    // The step of the axis' ticks (0 or below: fixed ticks) and labels with
    // only the decimals it needs ("10", not "10.00"), so the labels of a
    // narrow chart are not elided; TChartObj may set other decimals later.
    void SetAxisIncrement(TChartAxis axis, double increment) override;
    void SetAxisAutomatic(TChartAxis axis, bool automatic) override;
    void SetAxisLabelDecimals(TChartAxis axis, int decimals) override;
    // Redraws the series at once in the new multiplier.
    void SetSeriesMultiplier(int series, TChartAxis axis, double multiplier) override;
    void ClearSeries() override;
    void ResetView() override;
    void AddPoint(int series, double x, double y) override;

    // Hands every changed series its drawn points now.
    void Flush();
    // Points kept and points drawn of a series; the drawn points as shown
    // (multiplied), across its own series and the view's item after it.
    int StoredCount(int series) const;
    int DrawnCount(int series) const;
    QList<QPointF> DrawnPoints(int series) const;
    // The drawn points of a series that its own series does not hold yet,
    // from the last one it holds on (none: the series holds them all).
    QList<QPointF> TailPoints(int series) const;

private:
    struct TSeriesData
    {
        TCurveDecimator Curve;
        double XMultiplier = 1.0;
        double YMultiplier = 1.0;
        bool Dirty = false;           // drawn points not handed over yet
        bool Replot = true;           // the series takes all its points anew at the next hand-over
        bool Decimated = false;       // the points handed over are the decimated selection
        std::uint64_t Generation = 0; // of the selection last handed over
        size_t Committed = 0;         // leading drawn points the curve's own series holds
        QPointer<TCurveTail> Tail;    // the view's item with the rest, owned by the chart
    };
    QValueAxis* Axis(TChartAxis axis) const;
    QXYSeries* Own(int series) const;
    TSeriesData& Data(int series);
    void PostedFlush();
    void HandOver(int series);
    QList<QPointF> Shown(const TSeriesData& data, const std::vector<QPointF>& points, size_t from, size_t to) const;
    TCurveTail* Tail(QXYSeries* own, TSeriesData& data);
    void RenewSeriesImages();
    void UpdateColumns();
    void MarkDirty(TSeriesData& data);
    void MarkColumnsChanged();
    void FitAutomatic(TChartAxis axis, double value);

    QChart* m_chart;
    QValueAxis* m_xAxis = nullptr;
    QValueAxis* m_yAxis = nullptr;
    bool m_xAutomatic = false;
    bool m_yAutomatic = false;
    bool m_columnsChanged = true; // the plot's width or the X range changed since the last hand-over
    std::vector<TSeriesData> m_series;
    std::unique_ptr<QObject> m_context; // of the posted hand-over and of the chart's signals
    bool m_flushPosted = false;          // a hand-over is posted
};
