#pragma once

#include "plugins/testmethod/common/chart/AxisList.h"
#include "plugins/testmethod/common/chart/AxisSettings.h"
#include "plugins/testmethod/common/TestPanels.h"

#include "package/ui/TfrmAxisChart.h"

namespace TestMethod {

class TMethodTest;

// The load curve of the current block: one quantity of the test's axis list
// on each axis (TIME, LOAD, STRENGTH), the first kinds as the definition's
// UICHART stores them. The test feeds every recorded sample (it enrols the
// window in its chart listeners) and clears it when a run starts or a group
// is reset.
class TfrmUIChart : public TfrmAxisChart, public ITestChart
{
    Q_OBJECT
public:
    // The test is borrowed: it outlives its windows.
    explicit TfrmUIChart(TMethodTest& test, QWidget* parent = nullptr);
    ~TfrmUIChart() override;

    // ITestChart
    void AddSample(const TTestSample& sample) override;
    void ClearChart() override { TfrmAxisChart::ClearChart(); }

    // "坐标设置": the settings dialog over the stored settings; OK applies them.
    void EditAxisSettings() override;
    // Stores the settings in the definition file, gives the kinds their
    // maxima and units, sets both kinds anew (forced) and redraws.
    void ApplyAxisSettings(const TAxisSettingsData& data);

    TAxisType* XKind() const { return static_cast<TAxisType*>(TfrmAxisChart::XKind()); }
    TAxisType* YKind() const { return static_cast<TAxisType*>(TfrmAxisChart::YKind()); }

protected:
    TAxisKindList* Kinds() const override;
    void PlotRecord() override;

private:
    void ApplyStoredKinds();

    TMethodTest& m_test;
};

} // namespace TestMethod
