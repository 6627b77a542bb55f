// The new-group dialog over a loaded elastic-modulus test: the proposed
// group number, its rows and shape parameters, the record code it checks
// against the stored groups, and the test's NewTest starting the group.
#include "tests/testmethod/LumoFixture.h"
#include "tests/support/Screenshot.h"
#include "tests/testmethod/StorageFixture.h"
#include "plugins/testmethod/ui/run/TfrmNewTest.h"

#include "package/model/ParamAttrItem.h"

#include <QComboBox>
#include <QTableWidget>

#include <cmath>
#include "tests/support/Utf8Text.h"

using namespace TestMethod;

namespace {

// One proposal case: the current group, the online list, whether groups outside that list are
// allowed, and the group ProposeGroup should offer.
struct ProposalCase
{
    const char* current;
    QStringList online;
    bool othersAllowed;
    const char* expected;
};

class GroupProposal : public ::testing::TestWithParam<ProposalCase>
{
};

TEST_P(GroupProposal, FollowsTheOnlineListOrCountsOn)
{
    const ProposalCase& c = GetParam();
    EXPECT_EQ(TNewGroupRows::ProposeGroup(QString::fromLatin1(c.current), c.online, c.othersAllowed),
              QString::fromLatin1(c.expected));
}

// Without a list, 0001 counts on to 0002 and keeps its width. With A2 last in the list and others
// allowed, A2 stays. A1 goes to the next listed group, A2. B7, outside the list, counts on to B8
// when others are allowed and gets no proposal otherwise.
INSTANTIATE_TEST_SUITE_P(Cases, GroupProposal,
                         ::testing::Values(ProposalCase{"0001", {}, false, "0002"},
                                           ProposalCase{"A2", {"A1", "A2"}, true, "A2"},
                                           ProposalCase{"A1", {"A1", "A2"}, false, "A2"},
                                           ProposalCase{"B7", {"A1", "A2"}, true, "B8"},
                                           ProposalCase{"B7", {"A1", "A2"}, false, ""}));

// The test made with the real dialog confirmed by a routine of the case.
class NewGroup : public tmfakes::StorageFixture
{
protected:
    void SetUp() override
    {
        tmfakes::LumoFixture::SetUp();
        // Marking P02 with pk puts it into the record code, where its 11.25 kN appears as 11250,
        // as in A7@S150@11250.
        file = system->WriteDefinition([](pugi::xml_node root) {
            // The upper load is a key parameter given in kN, stored in N.
            root.find_node([](pugi::xml_node n) { return std::string(n.attribute("key").value()) == "P02"; })
                .append_attribute("pk") = "1";
        });
        TTestForms forms;
        // NewTest gets its dialog from this factory. The case's edit routine fills it in, a failed
        // Confirm makes NewTest return false, and only a confirmed dialog is applied.
        forms.NewGroup = [this](TMethodTest& t) {
            TfrmNewTest dialog(t);
            if (edit)
                edit(dialog);
            SaveScreenshot(dialog, QStringLiteral("TfrmNewTest"));
            if (!dialog.Confirm())
                return false;
            dialog.Apply();
            return true;
        };
        // The fixture keeps the raw probe pointer while test takes ownership of it.
        probe = new tmfakes::ProbeTest(forms);
        test.reset(probe);
        test->LoadTestFile(file);
        test->UpdateArea();
    }
    // A case sets this before calling NewTest; left empty, the dialog is confirmed as proposed.
    std::function<void(TfrmNewTest&)> edit;
};

TEST_F(NewGroup, RowsAreTheUsedItemsByIndexWithTheShapeParametersUnderTheShape)
{
    TfrmNewTest dialog(*test);
    QStringList keys;
    // Rows come from the used items in index order, and the shape rows are named after the current
    // shape.
    for (const TNewGroupRow& row : dialog.Rows().Rows())
        keys << row.Key;
    EXPECT_EQ(keys.mid(0, 6), QStringList({"ZH", "SS", "SP0", "SP1", "SP2", "SD"}));
    EXPECT_FALSE(keys.contains("GG")) << "an unused item has no row";
    EXPECT_EQ(dialog.Rows().Rows()[2].Name, U("边长1(mm)"));
    EXPECT_EQ(dialog.CellText("SP1"), "150");
    EXPECT_EQ(dialog.CellText("ZH"), "0002") << "activation made the group 0001; the dialog proposes the next";

    const auto* grid = dialog.findChild<QTableWidget*>(QStringLiteral("gtv"));
    ASSERT_NE(grid, nullptr);
    // Rows 2 to 4 hold SP0 to SP2. A cube names two sides, so row 4 is hidden.
    EXPECT_FALSE(grid->isRowHidden(3));
    EXPECT_TRUE(grid->isRowHidden(4)) << "a cube names two values: the third has no row";

    // Switching to a cylinder renames SP0 to the diameter, keeps its 150, clears SP1, and hides
    // rows 3 and 4.
    dialog.SetCellText("SS", U("圆柱体"));
    EXPECT_EQ(dialog.Rows().Rows()[2].Name, U("直径(mm)"));
    EXPECT_EQ(dialog.CellText("SP0"), "150");
    EXPECT_EQ(dialog.CellText("SP1"), "");
    EXPECT_FALSE(grid->isRowHidden(2));
    EXPECT_TRUE(grid->isRowHidden(3)) << "a cylinder names only its diameter";
    EXPECT_TRUE(grid->isRowHidden(4));
    dialog.SetCellText("SS", U("立方体100"));
    EXPECT_FALSE(grid->isRowHidden(3)) << "the second side is back with a cube";
}

TEST_F(NewGroup, NewTestStartsTheNextGroupWithTheValuesTypedAndTheirArea)
{
    // The finished block leaves the group unfinished, so NewTest first asks whether to end it; the
    // true answer lets it go on.
    FinishBlock("13.3", "30500");
    edit = [](TfrmNewTest& d) {
        d.SetCellText("SS", U("圆柱体"));
        d.SetCellText("SP0", "100");
    };
    dialog().answers = {true}; // ends the unfinished group
    EXPECT_TRUE(test->NewTest());
    EXPECT_EQ(test->ParamItem("ZH")->GetValue(), "0002");
    EXPECT_EQ(test->BlockCount(), 0) << "a new group has no block";
    EXPECT_EQ(test->ParamItem("SS")->GetValue(), U("圆柱体"));
    EXPECT_EQ(test->ParamItem("SS")->GetChildByKey("Y150")->GetAttrValue("spv0"), "100");
    test->UpdateArea();
    // The area of a 100 mm cylinder: π × 100² / 4 ≈ 7853.98 mm².
    EXPECT_NEAR(test->Area(), 3.14159265 * 100 * 100 / 4, 0.01);
}

TEST_F(NewGroup, CancelKeepsTheGroupAndDecliningToEndItOpensNothing)
{
    // The edit would change ZH, but declining to end the group means the dialog never runs, so ZH
    // stays 0001 and the block is kept.
    edit = [](TfrmNewTest& d) { d.SetCellText("ZH", "X9"); };
    FinishBlock("13.3", "30500");
    dialog().answers = {false};
    EXPECT_FALSE(test->NewTest()) << "the operator kept the unfinished group";
    EXPECT_EQ(test->BlockCount(), 1);
    EXPECT_EQ(test->ParamItem("ZH")->GetValue(), "0001");
}

TEST_F(NewGroup, AStoredRecordCodeIsRefusedAndAKFactorScalesItsValue)
{
    SetParam("ZH", "A7");
    FinishBlock("13.3", "30500");
    // Saving the block stores group A7 under its record code, which the dialog then checks
    // against.
    ASSERT_EQ(test->Store().SaveBlockRecords(), QStringList());

    TfrmNewTest dialog(*test);
    dialog.SetCellText("ZH", "A7");
    dialog.SetCellText("P02", "11.25");
    // A7 with P02 at 11.25 kN gives A7@S150@11250, which is already stored, so Confirm fails and
    // the dialog is rejected.
    EXPECT_FALSE(dialog.Confirm());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(this->dialog().calls.last(), U("error: 组号 A7@S150@11250 已经存在!"));

    // 2.5 kN makes A7@S150@2500, which is not stored, so Confirm passes.
    dialog.SetCellText("P02", "2.5");
    EXPECT_TRUE(dialog.Confirm());
    EXPECT_EQ(dialog.Rows().RecordCode(), "A7@S150@2500");

    // abc cannot be scaled by the k factor, so Confirm reports an error. The test's own P02 keeps
    // its value, since only Apply writes to it.
    dialog.SetCellText("P02", "abc");
    EXPECT_FALSE(dialog.Confirm()) << "a key value the factor cannot scale";
    EXPECT_TRUE(this->dialog().calls.last().startsWith("error: ")) << this->dialog().calls.last().toStdString();
    EXPECT_EQ(test->ParamItem("P02")->GetValue(), "11.25") << "nothing is applied before OK";
}

// The dialog checks the code the run will store the group under: an empty
// first key value gives no leading "@" there either.
TEST_F(NewGroup, TheCodeCheckedIsTheCodeTheGroupIsStoredUnder)
{
    // With ZH empty, the code is just S100@11250, and Apply stores the group under exactly that
    // key.
    TfrmNewTest dialog(*test);
    dialog.SetCellText("ZH", "");
    dialog.SetCellText("SS", U("立方体100"));
    EXPECT_TRUE(dialog.Confirm());
    EXPECT_EQ(dialog.Rows().RecordCode(), "S100@11250");
    dialog.Apply();
    EXPECT_EQ(test->Store().GroupPrimaryKey(), "S100@11250") << "the code the dialog checked";

    // A group stored under a code without a group number is found by it.
    FinishBlock("13.3", "30500");
    ASSERT_EQ(test->Store().SaveBlockRecords(), QStringList());
    // Once that group is saved, the same empty-ZH code is found among the stored groups and
    // refused.
    TfrmNewTest again(*test);
    again.SetCellText("ZH", "");
    again.SetCellText("SS", U("立方体100"));
    EXPECT_FALSE(again.Confirm());
    ASSERT_FALSE(this->dialog().calls.isEmpty());
    EXPECT_EQ(this->dialog().calls.last(), U("error: 组号 S100@11250 已经存在!"));
}

} // namespace
