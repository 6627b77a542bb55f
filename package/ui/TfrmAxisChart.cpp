/*
 * Builds a chart window with one red line series in a Qt chart shown by a chart view; a
 * TQtChartView and a TChartObj plot into that chart, and TChartAxisMenus supplies a popup per
 * axis. Choosing an axis kind from Kinds() fills that axis's unit menu and applies a unit, whose
 * caption and factor go to the chart object. Redraw needs both kinds set: it sets the axis maxima
 * from their values, clears the chart, replays PlotRecord and flushes. An event filter on the
 * viewport catches right presses and opens the popup that PopupAt picks.
 */
#include "package/ui/TfrmAxisChart.h"

#include "package/db/UnitsOfType.h"
#include "package/files/KeyCompare.h"
#include "package/files/SysFunction.h"
#include "package/model/AxisKind.h"
#include "package/ui/ChartAxisMenus.h"
#include "package/ui/Guarded.h"
#include "package/ui/QtChartView.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

TfrmAxisChart::TfrmAxisChart(const QString& viewName, QWidget* parent)
    : TfrmBaseForm(parent)
{
    SetFreeOnClose(true);
    m_chart = new QChart;
    m_chart->legend()->hide();
    auto* series = new QLineSeries(m_chart);
    series->setColor(Qt::red);
    m_chart->addSeries(series);
    m_chartView = new QChartView(m_chart, this);
    m_chartView->setObjectName(viewName);
    m_chartView->setRenderHint(QPainter::Antialiasing);
    // The filter goes on the viewport because a chart view's mouse presses arrive there, not at
    // the view widget.
    m_chartView->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chartView);

    m_view = std::make_unique<TQtChartView>(m_chart);
    // m_chartObj is declared after m_view, so it is destroyed first and never outlives the view it
    // is handed.
    m_chartObj = std::make_unique<TChartObj>(m_view.get());
    QFont labels = HouseFont();
    labels.setPixelSize(14);
    // The axes are listed only after TQtChartView has been made, which creates the value axes;
    // before that the loop would find none.
    for (QAbstractAxis* axis : m_chart->axes()) {
        axis->setLabelsFont(labels);
        axis->setTitleFont(labels);
    }
    // Both axes start with a maximum of 100 until Redraw sets them from the kinds.
    m_chartObj->SetAxisMax(100, 100);
    m_menus = std::make_unique<TChartAxisMenus>(this);
}

TfrmAxisChart::~TfrmAxisChart() = default;

QMenu* TfrmAxisChart::AxisMenu(TChartAxis axis) const
{
    return m_menus->Menu(axis);
}

QMenu* TfrmAxisChart::UnitMenu(TChartAxis axis) const
{
    return m_menus->Units(axis);
}

void TfrmAxisChart::BuildMenus()
{
    BuildMenu(TChartAxis::Y);
    BuildMenu(TChartAxis::X);
}

void TfrmAxisChart::BuildMenu(TChartAxis axis)
{
    std::vector<TChartQuantity> quantities;
    const TAxisKindList* kinds = Kinds();
    // With no kinds yet, the menus are still built, just without quantities.
    for (int i = 0; kinds && i < kinds->Count(); ++i)
        quantities.push_back({kinds->GetParam(i)->StoredKey(), kinds->GetParam(i)->GetDisplay()});
    m_menus->Build(
        axis, quantities,
        [this, axis](const QString& key) {
            Guarded([&] {
                // Unforced, so picking the axis's current quantity leaves its unit alone but still
                // redraws.
                SetKind(axis, key, false);
                Redraw();
            });
        },
        [this] { Guarded([this] { EditAxisSettings(); }); });
}

QString TfrmAxisChart::UnitCaption(const TAxisKind&, const TUnitListItem& unit) const
{
    return unit.sign;
}

void TfrmAxisChart::SetYKind(const QString& key, bool force)
{
    SetKind(TChartAxis::Y, key, force);
}

void TfrmAxisChart::SetXKind(const QString& key, bool force)
{
    SetKind(TChartAxis::X, key, force);
}

void TfrmAxisChart::SetKind(TChartAxis axis, const QString& key, bool force)
{
    // A reference to the member itself, so the assignment below replaces m_xKind or m_yKind.
    TAxisKind*& kind = axis == TChartAxis::X ? m_xKind : m_yKind;
    if (kind && !force && SameKey(kind->StoredKey(), key))
        return;
    // The old kind is dropped before the lookup, so an unknown key leaves the axis without a kind
    // and Redraw then does nothing.
    kind = Kinds() ? Kinds()->Kind(key) : nullptr;
    if (!kind)
        return;
    std::vector<TChartUnit> units;
    for (const TUnitListItem& unit : UnitsOfType(kind->UnitType))
        units.push_back({unit.id, UnitCaption(*kind, unit), unit.k});
    const QAction* chosen = m_menus->FillUnits(axis, units, kind->UsedUnit, [this, axis](QAction* entry) {
        const QString id = entry->data().toString();
        Guarded([&] { ChooseUnit(axis, id); });
    });
    // The entry FillUnits returns is applied at once; later picks come through the callback.
    if (chosen)
        ChooseUnit(axis, chosen->data().toString());
}

void TfrmAxisChart::ChooseUnit(TChartAxis axis, const QString& id)
{
    TAxisKind* kind = axis == TChartAxis::X ? m_xKind : m_yKind;
    if (!kind)
        return;
    // UsedUnit is stored before the lookup, so a refused unit is still recorded while the axis
    // keeps its old caption and factor.
    kind->UsedUnit = id;
    TUnitListItem unit;
    if (!FindUnit(id, kind->UnitType, unit) || unit.k == 0)
        return;
    // For example, display "Pressure" and sign "kPa" give "Pressure(kPa)".
    const QString caption = kind->GetDisplay() + QLatin1Char('(') + UnitCaption(*kind, unit) + QLatin1Char(')');
    if (axis == TChartAxis::X)
        m_chartObj->SetXAxis(caption, unit.k);
    else
        m_chartObj->SetYAxis(caption, unit.k);
}

bool TfrmAxisChart::LoadData()
{
    Redraw();
    return true;
}

void TfrmAxisChart::Redraw()
{
    if (!m_xKind || !m_yKind)
        return;
    m_chartObj->SetAxisMax(StrToFloat(m_xKind->GetValue()), StrToFloat(m_yKind->GetValue()));
    m_chartObj->Clear(true);
    PlotRecord();
    // Hands the replayed points to the series now rather than at the posted hand-over.
    m_view->Flush();
}

void TfrmAxisChart::ClearChart()
{
    m_chartObj->Clear(true);
}

void TfrmAxisChart::Plot(double x, double y)
{
    // Series 0 is the single line series added in the constructor.
    m_chartObj->AddXY(0, x, y);
}

QMenu* TfrmAxisChart::PopupAt(const QPoint& point) const
{
    return m_menus->PopupAt(m_chart->plotArea(), point, m_chartView->viewport()->height());
}

// A right press beside the plot opens the popup of that axis.
bool TfrmAxisChart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_chartView->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::RightButton) {
            if (QMenu* menu = PopupAt(press->position().toPoint()))
                menu->popup(press->globalPosition().toPoint());
            // The right press is consumed even when no menu applies, so the chart view never
            // receives it.
            return true;
        }
    }
    return TfrmBaseForm::eventFilter(watched, event);
}
