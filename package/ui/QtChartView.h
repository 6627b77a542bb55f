#pragma once

#include "ui/ChartObj.h"

#include <QPointF>
#include <QtGlobal>

#include <vector>

QT_FORWARD_DECLARE_CLASS(QChart)
QT_FORWARD_DECLARE_CLASS(QValueAxis)

// TChartObj's view of a Qt Charts chart: the first vertical and horizontal
// value axes (made and attached to every series when missing) and the chart's
// XY series. Qt Charts has no value multipliers, so the view keeps each
// series' stored points and plots them multiplied. Labels show thousands
// separators in the C locale. It does not own the chart; the chart must outlive it.
class QUENDA_EXPORT TQtChartView : public IChartView
{
public:
    explicit TQtChartView(QChart* chart);

    int SeriesCount() const override;
    void SetTitle(const QString& title) override;
    void SetAxisTitle(TChartAxis axis, const QString& title) override;
    void GetAxisRange(TChartAxis axis, double& min, double& max) const override;
    void SetAxisRange(TChartAxis axis, double min, double max) override;
    void SetAxisIncrement(TChartAxis axis, double increment) override;
    void SetAxisAutomatic(TChartAxis axis, bool automatic) override;
    void SetAxisLabelDecimals(TChartAxis axis, int decimals) override;
    void SetSeriesMultiplier(int series, TChartAxis axis, double multiplier) override;
    void ClearSeries() override;
    void ResetView() override;
    void AddPoint(int series, double x, double y) override;

private:
    struct TSeriesData
    {
        std::vector<QPointF> Stored;
        double XMultiplier = 1.0;
        double YMultiplier = 1.0;
    };
    QValueAxis* Axis(TChartAxis axis) const;
    TSeriesData& Data(int series);
    void Replot(int series);
    void FitAutomatic(TChartAxis axis, double value);

    QChart* m_chart;
    QValueAxis* m_xAxis = nullptr;
    QValueAxis* m_yAxis = nullptr;
    bool m_xAutomatic = false;
    bool m_yAutomatic = false;
    std::vector<TSeriesData> m_series;
};
