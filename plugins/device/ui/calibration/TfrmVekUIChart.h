#pragma once

#include "plugins/device/calibration/VekChartListener.h"
#include "package/ui/TfrmAxisChart.h"

class TVekTest;

// A chart of a calibration run: the run's stored samples, one quantity per
// axis (force over time at first; loading speeds in unit/s). "坐标设置"
// edits the initial maxima kept in the device definition.
class TfrmVekUIChart : public TfrmAxisChart, public IVekChartListener
{
    Q_OBJECT
public:
    // run: the owner; the chart enrols with it and leaves it as it goes.
    explicit TfrmVekUIChart(TVekTest& run, QWidget* parent = nullptr);
    ~TfrmVekUIChart() override;

    // ---- IVekChartListener
    void AddSample(const TTestData& sample) override;
    void ClearChart() override { TfrmAxisChart::ClearChart(); }

    // The settings dialog; on OK the four values saved and applied.
    void EditAxisSettings() override;

protected:
    TAxisKindList* Kinds() const override;
    void PlotRecord() override;
    QString UnitCaption(const TAxisKind& kind, const TUnitListItem& unit) const override;

private:
    TVekTest* m_run;
};
