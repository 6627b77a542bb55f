#pragma once

#include "package/ui/ChartObj.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

QT_FORWARD_DECLARE_CLASS(QAction)
QT_FORWARD_DECLARE_CLASS(QMenu)
QT_FORWARD_DECLARE_CLASS(QPointF)
QT_FORWARD_DECLARE_CLASS(QRectF)
QT_FORWARD_DECLARE_CLASS(QWidget)

// One quantity an axis popup offers: its key in the owner's axis list and
// its caption.
struct TChartQuantity
{
    QString Key;
    QString Caption;
};

// One unit a unit submenu offers: its UnitList id, the entry's caption and
// the factor to the base unit of its unit type.
struct TChartUnit
{
    QString Id;
    QString Caption;
    float K = 0;
};

// The popup menus on the axes of a chart form: per axis (objects "pmY",
// "pmX") an entry per quantity, a separator, the unit submenu "切换单位"
// ("pmYUnits", "pmXUnits") and "坐标设置". The owner widget owns the menus
// and is the context of their commands; the commands are the owner's and
// must not let an exception through the event loop.
class QUENDA_EXPORT TChartAxisMenus
{
public:
    explicit TChartAxisMenus(QWidget* owner);

    // Makes the popup of an axis: choose(key) runs for a quantity, settings
    // for "坐标设置". Call once per axis.
    void Build(TChartAxis axis, const std::vector<TChartQuantity>& quantities,
               const std::function<void(const QString& key)>& choose, const std::function<void()>& settings);
    // Fills the unit submenu of an axis anew; each entry keeps its unit id as
    // its data, and chosen(entry) runs when it is triggered. Answers the entry
    // to select: the one of the used unit, else the first with factor 1
    // (nullptr: none).
    QAction* FillUnits(TChartAxis axis, const std::vector<TChartUnit>& units, const QString& used,
                       const std::function<void(QAction* entry)>& chosen);

    QMenu* Menu(TChartAxis axis) const { return axis == TChartAxis::X ? m_xMenu : m_yMenu; }
    QMenu* Units(TChartAxis axis) const { return axis == TChartAxis::X ? m_xUnits : m_yUnits; }
    // The popup for a right press at a point of a chart view whose plot area
    // and height are given (pixels of the view): the Y popup left of the
    // plot, the X popup below it, 5 pixels apart; nullptr elsewhere.
    QMenu* PopupAt(const QRectF& plot, const QPointF& at, double height) const;

private:
    QWidget* m_owner;
    QMenu* m_xMenu = nullptr; // owned by m_owner
    QMenu* m_yMenu = nullptr;
    QMenu* m_xUnits = nullptr; // owned by its axis menu
    QMenu* m_yUnits = nullptr;
};
