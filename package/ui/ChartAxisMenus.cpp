/*
 * Builds per-axis context menus on an owner widget and picks which one to pop up. Build must run
 * for an axis before FillUnits uses its unit submenu. PopupAt maps a press position to the Y or X
 * menu.
 */
#include "package/ui/ChartAxisMenus.h"

#include <QMenu>
#include <QPointF>
#include <QRectF>
#include <QWidget>

TChartAxisMenus::TChartAxisMenus(QWidget* owner)
    : m_owner(owner)
{
}

void TChartAxisMenus::Build(TChartAxis axis, const std::vector<TChartQuantity>& quantities,
                            const std::function<void(const QString& key)>& choose,
                            const std::function<void()>& settings)
{
    const QString name = axis == TChartAxis::X ? QStringLiteral("pmX") : QStringLiteral("pmY");
    // Parented to the owner, which deletes it; the owner is also the context of every connection,
    // so the commands stop with it.
    auto* menu = new QMenu(m_owner);
    menu->setObjectName(name);
    for (const TChartQuantity& quantity : quantities) {
        const QString key = quantity.Key;
        QObject::connect(menu->addAction(quantity.Caption), &QAction::triggered, m_owner, [choose, key] { choose(key); });
    }
    menu->addSeparator();
    QMenu* units = menu->addMenu(QStringLiteral("切换单位"));
    units->setObjectName(name + QStringLiteral("Units"));
    QObject::connect(menu->addAction(QStringLiteral("坐标设置")), &QAction::triggered, m_owner, [settings] { settings(); });
    (axis == TChartAxis::X ? m_xMenu : m_yMenu) = menu;
    (axis == TChartAxis::X ? m_xUnits : m_yUnits) = units;
}

QAction* TChartAxisMenus::FillUnits(TChartAxis axis, const std::vector<TChartUnit>& units, const QString& used,
                                    const std::function<void(QAction* entry)>& chosen)
{
    QMenu* menu = Units(axis);
    // Clearing drops the previous entries and, with them, their connections.
    menu->clear();
    QAction* selected = nullptr;
    QAction* unitary = nullptr;
    for (const TChartUnit& unit : units) {
        QAction* entry = menu->addAction(unit.Caption);
        entry->setData(unit.Id);
        QObject::connect(entry, &QAction::triggered, m_owner, [chosen, entry] { chosen(entry); });
        // Matched without letter case, and a later match replaces an earlier one. With units kN
        // (1000) and N (1), "n" selects N, and an unknown id falls back to N as the first with a
        // factor of exactly 1.
        if (unit.Id.compare(used, Qt::CaseInsensitive) == 0)
            selected = entry;
        if (!unitary && unit.K == 1.0F)
            unitary = entry;
    }
    return selected ? selected : unitary;
}

QMenu* TChartAxisMenus::PopupAt(const QRectF& plot, const QPointF& at, double height) const
{
    const double x = at.x();
    const double y = at.y();
    // Bounds are strict: with the plot's left edge at 50, the Y menu opens only for 0 < x < 45.
    if (0 < x && x < plot.left() - 5 && plot.top() < y && y < plot.bottom())
        return m_yMenu;
    if (plot.left() < x && x < plot.right() && plot.bottom() + 5 < y && y < height)
        return m_xMenu;
    return nullptr;
}
