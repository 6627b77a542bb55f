#pragma once

#include "ui/ChartObj.h"
#include "ui/CurveDecimator.h"

#include <QPointF>
#include <QtGlobal>

#include <memory>
#include <vector>

QT_FORWARD_DECLARE_CLASS(QChart)
QT_FORWARD_DECLARE_CLASS(QTimer)
QT_FORWARD_DECLARE_CLASS(QValueAxis)

// TChartObj's view of a Qt Charts chart: the first vertical and horizontal
// value axes (made and attached to every series when missing) and the chart's
// XY series. Qt Charts has no value multipliers, so the view keeps each
// series' stored points and plots them multiplied. Labels show thousands
// separators in the C locale, with only the decimals an axis step needs.
//
// The drawing cost stays bounded however long a curve grows: every point is
// kept, a decimated selection of them is drawn (TCurveDecimator). A short
// curve is drawn point by point as it comes; once it is decimated, the series
// is handed its drawn points at most once per turn of the event loop. It
// does not own the chart; the chart must outlive it.
class QUENDA_EXPORT TQtChartView : public IChartView
{
public:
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
    void SetSeriesMultiplier(int series, TChartAxis axis, double multiplier) override;
    void ClearSeries() override;
    void ResetView() override;
    void AddPoint(int series, double x, double y) override;

    // Hands every changed series its drawn points now.
    void Flush();
    // Points kept and points drawn of a series.
    int StoredCount(int series) const;
    int DrawnCount(int series) const;

private:
    struct TSeriesData
    {
        TCurveDecimator Curve;
        double XMultiplier = 1.0;
        double YMultiplier = 1.0;
        bool Dirty = false; // drawn points not handed to the series yet
    };
    QValueAxis* Axis(TChartAxis axis) const;
    TSeriesData& Data(int series);
    void Replot(int series);
    void MarkDirty(TSeriesData& data);
    void FitAutomatic(TChartAxis axis, double value);

    QChart* m_chart;
    QValueAxis* m_xAxis = nullptr;
    QValueAxis* m_yAxis = nullptr;
    bool m_xAutomatic = false;
    bool m_yAutomatic = false;
    std::vector<TSeriesData> m_series;
    std::unique_ptr<QTimer> m_flush; // single shot, zero interval
};
