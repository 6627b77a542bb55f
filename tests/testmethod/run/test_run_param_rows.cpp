// The rows of the run panel's parameter grid as a definition's PARAM group
// gives them: the used items by index, the derived force-rate row of a rate
// in MPa (any letter case, in the name or the value) and the shape rows.
#include "plugins/testmethod/common/run/RunParamRows.h"

#include "plugins/testmethod/ui/definition/ParamChecks.h"
#include "package/model/ParamAttrItem.h"

#include <gtest/gtest.h>

#include <memory>

using namespace TestMethod;

namespace {

struct Item
{
    const char* key;
    const char* name;
    const char* value;
    const char* used;
    const char* index;
};

std::unique_ptr<TParamAttrList> Group(std::initializer_list<Item> items)
{
    auto group = std::make_unique<TParamAttrList>();
    for (const Item& i : items) {
        TParamAttrItem* child = group->Append(QString::fromLatin1(i.key));
        child->SetDisplay(QString::fromUtf8(i.name));
        child->SetValue(QString::fromUtf8(i.value));
        SetAttribute(*child, QStringLiteral("used"), QString::fromLatin1(i.used));
        SetAttribute(*child, QStringLiteral("index"), QString::fromLatin1(i.index));
    }
    return group;
}

QStringList Keys(const std::vector<TRunParamRow>& rows)
{
    QStringList keys;
    for (const TRunParamRow& row : rows)
        keys << row.Key;
    return keys;
}

} // namespace

TEST(RunParamRows, ARateInMPaInAnyCaseGetsItsForceRateRow)
{
    struct Case
    {
        const char* name;
        const char* value;
        const char* sdkn; // the derived row's name, or nullptr for none
    };
    const Case cases[] = {
        {"加载速度(MPa/s)", "0.5", "加载速度(kN/s)"},
        {"加载速度(mpa/s)", "0.5", "加载速度(kN/s)"},
        {"加载速度", "0.5 Mpa/s", "加载速度"},
        {"加载速度(N/s)", "500", nullptr},
        {"加载速度(kN/s)", "5", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = Group({{"SD", c.name, c.value, "1", "1"}});
        const std::vector<TRunParamRow> rows = RunParamRows(group.get());
        if (!c.sdkn) {
            EXPECT_EQ(Keys(rows), QStringList{"SD"});
            continue;
        }
        ASSERT_EQ(Keys(rows), (QStringList{"SD", "SDKN"}));
        EXPECT_EQ(rows[1].Name, QString::fromUtf8(c.sdkn));
    }
}

TEST(RunParamRows, UsedItemsByIndexWithTheShapeRowsAfterTheShape)
{
    auto group = Group({{"KS", "试件块数", "3", "True", "5"},
                        {"XS", "换算系数", "1", "0", "2"},
                        {"SS", "试件形状", "a", "1", "3"},
                        {"ZH", "组号", "1", "1", "1"},
                        {"LX", "间隔", "0", "1", "5"}});
    const std::vector<TRunParamRow> rows = RunParamRows(group.get());
    EXPECT_EQ(Keys(rows), (QStringList{"ZH", "SS", "SP0", "SP1", "SP2", "KS", "LX"}))
        << "unused left out; equal indexes keep the document's order";
    EXPECT_EQ(rows[2].Name, "--");
    EXPECT_EQ(rows[4].Index, 3);
}
