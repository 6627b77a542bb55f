#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QString>

// The two managed axes of a load-curve chart: X is the bottom axis, Y the left.
enum class TChartAxis { X, Y };

// The chart a TChartObj works on, as far as the axis model needs it. Series
// are numbered in the chart's order. Values shown by a series are its stored
// values times the series' multiplier of that axis.
class QUENDA_EXPORT IChartView
{
public:
    virtual ~IChartView() = default;
    virtual int SeriesCount() const = 0;
    // The chart title; shown only when not empty.
    virtual void SetTitle(const QString& title) = 0;
    virtual void SetAxisTitle(TChartAxis axis, const QString& title) = 0;
    virtual void GetAxisRange(TChartAxis axis, double& min, double& max) const = 0;
    virtual void SetAxisRange(TChartAxis axis, double min, double max) = 0;
    // The wanted distance between labels, in axis units.
    virtual void SetAxisIncrement(TChartAxis axis, double increment) = 0;
    // True: the chart fits the axis to its points itself.
    virtual void SetAxisAutomatic(TChartAxis axis, bool automatic) = 0;
    // Labels with thousands separators and at most that many decimals.
    virtual void SetAxisLabelDecimals(TChartAxis axis, int decimals) = 0;
    virtual void SetSeriesMultiplier(int series, TChartAxis axis, double multiplier) = 0;
    // Removes every point of every series.
    virtual void ClearSeries() = 0;
    // Back to the unscrolled, unzoomed view.
    virtual void ResetView() = 0;
    // Appends a point in stored units; points keep the order added.
    virtual void AddPoint(int series, double x, double y) = 0;
};

// The axes of a load-curve chart: per-axis unit factors (an axis shows its
// stored values divided by the factor: 1000 shows N as kN), initial and
// current maxima in stored units, and the doubling of an axis when a point
// reaches 95 % of its end. It does not own the chart.
class QUENDA_EXPORT TChartObj
{
public:
    // Binds the chart and switches both axes to manual scaling.
    explicit TChartObj(IChartView* chart);

    void SetTitle(const QString& title);
    // Axis caption and new unit factor; the axis range is rescaled to it.
    void SetXAxis(const QString& caption, float factor);
    void SetYAxis(const QString& caption, float factor);
    // Initial and current maxima (stored units); both axes 0 .. max ÷ factor.
    void SetAxisMax(double xMax, double yMax);
    // Clears every series; with reset also the view and the maxima.
    void Clear(bool reset);
    // Widens the axes as needed, then adds the point (stored units).
    void AddXY(int series, double x, double y);
    // Applies the unit factors to one series.
    void InitSeries(int series);
    void SetIsAutoAxis(bool automatic);
    // 0 both axes, 1 Y, 2 X: recomputes the value format of the left axis
    // from its maximum (X keeps the chart's own format).
    void RefreshAxisCalc(int which);

    float XFactor() const { return m_xFactor; }
    float YFactor() const { return m_yFactor; }
    double InitXMax() const { return m_initXMax; }
    double InitYMax() const { return m_initYMax; }
    double CurrXMax() const { return m_currXMax; }
    double CurrYMax() const { return m_currYMax; }
    bool IsAutoAxis() const { return m_autoAxis; }
    // The value format of the left axis ("#,##0.0##").
    const QString& YValueFormat() const { return m_yValueFormat; }

    // Decimals the labels of an axis ending at axisMax need: those of a tenth
    // of it (as single) with three decimals, trailing zeros not counted.
    static int AxisLabelDecimals(double axisMax);
    // "#,##0." followed by that many "0" and the rest of three as "#".
    static QString AxisValueFormat(double axisMax);

private:
    void ApplyAxis(TChartAxis axis);
    void SetFactor(TChartAxis axis, const QString& caption, float factor);

    IChartView* m_chart;
    float m_yFactor = 1.0f;
    float m_xFactor = 1.0f;
    double m_initYMax = 1.0;
    double m_initXMax = 1.0;
    double m_currYMax = 0;
    double m_currXMax = 0;
    bool m_autoAxis = false;
    QString m_yValueFormat;
};
