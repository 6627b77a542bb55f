#pragma once

#include "AxisList.h"
#include "AxisSettings.h"
#include "ui/QtChartView.h"
#include "TestPanels.h"

#include "intf/BaseIntf.h"
#include "ui/BaseForm.h"
#include "ui/ChartObj.h"

#include <memory>

QT_FORWARD_DECLARE_CLASS(QChart)
QT_FORWARD_DECLARE_CLASS(QChartView)
QT_FORWARD_DECLARE_CLASS(QLineSeries)
class QMenu;
class TChartAxisMenus;

namespace TestMethod {

class TMethodTest;

// The load curve of the current block: one quantity of the test's axis list
// on each axis (TIME, LOAD, STRENGTH), each in a unit of its unit type,
// chosen from popup menus on the axes. The test feeds every recorded sample
// (it enrols the window in its chart listeners) and clears it when a run
// starts or a group is reset. Every sample is kept; the drawing takes a
// bounded selection of them, so a long block does not slow the tick.
// Closing frees the window.
class TfrmUIChart : public TfrmBaseForm, public virtual IUI, public ITestChart
{
    Q_OBJECT
public:
    // The test is borrowed: it outlives its windows.
    explicit TfrmUIChart(TMethodTest& test, QWidget* parent = nullptr);
    ~TfrmUIChart() override;

    // IUI
    IKeyDisplayValue* GetKDV() override { return nullptr; }
    QWidget* GetControl() override { return this; }
    // Redraws; true.
    bool LoadData() override;
    bool SaveData() override { return true; }
    bool CheckData() override { return true; }
    bool IsDisplay() override { return true; }
    void CloseUI() override { close(); }

    // ITestChart
    void AddSample(const TTestSample& sample) override;
    void ClearChart() override;

    // With both kinds set: the axes from the kinds' values (a value that is
    // not a number raises), then every recorded sample of the block again.
    void Redraw();
    // The kind of an axis by key; nothing when it is already that kind
    // unless forced; a key the axis list lacks leaves the axis without kind.
    void SetYKind(const QString& key, bool force);
    void SetXKind(const QString& key, bool force);
    // A unit of the axis's kind by UnitList id: caption "text(sign)", factor k.
    void ChooseUnit(TChartAxis axis, const QString& id);
    // "坐标设置": the settings dialog over the stored settings; OK applies them.
    void EditAxisSettings();
    // Stores the settings in the definition file, gives the kinds their
    // maxima and units, sets both kinds anew (forced) and redraws.
    void ApplyAxisSettings(const TAxisSettingsData& data);

    TAxisType* XKind() const { return m_xKind; }
    TAxisType* YKind() const { return m_yKind; }
    QMenu* AxisMenu(TChartAxis axis) const;
    QMenu* UnitMenu(TChartAxis axis) const;
    TChartObj& ChartObj() const { return *m_chartObj; }
    TQtChartView& View() const { return *m_view; }
    QChart* Chart() const { return m_chart; }
    // The popup for a right press at a point of the chart view (nullptr: none).
    QMenu* PopupAt(const QPoint& point) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetKind(TChartAxis axis, const QString& key, bool force);
    void BuildAxisMenu(TChartAxis axis);
    void ApplyStoredKinds();

    TMethodTest& m_test;
    QChartView* m_chartView = nullptr;
    QChart* m_chart = nullptr;         // owned by the chart view
    QLineSeries* m_series = nullptr;   // owned by the chart
    std::unique_ptr<TQtChartView> m_view;
    std::unique_ptr<TChartObj> m_chartObj;
    TAxisType* m_xKind = nullptr; // borrowed from the test's axis list
    TAxisType* m_yKind = nullptr;
    std::unique_ptr<TChartAxisMenus> m_menus;
};

} // namespace TestMethod
