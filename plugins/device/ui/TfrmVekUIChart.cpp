/*
 * Plots a calibration run's stored samples as one red line, taking x and y from two kinds of the
 * run's axis list. Live samples arrive through AddSample, and ClearChart empties the plot. The
 * constructor wires the view, a TChartObj and per-axis popup menus, enrols with the run, and
 * starts with the channel's key on y and TIME on x. Choosing a kind fills that axis's unit submenu
 * and triggers the current unit, which sets the caption and scale factor. Redraw rescales the axes
 * to the kinds' values and replots every stored sample.
 */
#include "ui/TfrmVekUIChart.h"

#include "ui_TfrmVekUIChart.h"

#include "calibration/VekAxisSettings.h"
#include "calibration/VekTest.h"
#include "db/SysDataRows.h"
#include "files/SysFunction.h"
#include "model/SampleParam.h"
#include "registry/Sys.h"
#include "ui/ChartAxisMenus.h"
#include "ui/ChartObj.h"
#include "ui/Guarded.h"
#include "ui/QtChartView.h"
#include "ui/TfrmVekAxisSettings.h"

#include <QLineSeries>
#include <QMenu>
#include <QMouseEvent>
#include <QtCharts/QChart>

namespace {

QString UnitCaption(const TAxisType& kind, const TUnitListItem& unit)
{
    // Kinds whose stored key contains "@SPEED" show the unit per second, so a sign "N" becomes
    // "N/s"; other kinds keep the bare sign.
    return kind.StoredKey().contains(QStringLiteral("@SPEED")) ? unit.sign + QStringLiteral("/s") : unit.sign;
}

} // namespace

TfrmVekUIChart::TfrmVekUIChart(TVekTest& run, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmVekUIChart>())
    , m_run(&run)
{
    ui->setupUi(this);
    SetFreeOnClose(true);
    // The view's own chart: it owns it.
    QChart* chart = ui->cht1->chart();
    chart->legend()->hide();
    auto* series = new QLineSeries;
    series->setColor(Qt::red);
    chart->addSeries(series);
    ui->cht1->setRenderHint(QPainter::Antialiasing);
    m_view = std::make_unique<TQtChartView>(chart);
    m_chartObj = std::make_unique<TChartObj>(m_view.get());
    // The range is 100 by 100 until the first Redraw sets the kinds' own maxima.
    m_chartObj->SetAxisMax(100, 100);
    m_menus = std::make_unique<TChartAxisMenus>(this);
    // Both menus must exist before SetYKind and SetXKind below, which fill their unit submenus.
    BuildMenu(TChartAxis::Y);
    BuildMenu(TChartAxis::X);
    // Right presses on the viewport then reach eventFilter, which opens the axis popups.
    ui->cht1->viewport()->installEventFilter(this);
    run.EnrolChart(this);
    // force makes SetKind fill the unit submenu and set the caption even when the key matches the
    // current kind.
    SetYKind(run.Channel()->StoredKey(), true);
    SetXKind(QStringLiteral("TIME"), true);
}

TfrmVekUIChart::~TfrmVekUIChart()
{
    // Unregistering from the run matches the EnrolChart call in the constructor.
    if (m_run)
        m_run->LeaveChart(this);
}

QMenu* TfrmVekUIChart::YMenu() const
{
    return m_menus->Menu(TChartAxis::Y);
}

QMenu* TfrmVekUIChart::XMenu() const
{
    return m_menus->Menu(TChartAxis::X);
}

void TfrmVekUIChart::BuildMenu(TChartAxis axis)
{
    std::vector<TChartQuantity> quantities;
    TAxisList* axes = m_run->AxisList();
    // Each kind of the run's axis list becomes a menu entry holding its key and display name.
    // Without a list the menus get no quantities.
    for (int i = 0; axes && i < axes->Count(); ++i)
        quantities.push_back({axes->Axis(i)->StoredKey(), axes->Axis(i)->GetDisplay()});
    m_menus->Build(
        axis, quantities,
        [this, axis](const QString& key) {
            Guarded([&] {
                SetKind(axis, key, false);
                Redraw();
            });
        },
        [this] { Guarded([this] { AxisSettings(); }); });
}

void TfrmVekUIChart::SetYKind(const QString& key, bool force)
{
    SetKind(TChartAxis::Y, key, force);
}

void TfrmVekUIChart::SetXKind(const QString& key, bool force)
{
    SetKind(TChartAxis::X, key, force);
}

