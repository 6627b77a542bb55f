/*
 * Plots a calibration run's stored samples on a chart whose axis kinds and maxima come from the
 * run. The chart enrols with the run in its constructor and leaves it in its destructor; in
 * between, the run feeds it samples through AddSample and ClearChart. EditAxisSettings reads the
 * maxima from the run's file, edits them in a dialog, then writes, applies and redraws.
 */
#include "plugins/device/ui/calibration/TfrmVekUIChart.h"

#include "plugins/device/calibration/VekAxisSettings.h"
#include "plugins/device/calibration/VekTest.h"
#include "package/db/SysDataRows.h"
#include "plugins/device/model/SampleParam.h"
#include "package/ui/TfrmAxisSettings.h"

TfrmVekUIChart::TfrmVekUIChart(TVekTest& run, QWidget* parent)
    : TfrmAxisChart(QStringLiteral("cht1"), parent)
    , m_run(&run)
{
    setObjectName(QStringLiteral("TfrmVekUIChart"));
    resize(560, 400);
    BuildMenus();
    run.EnrolChart(this);
    // The Y axis starts on the channel's own quantity and the X axis on TIME.
    SetYKind(run.Channel()->StoredKey(), true);
    SetXKind(QStringLiteral("TIME"), true);
}

TfrmVekUIChart::~TfrmVekUIChart()
{
    if (m_run)
        m_run->LeaveChart(this);
}

TAxisKindList* TfrmVekUIChart::Kinds() const
{
    return m_run->AxisList();
}

QString TfrmVekUIChart::UnitCaption(const TAxisKind& kind, const TUnitListItem& unit) const
{
    // Kinds whose key contains "@SPEED" get a per-second unit: the sign "kN" becomes "kN/s".
    return kind.StoredKey().contains(QStringLiteral("@SPEED")) ? unit.sign + QStringLiteral("/s") : unit.sign;
}

void TfrmVekUIChart::PlotRecord()
{
    for (const TTestData& sample : m_run->StoredSamples())
        AddSample(sample);
}

void TfrmVekUIChart::AddSample(const TTestData& sample)
{
    const auto* x = static_cast<const TAxisType*>(XKind());
    const auto* y = static_cast<const TAxisType*>(YKind());
    // Nothing is plotted until both axes have a kind; each value is taken from the sample by its
    // axis type.
    if (x && y)
        Plot(x->SampleValue(sample), y->SampleValue(sample));
}

void TfrmVekUIChart::EditAxisSettings()
{
    TAxisList& axes = *m_run->AxisList();
    const QString loadKey = m_run->Channel()->StoredKey();
    const TAxisSettingsData data = VekAxisSettings::Read(m_run->GetFileName(), loadKey);
    std::vector<TAxisSettingsRow> rows = VekAxisSettings::Rows(axes, data);
    TfrmAxisSettings dialog({VekAxisSettings::Group(rows)}, this);
    // A cancelled dialog leaves the file, the axes and the chart unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (TAxisSettingsRow& row : rows)
        row.Value = dialog.Text(row.Key).trimmed();
    const TAxisSettingsData edited = VekAxisSettings::ReadBack(rows, loadKey, data);
    // The edited values are written to the run's file first, then applied to the live axes, then
    // redrawn.
    VekAxisSettings::Write(m_run->GetFileName(), loadKey, edited);
    VekAxisSettings::Apply(axes, edited);
    Redraw();
}
