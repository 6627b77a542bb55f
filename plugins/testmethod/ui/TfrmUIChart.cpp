/*
 * Plots one line series of test samples, each point taking its x and y from the axis kinds chosen
 * for the two axes. The constructor builds the chart and popup menus, registers with the test as a
 * chart listener and restores the kinds stored in the test's file; the destructor unregisters.
 * Choosing a kind fills that axis's unit menu from the system unit list, filtered by the kind's
 * unit type. Choosing a unit sets the axis caption and scale factor. Redraw sets the axis maxima
 * from the kinds' values, then clears and replays every recorded sample; AddSample appends one
 * point while both kinds are set.
 */
#include "TfrmUIChart.h"

#include "MethodTest.h"
#include "TfrmAxisSettings.h"

#include "db/DataSet.h"
#include "files/PackedXml.h"
#include "files/SysFunction.h"
#include "files/XmlAttribute.h"
#include "intf/DialogIntf.h"
#include "intf/SysDataIntf.h"
#include "registry/Sys.h"
#include "ui/ChartAxisMenus.h"
#include "ui/Guarded.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace TestMethod {

TfrmUIChart::TfrmUIChart(TMethodTest& test, QWidget* parent)
    : TfrmBaseForm(parent)
    , m_test(test)
{
    setObjectName(QStringLiteral("frmUIChart"));
    // Closing the window frees it.
    SetFreeOnClose(true);
    m_chart = new QChart;
    m_chart->legend()->hide();
    m_series = new QLineSeries(m_chart);
    m_series->setColor(Qt::red);
    m_chart->addSeries(m_series);
    m_chartView = new QChartView(m_chart, this);
    m_chartView->setObjectName(QStringLiteral("Chart1"));
    // The filter sits on the viewport so eventFilter sees right presses before the chart view
    // does.
    m_chartView->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chartView);

    // m_chartObj draws through m_view; m_view is declared first, so it is destroyed after
    // m_chartObj.
    m_view = std::make_unique<TQtChartView>(m_chart);
    m_chartObj = std::make_unique<TChartObj>(m_view.get());
    QFont labels = HouseFont();
    labels.setPixelSize(14);
    for (QAbstractAxis* axis : m_chart->axes()) {
        axis->setLabelsFont(labels);
        axis->setTitleFont(labels);
    }
    // The axes start at 100 by 100 until Redraw sets maxima from the kinds.
    m_chartObj->SetAxisMax(100, 100);

    // The menus must exist before BuildAxisMenu and ApplyStoredKinds, since SetKind fills the unit
    // menus.
    m_menus = std::make_unique<TChartAxisMenus>(this);
    BuildAxisMenu(TChartAxis::Y);
    BuildAxisMenu(TChartAxis::X);
    m_test.AddChartListener(this);
    ApplyStoredKinds();
}

TfrmUIChart::~TfrmUIChart()
{
    // Unregisters so the test no longer feeds samples to a freed window.
    m_test.RemoveChartListener(this);
}

QMenu* TfrmUIChart::AxisMenu(TChartAxis axis) const
{
    return m_menus->Menu(axis);
}

QMenu* TfrmUIChart::UnitMenu(TChartAxis axis) const
{
    return m_menus->Units(axis);
}

void TfrmUIChart::BuildAxisMenu(TChartAxis axis)
{
    std::vector<TChartQuantity> quantities;
    TAxisList* kinds = m_test.AxisList();
    // Without an axis list the kind menu gets no entries.
    for (int i = 0; kinds && i < kinds->Count(); ++i)
        quantities.push_back({kinds->GetParam(i)->GetKey(), kinds->GetParam(i)->GetDisplay()});
    m_menus->Build(
        axis, quantities,
        [this, axis](const QString& key) {
            // Menu picks are not forced, so picking the current kind keeps its unit, though Redraw
            // still runs.
            Guarded([&] {
                SetKind(axis, key, false);
                Redraw();
            });
        },
        [this] { Guarded([this] { EditAxisSettings(); }); });
}

void TfrmUIChart::EditAxisSettings()
{
    if (!m_test.AxisList())
        return;
    // A modal dialog over the axis list and the settings read from the test's file; only OK
    // applies them.
    TfrmAxisSettings dialog(*m_test.AxisList(), ReadAxisSettings(m_test.GetFileName()), window());
    if (dialog.exec() == QDialog::Accepted)
        ApplyAxisSettings(dialog.Data());
}

void TfrmUIChart::ApplyAxisSettings(const TAxisSettingsData& data)
{
    // The settings are written to the file before they are applied in memory.
    WriteAxisSettings(m_test.GetFileName(), data);
    TAxisList* kinds = m_test.AxisList();
    // The references bind to the fields of data, which outlives this loop.
    const struct {
        const char* key;
        const QString& value;
        const QString& unit;
    } axes[] = {{TAxisList::kTime, data.TimeValue, data.TimeUnit},
                {TAxisList::kLoad, data.LoadValue, data.LoadUnit},
                {TAxisList::kStrength, data.StrengthValue, data.StrengthUnit}};
    for (const auto& axis : axes) {
        // A kind missing from the axis list is skipped.
        if (TAxisType* kind = kinds ? kinds->Kind(QString::fromLatin1(axis.key)) : nullptr) {
            kind->SetValue(axis.value);
            kind->UsedUnit = axis.unit;
        }
    }
    // Forced, so the unit menus are rebuilt and the new UsedUnit applied even when the key is
    // unchanged.
    SetYKind(data.YKind, true);
    SetXKind(data.XKind, true);
    Redraw();
}

