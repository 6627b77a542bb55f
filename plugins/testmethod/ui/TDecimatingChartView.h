#pragma once

#include "CurveDecimator.h"

#include "ui/ChartObj.h"

#include <QObject>
#include <QTimer>

#include <vector>

QT_FORWARD_DECLARE_CLASS(QChart)
QT_FORWARD_DECLARE_CLASS(QValueAxis)

namespace TestMethod {

// TChartObj's view of a load-curve chart whose drawing cost stays bounded as
// a block grows: every point is kept, a decimated selection of them is drawn
// (TCurveDecimator), and the series are handed their points at most once per
// turn of the event loop instead of once per point. It does not own the
// chart; the chart must outlive it.
class TDecimatingChartView : public QObject, public IChartView
{
public:
    explicit TDecimatingChartView(QChart* chart, QObject* parent = nullptr);

    int SeriesCount() const override;
    void SetTitle(const QString& title) override;
    void SetAxisTitle(TChartAxis axis, const QString& title) override;
    void GetAxisRange(TChartAxis axis, double& min, double& max) const override;
    void SetAxisRange(TChartAxis axis, double min, double max) override;
    void SetAxisIncrement(TChartAxis axis, double increment) override;
    void SetAxisAutomatic(TChartAxis, bool) override {}
    void SetAxisLabelDecimals(TChartAxis axis, int decimals) override;
    void SetSeriesMultiplier(int series, TChartAxis axis, double multiplier) override;
    void ClearSeries() override;
    void ResetView() override;
    void AddPoint(int series, double x, double y) override;

    // Hands every changed series its drawn points now.
    void Flush();
    // Points kept and points drawn of a series (after Flush).
    int StoredCount(int series) const;
    int DrawnCount(int series) const;

private:
    struct TSeriesData
    {
        TCurveDecimator Curve;
        double XMultiplier = 1.0;
        double YMultiplier = 1.0;
        bool Dirty = false;
    };
    QValueAxis* Axis(TChartAxis axis) const;
    TSeriesData& Data(int series);
    void MarkDirty(TSeriesData& data);

    QChart* m_chart;
    QValueAxis* m_xAxis = nullptr;
    QValueAxis* m_yAxis = nullptr;
    std::vector<TSeriesData> m_series;
    QTimer m_flush; // single shot, zero interval
};

} // namespace TestMethod
