// The value a frame shows: unit factors from the system tables of the
// installation, number formats, zero and negative values, the unit chosen
// when the stored one does not fit, and speed channels with their time unit.
#include "tests/shell/display/DisplayFixture.h"

#include "shell/display/DispValue.h"

#include "package/db/DataSet.h"
#include "package/intf/SysDataIntf.h"

#include <cmath>

using namespace displaytest;

class DispValueTable : public DisplayTest
{
};

TEST_F(DispValueTable, FormatsAndUnitsFromTheSystemTables)
{
    Started();
    TDataSet& units = *sys().SysData()->UnitList();
    TDataSet& types = *sys().SysData()->UnitType();
    const struct
    {
        const char* unitType;
        int kind;
        double value;
        double max;
        const char* usedUnit;
        const char* timeUnit;
        const char* format;
        const char* maxFormat;
        const char* valueText;
        const char* maxText;
        const char* unitText;
    } cases[] = {
        // force in N shown in the stored unit
        {"FORCE", 1, 123456.7, 200000, "KN", "", "%.2f", "%.1f", "123.46", "200.0", "kN"},
        {"FORCE", 1, 123456.7, 200000, "N", "", "%.0f", "%.0f", "123457", "200000", "N"},
        {"FORCE", 1, 2.5e6, 2.5e6, "MN", "", "%.3f", "%.1f", "2.500", "2.5", "MN"},
        // zero and negative values
        {"FORCE", 1, 0, 0, "KN", "", "%.2f", "%.1f", "0.00", "0.0", "kN"},
        {"FORCE", 1, -1500, 0, "KN", "", "%.1f", "%.1f", "-1.5", "0.0", "kN"},
        // a unit a thousandth of the base unit: 5 MPa shows as 5000 kPa
        {"STRESS", 1, 5, 5, "KPA", "", "%.0f", "%.2f", "5000", "5000.00", "kPa"},
        {"STRESS", 1, 12.345, 13, "MPA", "", "%.4f", "%.1f", "12.3450", "13.0", "MPa"},
        // a stored unit of another type falls back to the type's base unit
        {"FORCE", 1, 1234, 1234, "MPA", "", "%.1f", "%.1f", "1234.0", "1234.0", "N"},
        {"TIME", 0, 90, 90, "", "", "%.1f", "%.1f", "90.0", "90.0", "s"},
        {"TIME", 0, 90, 120, "MIN", "", "%.2f", "%.0f", "1.50", "2", "min"},
        // speed channels: N/s shown per the time unit (S when none is stored)
        {"FORCE", 2, 2500, 5000, "KN", "", "%.2f", "%.1f", "2.50", "5.0", "kN/s"},
        {"FORCE", 2, 2500, 5000, "KN", "MIN", "%.1f", "%.0f", "150.0", "300", "kN/min"},
        {"STRESS", 2, 0.5, 0.6, "MPA", "S", "%.2f", "%.2f", "0.50", "0.60", "MPa/s"},
        // a unit type the tables do not have: unconverted, no unit text
        {"TORQUE", 1, 12, 13, "NM", "", "%.2f", "%.1f", "12.00", "13.0", ""},
        // a pattern that is no number format shows as text
        {"FORCE", 1, 1000, 1000, "KN", "", "abc", "%.1f", "abc", "1.0", "kN"},
        // other number patterns
        {"FORCE", 1, 1234.5, 1000, "KN", "", "%8.2f", "%.f", "    1.23", "1", "kN"},
        {"FORCE", 1, 1234.5, 1000, "KN", "", "%.2F", "%.10f", "1.23", "1.0000000000", "kN"},
        {"FORCE", 1, 1234.5, 1000, "KN", "", "%.2f kN", "%.1", "1.23 kN", "%.1", "kN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unitType) + " " + c.usedUnit + " " + c.format + " " + std::to_string(c.value));
        FakeChannel channel("X", "通道", QString::fromLatin1(c.unitType), c.kind);
        channel.value = c.value;
        channel.max = c.max;
        TEXUIItem item;
        item.UsedUnit.id = QString::fromLatin1(c.usedUnit);
        item.TimeUnit.id = QString::fromLatin1(c.timeUnit);
        item.SetFormat(QString::fromLatin1(c.format));
        item.SetMaxFormat(QString::fromLatin1(c.maxFormat));
        TDispValue shown(item, units, types);
        EXPECT_EQ(shown.Bind(&channel), QString::fromLatin1(c.unitText) != "");
        EXPECT_EQ(shown.ValueText(), QString::fromLatin1(c.valueText));
        EXPECT_EQ(shown.MaxText(), QString::fromLatin1(c.maxText));
        EXPECT_EQ(shown.UnitText(), QString::fromUtf8(c.unitText));
        EXPECT_FALSE(units.Filtered());
    }
}

// The displays ask for their texts on every tick: a value shown again keeps
// its text, while a new value, pattern or unit makes a new one.
TEST_F(DispValueTable, EachNewValuePatternOrUnitGivesItsOwnText)
{
    Started();
    FakeChannel channel("X", "通道", QStringLiteral("FORCE"), 1);
    TEXUIItem item;
    item.UsedUnit.id = QStringLiteral("KN");
    item.SetFormat(QStringLiteral("%.2f"));
    item.SetMaxFormat(QStringLiteral("%.1f"));
    TDispValue shown(item, *sys().SysData()->UnitList(), *sys().SysData()->UnitType());
    ASSERT_TRUE(shown.Bind(&channel));
    const struct
    {
        double value;
        double max;
        const char* format;
        const char* unit;
        const char* valueText;
        const char* maxText;
    } steps[] = {
        {1500, 2000, "%.2f", "KN", "1.50", "2.0"},  {1500, 2000, "%.2f", "KN", "1.50", "2.0"},
        {1510, 2000, "%.2f", "KN", "1.51", "2.0"},  {1510, 2000, "%.3f", "KN", "1.510", "2.0"},
        {1510, 2000, "%.3f", "N", "1510.000", "2000.0"}, {-0.0, 0, "%.1f", "N", "0.0", "0.0"},
        {std::nan(""), 0, "%.1f", "N", "NAN", "0.0"}, {std::nan(""), 0, "%.1f", "N", "NAN", "0.0"},
        {7, 7, "%.1f", "N", "7.0", "7.0"},
    };
    for (const auto& step : steps) {
        channel.value = step.value;
        channel.max = step.max;
        item.SetFormat(QString::fromLatin1(step.format));
        ASSERT_TRUE(shown.ChooseUnit(QString::fromLatin1(step.unit)));
        EXPECT_EQ(shown.ValueText(), QString::fromLatin1(step.valueText)) << step.value << " " << step.format;
        EXPECT_EQ(shown.MaxText(), QString::fromLatin1(step.maxText)) << step.max;
    }
}

TEST_F(DispValueTable, UnitMenuListsTheChannelsUnitsThenTheTimeUnitsAndRefusesAnUnknownId)
{
    Started();
    TDataSet& units = *sys().SysData()->UnitList();
    FakeChannel channel("X", "速度", "FORCE", 2);
    channel.value = 1000;
    TEXUIItem item;
    TDispValue shown(item, units, *sys().SysData()->UnitType());
    shown.Bind(&channel);
    QStringList menu;
    for (const auto& choice : shown.UnitChoices())
        menu << (choice.Time ? "t:" : "") + choice.Sign;
    EXPECT_EQ(menu, QStringList({"N", "kN", "MN", "t:s", "t:ms", "t:min"}));
    EXPECT_TRUE(shown.ChooseUnit("KN"));
    EXPECT_TRUE(shown.ChooseTimeUnit("MIN"));
    EXPECT_EQ(shown.UnitText(), "kN/min");
    EXPECT_EQ(shown.ValueText(), "60.00");
    EXPECT_FALSE(shown.ChooseUnit("GONE"));
    EXPECT_EQ(shown.UnitText(), "kN/min");
}

// A time table without "S" leaves the speed in seconds, factor 1.
TEST(DispValue, SpeedWithoutTheSecondInTheTablesUsesSecondsWithFactorOne)
{
    TDataSet units;
    units.SetFields({"id", "utid", "sign", "k"});
    units.AppendRow({"KN", "FORCE", "kN", 1000.0});
    units.AppendRow({"MS", "TIME", "ms", 0.001});
    TDataSet types;
    types.SetFields({"id", "baseunitid"});
    types.AppendRow({"FORCE", "KN"});
    FakeChannel channel("X", "速度", "FORCE", 2);
    channel.value = 3000;
    TEXUIItem item;
    TDispValue shown(item, units, types);
    EXPECT_TRUE(shown.Bind(&channel));
    EXPECT_EQ(item.TimeUnit.id, "S");
    EXPECT_EQ(shown.UnitText(), "kN/s");
    EXPECT_EQ(shown.ValueText(), "3.00");
}
