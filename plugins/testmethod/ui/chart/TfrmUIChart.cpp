/*
 * Draws the test's recorded samples as a point chart, one axis kind on X and one on Y. The
 * constructor adds the window to the test's chart listeners and the destructor removes it, so
 * between the two the test can push samples through AddSample. The axis kinds come from the test's
 * axis list. The X and Y kinds start from the settings stored for the test's file. The settings
 * dialog writes new settings back to that file before applying them to the kinds and the chart.
 * PlotRecord replays every sample of the test's current record through AddSample.
 */
#include "plugins/testmethod/ui/chart/TfrmUIChart.h"

#include "plugins/testmethod/common/MethodTest.h"

#include "package/ui/TfrmAxisSettings.h"

namespace TestMethod {

TfrmUIChart::TfrmUIChart(TMethodTest& test, QWidget* parent)
    : TfrmAxisChart(QStringLiteral("Chart1"), parent)
    , m_test(test)
{
    setObjectName(QStringLiteral("frmUIChart"));
    BuildMenus();
    m_test.AddChartListener(this);
    // The stored kinds are forced at construction, so the chart starts on the X and Y saved for
    // this definition file.
    ApplyStoredKinds();
}

TfrmUIChart::~TfrmUIChart()
{
    // The test outlives the window, so the window must leave the listeners here or the test would
    // keep a pointer to a destroyed window.
    m_test.RemoveChartListener(this);
}

TAxisKindList* TfrmUIChart::Kinds() const
{
    return m_test.AxisList();
}

void TfrmUIChart::EditAxisSettings()
{
    // Without an axis list there are no kinds to offer, so the dialog is not shown.
    if (!m_test.AxisList())
        return;
    // The dialog starts from the settings stored for the test's file, grouped by the axis list.
    // Only Accepted applies, with each value read back from the dialog by its key.
    TfrmAxisSettings dialog(AxisSettingsGroups(*m_test.AxisList(), ReadAxisSettings(m_test.GetFileName())), window());
    if (dialog.exec() == QDialog::Accepted)
        ApplyAxisSettings(AxisSettingsFrom([&dialog](const QString& key) { return dialog.Text(key); }));
}

void TfrmUIChart::ApplyAxisSettings(const TAxisSettingsData& data)
{
    // Written first, so a later ApplyStoredKinds reads exactly these values.
    WriteAxisSettings(m_test.GetFileName(), data);
    TAxisList* kinds = m_test.AxisList();
    // The members are references into data, valid only for the length of this call.
    const struct {
        const char* key;
        const QString& value;
        const QString& unit;
    } axes[] = {{TAxisList::kTime, data.TimeValue, data.TimeUnit},
                {TAxisList::kLoad, data.LoadValue, data.LoadUnit},
                {TAxisList::kStrength, data.StrengthValue, data.StrengthUnit}};
    for (const auto& axis : axes) {
        // A missing axis list, or a key the list does not hold, skips only that axis; the other
        // axes are still updated.
        if (TAxisType* kind = kinds ? kinds->Kind(QString::fromLatin1(axis.key)) : nullptr) {
            kind->SetValue(axis.value);
            kind->UsedUnit = axis.unit;
        }
    }
    SetYKind(data.YKind, true);
    SetXKind(data.XKind, true);
    Redraw();
}

void TfrmUIChart::ApplyStoredKinds()
{
    const TAxisSettingsData stored = ReadAxisSettings(m_test.GetFileName());
    SetYKind(stored.YKind, true);
    SetXKind(stored.XKind, true);
}

void TfrmUIChart::PlotRecord()
{
    const TSampleRecord& record = m_test.Record();
    // LastSample is the index of the last sample, so the bound is inclusive: with LastSample() 4,
    // samples 0 to 4 (five points) are plotted.
    for (int i = 0; i <= record.LastSample(); ++i)
        AddSample(record.Sample(i));
}

void TfrmUIChart::AddSample(const TTestSample& sample)
{
    // No point is drawn until both kinds are set; each kind turns the sample into its own
    // coordinate.
    if (XKind() && YKind())
        Plot(XKind()->SampleValue(sample), YKind()->SampleValue(sample));
}

} // namespace TestMethod
