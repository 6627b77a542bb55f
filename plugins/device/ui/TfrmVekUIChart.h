#pragma once

#include "calibration/VekChartListener.h"
#include "intf/BaseIntf.h"
#include "ui/BaseForm.h"
#include "ui/ChartObj.h"

#include <memory>

class QMenu;
class TAxisType;
class TChartAxisMenus;
class TChartObj;
class TQtChartView;
class TVekTest;

namespace Ui {
class TfrmVekUIChart;
}

// A chart of a calibration run: the run's stored samples, one quantity per
// axis (force over time at first). A right click beside an axis opens its
// popup: the quantities, the unit submenu "切换单位" (loading speeds in
// unit/s) and "坐标设置", the initial maxima kept in the device definition.
class TfrmVekUIChart : public TfrmBaseForm, public virtual IUI, public IVekChartListener
{
    Q_OBJECT
public:
    // run: the owner; the chart enrols with it and leaves it as it goes.
    explicit TfrmVekUIChart(TVekTest& run, QWidget* parent = nullptr);
    ~TfrmVekUIChart() override;

    // ---- IUI
    IKeyDisplayValue* GetKDV() override { return nullptr; }
    QWidget* GetControl() override { return this; }
    bool LoadData() override;
    bool SaveData() override { return true; }
    bool CheckData() override { return true; }
    bool IsDisplay() override { return true; }
    void CloseUI() override { close(); }

    // ---- IVekChartListener
    void AddSample(const TTestData& sample) override;
    void ClearChart() override;

    // The kind of an axis by key (none when the list has no such key).
    void SetYKind(const QString& key, bool force);
    void SetXKind(const QString& key, bool force);
    TAxisType* YKind() const { return m_yKind; }
    TAxisType* XKind() const { return m_xKind; }
    QMenu* YMenu() const;
    QMenu* XMenu() const;
    TChartObj& ChartObj() const { return *m_chartObj; }
    // Plots the stored samples anew from the kinds' initial maxima.
    void Redraw();
    // "坐标设置": the settings dialog; on OK the four values saved and applied.
    void AxisSettings();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu(TChartAxis axis);
    void SetKind(TChartAxis axis, const QString& key, bool force);
    void UnitChosen(TChartAxis axis, QAction* entry);

    std::unique_ptr<Ui::TfrmVekUIChart> ui;
    TVekTest* m_run;
    std::unique_ptr<TQtChartView> m_view;
    std::unique_ptr<TChartObj> m_chartObj;
    std::unique_ptr<TChartAxisMenus> m_menus;
    TAxisType* m_yKind = nullptr;
    TAxisType* m_xKind = nullptr;

    friend class TVekTest;
};
