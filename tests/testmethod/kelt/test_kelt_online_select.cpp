// The online sample picker: its columns and rows from the fields the online
// module listed with their values, for any number of fields and lists of
// unequal length, its width, and its OK.
#include "plugins/testmethod/kelt/OnlineSelection.h"
#include "plugins/testmethod/kelt/TfrmOnLineSelect.h"

#include "tests/testmethod/TestSystem.h"
#include "tests/support/Screenshot.h"

#include "package/model/ParamAttrItem.h"

#include <QTableWidget>

#include <gtest/gtest.h>
#include "tests/support/Utf8Text.h"

using namespace TestMethod;

namespace {

// The ONLINE tree with the fields F0..F<n-1>; F1 is named, F2 fills the PARAM item "ZH".
std::unique_ptr<TParamAttrList> Online(int fields)
{
    // Builds the fields F0 to F(n-1) with no values. Only F1 has a display name, and only F2
    // carries the "type" attribute PARAM with the source "ZH".
    auto online = std::make_unique<TParamAttrList>();
    online->SetKey(QStringLiteral("ONLINE"));
    for (int i = 0; i < fields; ++i) {
        TParamAttrItem* child = online->Append(QStringLiteral("F%1").arg(i));
        if (i == 1)
            child->SetDisplay(U("样品编号"));
        if (i == 2) {
            child->SetValue(QStringLiteral("ZH"));
            child->AttrAppend(QStringLiteral("type"))->SetValue(QStringLiteral("PARAM"));
        }
    }
    return online;
}

// The field keys F0 to F(n-1) in order, matching what Online builds for the same n.
QStringList Keys(int n)
{
    QStringList keys;
    for (int i = 0; i < n; ++i)
        keys << QStringLiteral("F%1").arg(i);
    return keys;
}

// The number of fields and the picker width expected for it.
struct WidthCase
{
    int fields;
    int width;
};

} // namespace

TEST(OnlineSelection, TheFormIsAHundredTwentyAFieldWideWithinItsBounds)
{
    // The width is 120 per field, kept between 500 and 800: 4 fields give 480, raised to 500; 5
    // give 600; 8 give 960, lowered to 800.
    for (const WidthCase c : {WidthCase{1, 500}, WidthCase{4, 500}, WidthCase{5, 600}, WidthCase{8, 800},
                              WidthCase{12, 800}}) {
        SCOPED_TRACE(c.fields);
        EXPECT_EQ(MakeOnlineSelection(Keys(c.fields), {}, nullptr).Width, c.width);
    }
}

// Twelve fields, more than ten, with lists of three, one and four values; every other field is
// empty.
TEST(OnlineSelection, EveryFieldIsAColumnAndShortListsLeaveEmptyCells)
{
    const auto online = Online(12);
    std::vector<QStringList> values(12);
    values[0] = {"A1", "A2", "A3"};
    values[1] = {"B1"};               // shorter than the first
    values[11] = {"L1", "L2", "L3", "L4"}; // longer: its fourth value has no row
    const TOnlineSelection s = MakeOnlineSelection(Keys(12), values, online.get());
    ASSERT_EQ(s.Captions.size(), 12);
    EXPECT_EQ(s.Captions[0], "F0") << "no name: the key";
    EXPECT_EQ(s.Captions[1], U("样品编号"));
    // The first field has three values, so there are three rows: B1 fills only row 0 of column 1,
    // and L4 has no row to go in.
    ASSERT_EQ(s.Rows.size(), 3u) << "as many rows as the first field has values";
    EXPECT_EQ(s.Rows[0], (QStringList{"A1", "B1", "", "", "", "", "", "", "", "", "", "L1"}));
    EXPECT_EQ(s.Rows[2].value(1), "");
    EXPECT_EQ(s.Rows[2].value(11), "L3");
    EXPECT_TRUE(MakeOnlineSelection(Keys(3), {}, online.get()).Rows.empty()) << "no values, no rows";
    // Only a PARAM source fills a run parameter.
    const std::vector<TOnlineParamTarget> targets = OnlineParamTargets(Keys(12), online.get());
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].Column, 2);
    EXPECT_EQ(targets[0].ParamKey, "ZH");
}

TEST(OnlineSelection, ThePickerShowsEveryFieldAndClosesWithOKOnlyOnARow)
{
    const auto online = Online(12);
    // Two values in every column, with G-01 and G-02 in the PARAM column 2, so row 1's cell there
    // is G-02.
    std::vector<QStringList> values(12, QStringList{"x", "y"});
    values[2] = {"G-01", "G-02"};
    TfrmOnLineSelect form;
    form.FillOnlineSelect(MakeOnlineSelection(Keys(12), values, online.get()));
    auto* grid = form.findChild<QTableWidget*>("gtv1");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columnCount(), 12) << "more than ten fields";
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(form.width(), 800);
    EXPECT_EQ(form.windowTitle(), U("联网试样编号选择"));
    form.SetFocusedRow(1);
    EXPECT_EQ(form.FocusedCell(2), "G-02");
    form.show();
    SaveScreenshot(form, QStringLiteral("TfrmOnLineSelect"));
    // A row is focused, so OK accepts the form.
    form.btn3Click();
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // Four fields with no values give a grid with no rows; OK then does not close the form, and
    // its width is 500 because four fields need only 480.
    TfrmOnLineSelect empty;
    empty.FillOnlineSelect(MakeOnlineSelection(Keys(4), {}, online.get()));
    empty.show();
    empty.btn3Click();
    EXPECT_TRUE(empty.isVisible()) << "no row to pick: the form stays";
    EXPECT_EQ(empty.width(), 500);
}