void TfrmVekUIChart::SetKind(TChartAxis axis, const QString& key, bool force)
{
    // This is a reference to the member, so the assignment below replaces m_yKind or m_xKind
    // itself.
    TAxisType*& kind = axis == TChartAxis::Y ? m_yKind : m_xKind;
    // When the key is the same (letter case ignored) and force is off, the menus and captions stay
    // as they are.
    if (kind && !force && kind->StoredKey().compare(key, Qt::CaseInsensitive) == 0)
        return;
    // An unknown key or a missing list leaves the axis with no kind, and Redraw and AddSample then
    // do nothing until a kind is set again.
    kind = m_run->AxisList() ? m_run->AxisList()->Axis(key) : nullptr;
    if (!kind)
        return;
    std::vector<TChartUnit> units;
    // There is one entry per unit of the kind's unit type, each carrying its id, the UnitCaption
    // text and its factor k.
    for (const TUnitListItem& unit : VekAxisSettings::UnitsOfType(kind->UnitType))
        units.push_back({unit.id, UnitCaption(*kind, unit), unit.k});
    QAction* chosen =
        m_menus->FillUnits(axis, units, kind->UsedUnit, [this, axis](QAction* entry) { UnitChosen(axis, entry); });
    // FillUnits is given UsedUnit, and triggering the entry it returns runs UnitChosen, so the
    // caption and factor are set at once.
    if (chosen)
        chosen->trigger();
}

void TfrmVekUIChart::UnitChosen(TChartAxis axis, QAction* entry)
{
    TAxisType* kind = axis == TChartAxis::Y ? m_yKind : m_xKind;
    if (!kind)
        return;
    // The id is stored on the kind before the lookup, so it stays even when FindUnit fails and the
    // caption is left unchanged.
    kind->UsedUnit = entry->data().toString();
    TUnitListItem unit;
    if (!VekAxisSettings::FindUnit(kind->UsedUnit, kind->UnitType, unit))
        return;
    // The caption is the kind's display name with the entry text in brackets, for example
    // "Force(N/s)".
    const QString caption = kind->GetDisplay() + QStringLiteral("(") + entry->text() + QStringLiteral(")");
    if (axis == TChartAxis::Y)
        m_chartObj->SetYAxis(caption, unit.k);
    else
        m_chartObj->SetXAxis(caption, unit.k);
}

bool TfrmVekUIChart::LoadData()
{
    Redraw();
    return true;
}

void TfrmVekUIChart::Redraw()
{
    if (!m_xKind || !m_yKind)
        return;
    // The kinds' values are their initial maxima, parsed as numbers. The axes are reset to them
    // before the samples are plotted again.
    m_chartObj->SetAxisMax(StrToFloat(m_xKind->GetValue()), StrToFloat(m_yKind->GetValue()));
    m_chartObj->Clear(true);
    // Each stored sample becomes one point of series 0, the only series.
    for (const TTestData& sample : m_run->StoredSamples())
        m_chartObj->AddXY(0, m_xKind->SampleValue(sample), m_yKind->SampleValue(sample));
    m_view->Flush();
}

void TfrmVekUIChart::AddSample(const TTestData& sample)
{
    if (m_xKind && m_yKind)
        m_chartObj->AddXY(0, m_xKind->SampleValue(sample), m_yKind->SampleValue(sample));
}

void TfrmVekUIChart::ClearChart()
{
    m_chartObj->Clear(true);
}

void TfrmVekUIChart::AxisSettings()
{
    const QString loadKey = m_run->Channel()->StoredKey();
    // The record is keyed by the channel's stored key inside the run's file, so each channel keeps
    // its own maxima.
    const TAxisSettingsData data = VekAxisSettings::Read(m_run->GetFileName(), loadKey);
    TfrmVekAxisSettings dialog(this);
    dialog.SetAxisData(*m_run->AxisList(), data);
    // Cancel leaves the file, the axis list and the chart untouched.
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TAxisSettingsData edited = dialog.GetAxisData();
    // The record is written to the file first and then applied to the live axis list, so Redraw
    // uses the new maxima at once.
    VekAxisSettings::Write(m_run->GetFileName(), loadKey, edited);
    VekAxisSettings::Apply(*m_run->AxisList(), edited);
    Redraw();
}

// A right press beside the plot opens the popup of that axis.
bool TfrmVekUIChart::eventFilter(QObject* watched, QEvent* event)
{
    // Other objects and events go to the base class; only presses on the chart's viewport are
    // handled here.
    if (watched != ui->cht1->viewport() || event->type() != QEvent::MouseButtonPress)
        return TfrmBaseForm::eventFilter(watched, event);
    auto* press = static_cast<QMouseEvent*>(event);
    // Other mouse buttons pass through without being consumed.
    if (press->button() != Qt::RightButton)
        return false;
    // PopupAt chooses a menu from where the press lies relative to the plot area. A null result
    // leaves the event unconsumed.
    QMenu* menu = m_menus->PopupAt(ui->cht1->chart()->plotArea(), press->position(), ui->cht1->viewport()->height());
    if (menu)
        menu->popup(press->globalPosition().toPoint());
    return menu != nullptr;
}
