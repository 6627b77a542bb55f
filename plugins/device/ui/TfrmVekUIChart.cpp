#include "ui/TfrmVekUIChart.h"

#include "ui_TfrmVekUIChart.h"

#include "calibration/VekAxisSettings.h"
#include "calibration/VekTest.h"
#include "db/SysDataRows.h"
#include "files/SysFunction.h"
#include "model/SampleParam.h"
#include "registry/Sys.h"
#include "ui/ChartObj.h"
#include "ui/QtChartView.h"
#include "ui/TfrmVekAxisSettings.h"

#include <QLineSeries>
#include <QMenu>
#include <QMouseEvent>
#include <QtCharts/QChart>

namespace {

const char* const kUnitId = "unitId";

// A popup command; what it raises is shown, never passed to Qt.
template <class Command>
void Guarded(Command command)
{
    try {
        command();
    } catch (const std::exception& error) {
        sys().Dialogs()->ShowError(error);
    }
}

QString UnitCaption(const TAxisType& kind, const TUnitListItem& unit)
{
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
    m_chartObj->SetAxisMax(100, 100);
    m_pmY = BuildMenu(QStringLiteral("pmY"), true);
    m_pmX = BuildMenu(QStringLiteral("pmX"), false);
    ui->cht1->viewport()->installEventFilter(this);
    run.EnrolChart(this);
    SetYKind(run.Channel()->StoredKey(), true);
    SetXKind(QStringLiteral("TIME"), true);
}

TfrmVekUIChart::~TfrmVekUIChart()
{
    if (m_run)
        m_run->LeaveChart(this);
}

QMenu* TfrmVekUIChart::BuildMenu(const QString& name, bool yAxis)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(name);
    TAxisList* axes = m_run->AxisList();
    for (int i = 0; axes && i < axes->Count(); ++i) {
        const QString key = axes->Axis(i)->StoredKey();
        menu->addAction(axes->Axis(i)->GetDisplay(), this, [this, yAxis, key] {
            Guarded([&] {
                SetKind(yAxis, key, false);
                Redraw();
            });
        });
    }
    menu->addSeparator();
    QMenu* units = menu->addMenu(QStringLiteral("切换单位"));
    units->setObjectName(name + QStringLiteral("Units"));
    menu->addAction(QStringLiteral("坐标设置"), this, [this] { Guarded([this] { AxisSettings(); }); });
    return menu;
}

void TfrmVekUIChart::SetYKind(const QString& key, bool force)
{
    SetKind(true, key, force);
}

void TfrmVekUIChart::SetXKind(const QString& key, bool force)
{
    SetKind(false, key, force);
}

void TfrmVekUIChart::SetKind(bool yAxis, const QString& key, bool force)
{
    TAxisType*& kind = yAxis ? m_yKind : m_xKind;
    if (kind && !force && kind->StoredKey().compare(key, Qt::CaseInsensitive) == 0)
        return;
    kind = m_run->AxisList() ? m_run->AxisList()->Axis(key) : nullptr;
    if (!kind)
        return;
    QMenu* units = (yAxis ? m_pmY : m_pmX)->findChild<QMenu*>((yAxis ? QStringLiteral("pmY") : QStringLiteral("pmX"))
                                                             + QStringLiteral("Units"));
    units->clear();
    QAction* chosen = nullptr;
    QAction* unitary = nullptr;
    for (const TUnitListItem& unit : VekAxisSettings::UnitsOfType(kind->UnitType)) {
        QAction* entry = units->addAction(UnitCaption(*kind, unit));
        entry->setProperty(kUnitId, unit.id);
        connect(entry, &QAction::triggered, this, [this, yAxis, entry] { UnitChosen(yAxis, entry); });
        if (unit.id.compare(kind->UsedUnit, Qt::CaseInsensitive) == 0)
            chosen = entry;
        if (!unitary && unit.k == 1.0F)
            unitary = entry;
    }
    if (!chosen && unitary) {
        chosen = unitary;
        kind->UsedUnit = unitary->property(kUnitId).toString();
    }
    if (chosen)
        chosen->trigger();
}

void TfrmVekUIChart::UnitChosen(bool yAxis, QAction* entry)
{
    TAxisType* kind = yAxis ? m_yKind : m_xKind;
    if (!kind)
        return;
    kind->UsedUnit = entry->property(kUnitId).toString();
    TUnitListItem unit;
    if (!VekAxisSettings::FindUnit(kind->UsedUnit, kind->UnitType, unit))
        return;
    const QString caption = kind->GetDisplay() + QStringLiteral("(") + entry->text() + QStringLiteral(")");
    if (yAxis)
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
    m_chartObj->SetAxisMax(StrToFloat(m_xKind->GetValue()), StrToFloat(m_yKind->GetValue()));
    m_chartObj->Clear(true);
    for (const TTestData& sample : m_run->StoredSamples())
        m_chartObj->AddXY(0, m_xKind->SampleValue(sample), m_yKind->SampleValue(sample));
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
    const TAxisSettingsData data = VekAxisSettings::Read(m_run->GetFileName(), loadKey);
    TfrmVekAxisSettings dialog(this);
    dialog.SetAxisData(*m_run->AxisList(), data);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TAxisSettingsData edited = dialog.GetAxisData();
    VekAxisSettings::Write(m_run->GetFileName(), loadKey, edited);
    VekAxisSettings::Apply(*m_run->AxisList(), edited);
    Redraw();
}

// A right press beside the plot opens the popup of that axis.
bool TfrmVekUIChart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != ui->cht1->viewport() || event->type() != QEvent::MouseButtonPress)
        return TfrmBaseForm::eventFilter(watched, event);
    auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::RightButton)
        return false;
    const QRectF plot = ui->cht1->chart()->plotArea();
    const QPointF at = press->position();
    const int height = ui->cht1->viewport()->height();
    QMenu* menu = nullptr;
    if (at.x() > 0 && at.x() < plot.left() - 5 && at.y() > plot.top() && at.y() < plot.bottom())
        menu = m_pmY;
    else if (at.x() > plot.left() && at.x() < plot.right() && at.y() > plot.bottom() + 5 && at.y() < height)
        menu = m_pmX;
    if (menu)
        menu->popup(press->globalPosition().toPoint());
    return menu != nullptr;
}
