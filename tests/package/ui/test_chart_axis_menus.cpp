// The axis popups of chart forms: their entries and commands, the unit a
// refilled unit submenu selects, and where a right press opens which popup.
#include "package/ui/ChartAxisMenus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QRectF>
#include <QWidget>

namespace {

// Collects the text of each entry in menu order; a separator has no text, so it appears as the
// empty string in the expected lists.
QStringList Entries(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    return texts;
}

// Builds both axis popups on one owner widget: chosenKeys records each key passed to the quantity
// callback, and settings counts calls to the settings callback.
class ChartAxisMenus : public ::testing::Test
{
protected:
    QWidget owner;
    // Declared after owner, so owner exists when the menus are built on it and is destroyed after
    // them.
    TChartAxisMenus menus{&owner};
    QStringList chosenKeys;
    int settings = 0;

    void SetUp() override
    {
        // Both axes get the same two (key, text) pairs and share the callbacks: the menus show the
        // second element, and a triggered entry passes back the first.
        for (TChartAxis axis : {TChartAxis::Y, TChartAxis::X})
            menus.Build(
                axis, {{"TIME", "时间"}, {"LOAD", "力值"}},
                [this](const QString& key) { chosenKeys << key; }, [this] { ++settings; });
    }
};

} // namespace

TEST_F(ChartAxisMenus, EachAxisHasItsQuantitiesUnitsAndSettings)
{
    for (TChartAxis axis : {TChartAxis::Y, TChartAxis::X}) {
        QMenu* menu = menus.Menu(axis);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->parent(), &owner);
        // Two quantities, a separator, the unit submenu's entry, then the settings entry, in that
        // order, so index 3 holds the submenu and index 4 opens settings.
        EXPECT_EQ(Entries(menu), (QStringList{"时间", "力值", "", "切换单位", "坐标设置"}));
        EXPECT_EQ(menu->actions().at(3)->menu(), menus.Units(axis));
        // The unit submenu is a child named after its popup plus "Units", for example "pmYUnits".
        EXPECT_EQ(menu->findChild<QMenu*>(menu->objectName() + "Units"), menus.Units(axis));
    }
    EXPECT_EQ(menus.Menu(TChartAxis::Y)->objectName(), "pmY");
    EXPECT_EQ(menus.Menu(TChartAxis::X)->objectName(), "pmX");

    // X's second quantity yields "LOAD", and Y's settings entry adds no key, so one key and one
    // settings call result.
    menus.Menu(TChartAxis::X)->actions().at(1)->trigger();
    menus.Menu(TChartAxis::Y)->actions().at(4)->trigger();
    EXPECT_EQ(chosenKeys, QStringList{"LOAD"});
    EXPECT_EQ(settings, 1);
}

TEST_F(ChartAxisMenus, TheUsedUnitIsSelectedElseTheFirstBaseUnit)
{
    const std::vector<TChartUnit> units = {{"U1", "kN", 1000}, {"U2", "N", 1}, {"U3", "daN", 1}};
    QStringList triggered;
    // Each unit entry carries its unit key as data, and the callback records that key.
    const auto chosen = [&triggered](QAction* entry) { triggered << entry->data().toString(); };

    // "u1" matches "U1" because the match ignores case.
    QAction* selected = menus.FillUnits(TChartAxis::Y, units, "u1", chosen);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->data().toString(), "U1") << "the used unit, whatever its case";
    EXPECT_EQ(Entries(menus.Units(TChartAxis::Y)), (QStringList{"kN", "N", "daN"}));

    // "gone" matches no unit, so the first unit with factor 1 is selected: U2, not the later daN.
    selected = menus.FillUnits(TChartAxis::Y, units, "gone", chosen);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->data().toString(), "U2") << "an unknown unit: the first with factor 1";
    EXPECT_EQ(menus.Units(TChartAxis::Y)->actions().size(), 3) << "filled anew, not appended";

    // With only a factor-1000 unit and no match, nothing is selected.
    EXPECT_EQ(menus.FillUnits(TChartAxis::X, {{"U1", "kN", 1000}}, "gone", chosen), nullptr);
    EXPECT_TRUE(triggered.isEmpty()) << "filling selects, it does not choose";
    menus.Units(TChartAxis::Y)->actions().at(2)->trigger();
    EXPECT_EQ(triggered, QStringList{"U3"});
}

TEST_F(ChartAxisMenus, APressLeftOfThePlotOpensYAndBelowItOpensX)
{
    const QRectF plot(50, 20, 400, 300); // left 50, top 20, right 450, bottom 320
    // A press at this y or below it opens nothing.
    const double height = 360;
    const struct
    {
        QPointF at;
        QMenu* menu;
    } cases[] = {
        {{20, 100}, menus.Menu(TChartAxis::Y)},
        {{46, 100}, nullptr},  // within 5 pixels of the plot
        {{20, 10}, nullptr},   // above the plot
        {{200, 340}, menus.Menu(TChartAxis::X)},
        {{200, 323}, nullptr}, // within 5 pixels of the plot
        {{200, 360}, nullptr}, // at the bottom edge
        {{500, 340}, nullptr}, // right of the plot
        {{200, 100}, nullptr}, // on the plot
    };
    // Y opens more than 5 pixels left of the plot and within its height, and X more than 5 pixels
    // below it and within its width.
    for (const auto& row : cases)
        EXPECT_EQ(menus.PopupAt(plot, row.at, height), row.menu) << row.at.x() << "," << row.at.y();
}
