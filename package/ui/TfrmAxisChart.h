#pragma once

#include "package/intf/BaseIntf.h"
#include "package/ui/BaseForm.h"
#include "package/ui/ChartObj.h"

#include <memory>

QT_FORWARD_DECLARE_CLASS(QChart)
QT_FORWARD_DECLARE_CLASS(QChartView)
QT_FORWARD_DECLARE_CLASS(QMenu)
class TAxisKind;
class TAxisKindList;
class TChartAxisMenus;
class TQtChartView;
class TUnitListItem;

// A chart window over an owner's recorded samples: one quantity of the
// owner's axis kinds on each axis, each in a unit of its unit type, chosen
// from popup menus beside the axes (the quantities, "切换单位" and
// "坐标设置"). The owner feeds every new sample through Plot and replays its
// record in PlotRecord; the drawing takes a bounded selection of the points,
// flushed at each redraw. Closing frees the window.
//
// A derived window makes its kinds available, then calls BuildMenus and
// sets its first kinds.
class QUENDA_EXPORT TfrmAxisChart : public TfrmBaseForm, public virtual IUI
{
    Q_OBJECT
public:
    ~TfrmAxisChart() override;

    // ---- IUI
    IKeyDisplayValue* GetKDV() override { return nullptr; }
    QWidget* GetControl() override { return this; }
    // Redraws; true.
    bool LoadData() override;
    bool SaveData() override { return true; }
    bool CheckData() override { return true; }
    bool IsDisplay() override { return true; }
    void CloseUI() override { close(); }

    // The kind of an axis by key; nothing when it is already that kind
    // unless forced; a key the kinds lack leaves the axis without kind.
    // The axis takes the kind's unit in use (else the first of factor 1).
    void SetYKind(const QString& key, bool force);
    void SetXKind(const QString& key, bool force);
    TAxisKind* YKind() const { return m_yKind; }
    TAxisKind* XKind() const { return m_xKind; }
    // A unit of the axis's kind by UnitList id: caption "display(unit)",
    // factor k; a unit not of the kind's type, or of factor 0, is refused.
    void ChooseUnit(TChartAxis axis, const QString& id);
    // With both kinds set: the axes from the kinds' values (a value that is
    // not a number raises), then every recorded sample again, flushed.
    void Redraw();
    // Takes every point off the chart.
    void ClearChart();
    // "坐标设置": the owner's settings dialog.
    virtual void EditAxisSettings() = 0;

    QMenu* AxisMenu(TChartAxis axis) const;
    QMenu* UnitMenu(TChartAxis axis) const;
    TChartObj& ChartObj() const { return *m_chartObj; }
    TQtChartView& View() const { return *m_view; }
    QChart* Chart() const { return m_chart; }
    // The popup for a right press at a point of the chart's viewport (nullptr: none).
    QMenu* PopupAt(const QPoint& point) const;

protected:
    // viewName: the object name of the chart view.
    TfrmAxisChart(const QString& viewName, QWidget* parent);

    // The kinds the axes choose from (borrowed; nullptr: none yet).
    virtual TAxisKindList* Kinds() const = 0;
    // Plots every recorded sample through Plot.
    virtual void PlotRecord() = 0;
    // The caption of a unit of the kind in its menu and on the axis: its sign here.
    virtual QString UnitCaption(const TAxisKind& kind, const TUnitListItem& unit) const;
    // The popups of both axes over the kinds.
    void BuildMenus();
    // One point in base units.
    void Plot(double x, double y);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetKind(TChartAxis axis, const QString& key, bool force);
    void BuildMenu(TChartAxis axis);

    QChartView* m_chartView = nullptr;
    QChart* m_chart = nullptr; // owned by the chart view
    std::unique_ptr<TQtChartView> m_view;
    std::unique_ptr<TChartObj> m_chartObj;
    std::unique_ptr<TChartAxisMenus> m_menus;
    TAxisKind* m_xKind = nullptr; // borrowed from the kinds
    TAxisKind* m_yKind = nullptr;
};