void TfrmUIChart::ApplyStoredKinds()
{
    pugi::xml_document doc;
    // If the file cannot be loaded both kinds stay null, and Redraw and AddSample do nothing.
    if (!LoadXMLFile(doc, m_test.GetFileName()))
        return;
    const pugi::xml_node item = FindNodeByPath(doc.document_element(), QStringLiteral("UICHART/ITEM"));
    // Takes the ITEM child whose key attribute matches, e.g. "Y"; in pugixml a missing node yields
    // an empty value.
    auto stored = [&item](const char* key) {
        const pugi::xml_node node = FindNodeByAttr(item, QStringLiteral("key"), QString::fromLatin1(key));
        return XmlText(node.attribute("value").value());
    };
    SetYKind(stored("Y"), true);
    SetXKind(stored("X"), true);
}

void TfrmUIChart::SetYKind(const QString& key, bool force)
{
    SetKind(TChartAxis::Y, key, force);
}

void TfrmUIChart::SetXKind(const QString& key, bool force)
{
    SetKind(TChartAxis::X, key, force);
}

void TfrmUIChart::SetKind(TChartAxis axis, const QString& key, bool force)
{
    // A reference to the member, so the assignment below replaces m_xKind or m_yKind.
    TAxisType*& kind = axis == TChartAxis::X ? m_xKind : m_yKind;
    // The same key, compared case-insensitively, is a no-op unless forced.
    if (kind && !force && kind->GetKey().compare(key, Qt::CaseInsensitive) == 0)
        return;
    // An unknown key leaves the member null, so drawing stops until both axes have a kind again.
    kind = m_test.AxisList() ? m_test.AxisList()->Kind(key) : nullptr;
    if (!kind)
        return;
    TDataSet& list = *sys().SysData()->UnitList();
    // Clears any filter on the shared unit list so every unit is scanned.
    list.SetFiltered(false);
    std::vector<TChartUnit> units;
    for (list.First(); !list.Eof(); list.Next()) {
        // Keeps only units whose utid equals the kind's UnitType, ignoring case.
        if (list.FieldValue(QStringLiteral("utid")).toString().compare(kind->UnitType, Qt::CaseInsensitive) != 0)
            continue;
        units.push_back({list.FieldValue(QStringLiteral("id")).toString(),
                         list.FieldValue(QStringLiteral("sign")).toString(),
                         list.FieldValue(QStringLiteral("k")).toFloat()});
    }
    const QAction* chosen = m_menus->FillUnits(axis, units, kind->UsedUnit, [this, axis](QAction* entry) {
        const QString id = entry->data().toString();
        Guarded([&] { ChooseUnit(axis, id); });
    });
    // When FillUnits hands back an entry, its id is applied at once, so the caption and factor
    // follow the new kind.
    if (chosen)
        ChooseUnit(axis, chosen->data().toString());
}

void TfrmUIChart::ChooseUnit(TChartAxis axis, const QString& id)
{
    TAxisType* kind = axis == TChartAxis::X ? m_xKind : m_yKind;
    if (!kind)
        return;
    // UsedUnit is stored before the lookup, so an id that is not found or has k of 0 is still
    // remembered while the axis keeps its old caption and factor.
    kind->UsedUnit = id;
    TUnitListItem unit;
    TDataSet& list = *sys().SysData()->UnitList();
    list.SetFiltered(false);
    if (!list.Locate(QStringLiteral("id"), id) || !unit.LoadFrom(list) || unit.k == 0)
        return;
    // E.g. display "Load" with sign "kN" gives the caption "Load(kN)", with unit.k as the factor.
    const QString caption = kind->GetDisplay() + QLatin1Char('(') + unit.sign + QLatin1Char(')');
    if (axis == TChartAxis::X)
        m_chartObj->SetXAxis(caption, unit.k);
    else
        m_chartObj->SetYAxis(caption, unit.k);
}

bool TfrmUIChart::LoadData()
{
    Redraw();
    return true;
}

void TfrmUIChart::Redraw()
{
    if (!m_xKind || !m_yKind)
        return;
    // The kinds' values are the axis maxima; a value that is not a number raises.
    m_chartObj->SetAxisMax(StrToFloat(m_xKind->GetValue()), StrToFloat(m_yKind->GetValue()));
    // Clears before the replay so no point is drawn twice.
    m_chartObj->Clear(true);
    const TSampleRecord& record = m_test.Record();
    // LastSample is inclusive; if it is below 0, nothing is replayed.
    for (int i = 0; i <= record.LastSample(); ++i)
        AddSample(record.Sample(i));
    m_view->Flush();
}

void TfrmUIChart::AddSample(const TTestSample& sample)
{
    if (m_xKind && m_yKind)
        m_chartObj->AddXY(0, m_xKind->SampleValue(sample), m_yKind->SampleValue(sample));
}

void TfrmUIChart::ClearChart()
{
    m_chartObj->Clear(true);
}

QMenu* TfrmUIChart::PopupAt(const QPoint& point) const
{
    return m_menus->PopupAt(m_chart->plotArea(), point, m_chartView->height());
}

bool TfrmUIChart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_chartView->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::RightButton) {
            if (QMenu* menu = PopupAt(press->position().toPoint()))
                menu->popup(press->globalPosition().toPoint());
            // A right press is consumed even when no menu applies; other events pass to the base
            // form.
            return true;
        }
    }
    return TfrmBaseForm::eventFilter(watched, event);
}

} // namespace TestMethod
