/*
 * Keeps both axes of an IChartView on manual scale, working from maxima in stored units. ApplyAxis
 * shows 0 .. max ÷ factor, AddXY doubles a maximum when a point reaches 95 % of it, and SetFactor
 * rescales the shown range when the unit changes. Only the Y axis gets a computed value format and
 * label decimals.
 */
#include "package/ui/ChartObj.h"

namespace {

// Reaching this share of an axis end doubles the axis (extended precision,
// so 95 of 100 doubles and 94.9 does not).
constexpr long double kWidenShare = 0.95L;

} // namespace

TChartObj::TChartObj(IChartView* chart)
    : m_chart(chart)
{
    // The chart pointer is used at once, so it must not be null.
    m_chart->SetAxisAutomatic(TChartAxis::Y, false);
    m_chart->SetAxisAutomatic(TChartAxis::X, false);
}

void TChartObj::SetTitle(const QString& title)
{
    m_chart->SetTitle(title);
}

void TChartObj::SetXAxis(const QString& caption, float factor)
{
    SetFactor(TChartAxis::X, caption, factor);
}

void TChartObj::SetYAxis(const QString& caption, float factor)
{
    SetFactor(TChartAxis::Y, caption, factor);
}

void TChartObj::SetFactor(TChartAxis axis, const QString& caption, float factor)
{
    float& current = axis == TChartAxis::X ? m_xFactor : m_yFactor;
    const double oldFactor = current;
    current = factor;
    m_chart->SetAxisTitle(axis, caption);
    for (int i = 0; i < m_chart->SeriesCount(); ++i)
        m_chart->SetSeriesMultiplier(i, axis, 1.0 / double(factor));
    double min = 0, max = 0;
    m_chart->GetAxisRange(axis, min, max);
    // The labels' distance first, so that the new range never carries the
    // old distance (a unit 1000 times smaller would make 1000 times the labels).
    m_chart->SetAxisIncrement(axis, max * oldFactor / double(factor) / 10);
    // The shown range keeps the same stored span: 0 .. 10000 at factor 1 becomes 0 .. 10 at factor
    // 1000, with labels 1 apart.
    m_chart->SetAxisRange(axis, min * oldFactor / double(factor), max * oldFactor / double(factor));
    RefreshAxisCalc(axis == TChartAxis::X ? 2 : 1);
}

void TChartObj::ApplyAxis(TChartAxis axis)
{
    // With currYMax 5000 and factor 1000, the axis runs 0 .. 5 with labels 0.5 apart.
    const double end = axis == TChartAxis::X ? m_currXMax / double(m_xFactor) : m_currYMax / double(m_yFactor);
    // The distance before the range, for the same reason as in SetFactor.
    m_chart->SetAxisIncrement(axis, end / 10);
    m_chart->SetAxisRange(axis, 0, end);
}

void TChartObj::SetAxisMax(double xMax, double yMax)
{
    m_initXMax = m_currXMax = xMax;
    m_initYMax = m_currYMax = yMax;
    ApplyAxis(TChartAxis::Y);
    ApplyAxis(TChartAxis::X);
    RefreshAxisCalc(0);
}

void TChartObj::Clear(bool reset)
{
    m_chart->ClearSeries();
    if (!reset)
        return;
    // Only a reset brings back the maxima of SetAxisMax; otherwise the widened axes stay.
    m_chart->ResetView();
    m_currXMax = m_initXMax;
    m_currYMax = m_initYMax;
    ApplyAxis(TChartAxis::Y);
    ApplyAxis(TChartAxis::X);
    RefreshAxisCalc(0);
}

void TChartObj::AddXY(int series, double x, double y)
{
    // One doubling per point: a point far beyond the end widens the axis once,
    // the next points go on doubling it.
    if (static_cast<long double>(y) >= kWidenShare * m_currYMax) {
        m_currYMax *= 2;
        // In automatic mode the maximum still grows but is not shown until SetIsAutoAxis(false).
        // With currYMax 100, a y of 95 doubles it to 200.
        if (!m_autoAxis) {
            ApplyAxis(TChartAxis::Y);
            RefreshAxisCalc(1);
        }
    }
    if (static_cast<long double>(x) >= kWidenShare * m_currXMax) {
        m_currXMax *= 2;
        if (!m_autoAxis) {
            ApplyAxis(TChartAxis::X);
            RefreshAxisCalc(2);
        }
    }
    m_chart->AddPoint(series, x, y);
}

void TChartObj::InitSeries(int series)
{
    m_chart->SetSeriesMultiplier(series, TChartAxis::X, 1.0 / double(m_xFactor));
    m_chart->SetSeriesMultiplier(series, TChartAxis::Y, 1.0 / double(m_yFactor));
}

void TChartObj::SetIsAutoAxis(bool automatic)
{
    if (automatic == m_autoAxis)
        return;
    m_autoAxis = automatic;
    m_chart->SetAxisAutomatic(TChartAxis::Y, automatic);
    m_chart->SetAxisAutomatic(TChartAxis::X, automatic);
    // On the switch back to manual, the axes take the current maxima, including any doubling made
    // in the meantime.
    if (!automatic) {
        ApplyAxis(TChartAxis::Y);
        ApplyAxis(TChartAxis::X);
        RefreshAxisCalc(0);
    }
}

void TChartObj::RefreshAxisCalc(int which)
{
    // Only 0 and 1 touch the Y axis; any other value leaves everything as it is.
    if (which != 0 && which != 1)
        return;
    double min = 0, max = 0;
    m_chart->GetAxisRange(TChartAxis::Y, min, max);
    m_yValueFormat = AxisValueFormat(max);
    m_chart->SetAxisLabelDecimals(TChartAxis::Y, AxisLabelDecimals(max));
}

int TChartObj::AxisLabelDecimals(double axisMax)
{
    // Worked: axisMax 5 gives a step of 0.5, the text "0.500" and two trailing zeros, so 1
    // decimal; axisMax 1000 gives "100.000" and 0 decimals.
    const float step = float(axisMax / 10);
    const QString text = QString::number(double(step), 'f', 3);
    int trailingZeros = 0;
    for (int i = text.size() - 1; i >= text.size() - 3 && text[i] == QLatin1Char('0'); --i)
        ++trailingZeros;
    return 3 - trailingZeros;
}

QString TChartObj::AxisValueFormat(double axisMax)
{
    const int decimals = AxisLabelDecimals(axisMax);
    // For 1 decimal this gives "#,##0.0##", and for 0 decimals "#,##0.###".
    return QStringLiteral("#,##0.") + QString(decimals, QLatin1Char('0')) + QString(3 - decimals, QLatin1Char('#'));
}
