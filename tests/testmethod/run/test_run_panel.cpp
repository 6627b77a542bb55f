// The run panel over a loaded elastic-modulus test: one panel at a time, its
// parameter rows and editors, the result grid, the edit rules while a group
// has blocks, and its commands' states during a run.
#include "tests/testmethod/LumoFixture.h"
#include "tests/support/Screenshot.h"
#include "plugins/testmethod/ui/run/TfrmUITestParam.h"

#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>
#include "tests/support/Utf8Text.h"

using namespace TestMethod;

namespace {

// What the UI manager answers for a panel key: a new panel, or nullptr.
IUI* PanelFor(const QString& key)
{
    // The manager's IndexOf gives a negative index when it refuses the key, which is how a second
    // request for the run panel comes back as nullptr while one panel already exists.
    IUIManager* manager = sys().UIManager();
    const int index = manager->IndexOf(key);
    return index < 0 ? nullptr : manager->GetItem(index);
}

// Each test gets a definition loaded into a TLumoTest, with the run panel asked from the UI
// manager under the test's key plus ".KDVUITESTPARAM"; tests that close the panel themselves set
// panel to nullptr so TearDown does not close it again.
class RunPanel : public tmfakes::LumoFixture
{
protected:
    void SetUp() override
    {
        LumoFixture::SetUp();
        file = system->WriteDefinition();
        TTestForms forms;
        // The test's run-panel factory builds a TfrmUITestParam over the test; the dynamic_cast
        // below checks that the manager handed out this type.
        forms.RunPanel = [](TMethodTest& t) -> IUI* { return new TfrmUITestParam(t); };
        test = std::make_unique<TLumoTest>(forms);
        test->LoadTestFile(file);
        ui = PanelFor(test->GetKey() + QStringLiteral(".KDVUITESTPARAM"));
        panel = dynamic_cast<TfrmUITestParam*>(ui);
        // A failed assertion here ends SetUp with panel still null, so TearDown skips CloseUI.
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override
    {
        if (panel)
            panel->CloseUI();
        // Delivering pending deferred deletions destroys any widget scheduled for deletion before
        // the fixture's own teardown runs.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LumoFixture::TearDown();
    }
    // Column 0 of gtvp holds each row's key; it is one of the hidden columns, so keys are read
    // from the items rather than from the view.
    QStringList Keys()
    {
        QStringList keys;
        for (int r = 0; r < Grid("gtvp")->rowCount(); ++r)
            keys << Grid("gtvp")->item(r, 0)->text();
        return keys;
    }
    QString Name(const QString& key)
    {
        // indexOf gives -1 for a key with no row, which yields an empty name instead of reading
        // row -1.
        const int r = int(Keys().indexOf(key));
        return r < 0 ? QString() : Grid("gtvp")->item(r, 1)->text();
    }

    // findChild matches by objectName and yields nullptr when no child has that name, so a renamed
    // grid or action fails as a null dereference in the test.
    QTableWidget* Grid(const char* name) { return panel->findChild<QTableWidget*>(QString::fromLatin1(name)); }
    QAction* Action(const char* name) { return panel->findChild<QAction*>(QString::fromLatin1(name)); }

    IUI* ui = nullptr;
    TfrmUITestParam* panel = nullptr;
};

} // namespace

TEST_F(RunPanel, TheTestHandsOutOnePanelAtATime)
{
    EXPECT_EQ(test->RunPanel(), panel) << "the panel enrols with the test";
    EXPECT_EQ(PanelFor(test->GetKey() + QStringLiteral(".KDVUITESTPARAM")), nullptr);
    // The refused second request is reported through one info dialog call.
    EXPECT_EQ(dialog().calls, QStringList{U("info: 只能创建1个FrmUITestParam")});
    panel->CloseUI();
    panel = nullptr;
    EXPECT_EQ(test->RunPanel(), nullptr) << "a closed panel leaves the test at once";
    // The old panel must be destroyed before the manager will hand out another one.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui = PanelFor(test->GetKey() + QStringLiteral(".KDVUITESTPARAM"));
    panel = dynamic_cast<TfrmUITestParam*>(ui);
    EXPECT_NE(panel, nullptr) << "a new panel once the last is gone";
    EXPECT_TRUE(ui->IsDisplay());
    EXPECT_FALSE(ui->SaveData());
}

TEST_F(RunPanel, ShowsTheUsedParametersInOrderWithTheDerivedRows)
{
    // Rows follow the used items' order, with SDKN right after SD and the three SP rows right
    // after SS.
    EXPECT_EQ(Keys(), (QStringList{"ZH", "SS", "SP0", "SP1", "SP2", "SD", "SDKN", "KS", "XS", "LX", "P00", "P02",
                                   "P03", "P04", "P05", "P06", "P08", "P09"}));
    EXPECT_EQ(Name("SDKN"), U("加载速度(kN/s)")) << "a rate in MPa/s gets its force rate";
    // 0.5 MPa/s is 0.5 N/mm² per second; times 22500 mm² that is 11250 N/s, shown as 11.25 kN/s.
    EXPECT_EQ(panel->RowValue("SDKN"), "11.25") << "0.5 MPa/s over 22500 mm²";
    // The first shape row takes its name from the spn0 attribute of the child of SS that matches
    // the chosen shape.
    EXPECT_EQ(Name("SP0"), test->ParamItem("SS")->GetChildByValue(test->ParamItem("SS")->GetValue())->GetAttrValue("spn0"));
    EXPECT_EQ(panel->RowValue("ZH"), test->ParamItem("ZH")->GetValue());
    for (int column : {0, 3, 4})
        EXPECT_TRUE(Grid("gtvp")->isColumnHidden(column));
    EXPECT_EQ(panel->EditorFor("ZH"), "pZH");
    EXPECT_EQ(panel->EditorFor("SS"), "pCBB");
    EXPECT_TRUE(panel->ChoicesFixed("SS"));
    EXPECT_EQ(panel->EditorFor("SD"), "pEDIT");
    // An empty editor name is how the panel marks a row as read-only.
    EXPECT_EQ(panel->EditorFor("SDKN"), QString()) << "read-only";

    // The result grid has one row per block (KS) plus one row for the group: 3 + 1 = 4.
    ASSERT_EQ(panel->ResultRows(), 4) << "KS 3 blocks and the group row";
    EXPECT_EQ(panel->ResultText(0, 0), U("第1块"));
    EXPECT_EQ(panel->ResultText(3, 0), U("试验结果"));
    EXPECT_EQ(Grid("gtv1")->horizontalHeaderItem(1)->text(), U("破坏强度(MPa)"));

    panel->resize(320, 720);
    panel->show();
    SaveScreenshot(*panel, QStringLiteral("TfrmUITestParam"));
    // A second image is written only when this environment variable names a path.
    if (!qEnvironmentVariableIsEmpty("H15_RUN_PANEL_PNG"))
        panel->grab().save(qEnvironmentVariable("H15_RUN_PANEL_PNG"));
    const QTableWidget* grid = Grid("gtvp");
    EXPECT_GE(grid->columnWidth(1), grid->fontMetrics().horizontalAdvance(Name("SDKN"))) << "names are not clipped";
}

TEST_F(RunPanel, ShapeValuesWithoutANameHaveNoRow)
{
    QTableWidget* grid = Grid("gtvp");
    // Rows stay in the grid when a shape has no name for them; they are hidden, so their positions
    // in Keys() do not shift.
    const auto hidden = [&](const char* key) { return grid->isRowHidden(int(Keys().indexOf(key))); };
    EXPECT_FALSE(hidden("SP1"));
    EXPECT_TRUE(hidden("SP2")) << "a cube names two sides: the third value has no row";
    panel->ValueEdited("SS", U("圆柱体"));
    EXPECT_FALSE(hidden("SP0"));
    EXPECT_TRUE(hidden("SP1")) << "a cylinder names only its diameter";
    EXPECT_TRUE(hidden("SP2"));
    panel->ValueEdited("SS", U("立方体150"));
    EXPECT_FALSE(hidden("SP1")) << "the second side is back with a cube";
}

// The panel as a screen of 800 px height leaves it (the value displays, the
// ribbon and the status bar take the rest), and as a tall screen does.
TEST_F(RunPanel, TheResultsStayInViewOnAShortScreenAndTheParametersScroll)
{
    QTableWidget* params = Grid("gtvp");
    QTableWidget* results = Grid("gtv1");
    // This is the bottom edge of the last row in viewport coordinates; a value above the viewport
    // height means the row lies below the visible area.
    const auto lastRowBottom = [](const QTableWidget* grid) {
        const int last = grid->rowCount() - 1;
        return grid->rowViewportPosition(last) + grid->rowHeight(last);
    };
    panel->resize(420, 480);
    panel->show();
    // Processing events lets the layout apply the new size before anything is measured.
    QApplication::processEvents();
    SaveScreenshot(*panel, QStringLiteral("TfrmUITestParam-short"));
    ASSERT_EQ(results->rowCount(), 4);
    EXPECT_LE(lastRowBottom(results), results->viewport()->height()) << "every block and the result in view";
    EXPECT_GT(lastRowBottom(params), params->viewport()->height()) << "the parameters scroll instead";

    panel->resize(420, 900);
    QApplication::processEvents();
    EXPECT_GE(params->viewport()->height(), lastRowBottom(params)) << "every parameter in view";
    // A gap of less than 25 px leaves less than one blank row below the last parameter.
    EXPECT_LT(params->viewport()->height() - lastRowBottom(params), 25) << "and no blank rows below them";
    EXPECT_LE(lastRowBottom(results), results->viewport()->height());
}

TEST_F(RunPanel, EditsReachTheTestAndFollowTheGroupRules)
{
    // With SD at 1 MPa/s over the default 22500 mm², the force rate is 22.5 kN/s.
    panel->ValueEdited("SD", "1");
    EXPECT_EQ(test->ParamItem("SD")->GetValue(), "1");
    EXPECT_EQ(panel->RowValue("SDKN"), "22.5");
    // Sides of 100 and 100 give an area of 10000 mm², so 1 MPa/s becomes 10 kN/s.
    panel->ValueEdited("SP0", "100");
    panel->ValueEdited("SP1", "100");
    EXPECT_FLOAT_EQ(test->Area(), 10000) << "the shape's values make the area";
    EXPECT_FLOAT_EQ(test->StrengthChannel()->Area, 10000) << "and the strength channel divides by it";
    EXPECT_EQ(panel->RowValue("SDKN"), "10");

    // KS without a choice list is plain text: taken as it is, the result
    // grid follows at the next refresh.
    panel->ValueEdited("KS", "5");
    EXPECT_EQ(test->ParamItem("KS")->GetValue(), "5");
    EXPECT_EQ(panel->ResultRows(), 4);
    panel->RefreshParams();
    // After the refresh the grid has KS 5 block rows plus the group row, which is 6.
    EXPECT_EQ(panel->ResultRows(), 6);

    // A block done: the group number is fixed until the group is complete.
    struct Probe : TLumoTest
    {
        using TMethodTest::SetBlockCount;
    };
    // Probe adds no members, so casting the test to it only opens up the protected SetBlockCount.
    static_cast<Probe*>(test.get())->SetBlockCount(1);
    // One block of KS 5 is done, so the new group number is refused with a message and the row
    // shows the old value again.
    panel->ValueEdited("ZH", "X1");
    EXPECT_EQ(panel->RowValue("ZH"), test->ParamItem("ZH")->GetValue());
    EXPECT_NE(test->ParamItem("ZH")->GetValue(), "X1");
    EXPECT_EQ(dialog().calls.last(), U("message: 该组试验未结束,不能修改组号!"));
    // A count equal to KS (5) marks the group as complete, so the group number is open again.
    static_cast<Probe*>(test.get())->SetBlockCount(5);
    panel->ValueEdited("ZH", "X1");
    EXPECT_EQ(test->ParamItem("ZH")->GetValue(), "X1") << "a complete group may take the next number";
}

TEST_F(RunPanel, ResultsAndCommandStates)
{
    panel->SetBlockResult(0, "13.3", "30500");
    // This call puts "--" in rows 1 and 2 and writes the group's values into row 3.
    panel->SetResultRow(1, 3, "13.3", U("结果无效"));
    EXPECT_EQ(panel->ResultText(0, 2), "30500");
    EXPECT_EQ(panel->ResultText(1, 1), "--");
    EXPECT_EQ(panel->ResultText(2, 2), "--");
    EXPECT_EQ(panel->ResultText(3, 2), U("结果无效"));
    // Clearing empties the value cells but keeps the labels in column 0.
    panel->ClearResults();
    EXPECT_EQ(panel->ResultText(0, 2), QString());
    EXPECT_EQ(panel->ResultText(3, 0), U("试验结果")) << "the labels stay";

    // While the state is tsTest the values cannot be edited and run, reset, end group and single
    // delete are disabled; only stop stays enabled.
    sys().SetTestState(tsTest);
    EXPECT_FALSE(panel->ValuesEditable());
    for (QAction* action : {Action("actRun"), Action("actReset"), Action("miEndGroup"),
                            Action("miSingleDelete")})
        EXPECT_FALSE(action->isEnabled()) << qPrintable(action->objectName());
    EXPECT_TRUE(Action("actStop")->isEnabled()) << "stop stays";
    sys().SetTestState(tsNone);
    EXPECT_TRUE(panel->ValuesEditable());
    EXPECT_TRUE(Action("actRun")->isEnabled());
}

TEST_F(RunPanel, ATestThatGoesReleasesItsPanel)
{
    // A QPointer becomes null when its object is destroyed, so it can watch the panel after the
    // fixture lets go of it.
    QPointer<TfrmUITestParam> unhosted(panel);
    panel = nullptr;
    EXPECT_TRUE(test->CloseTest());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(unhosted.isNull()) << "a panel no host holds goes with the test";
}

TEST_F(RunPanel, AHostedPanelStaysForItsHostWhenTheTestGoes)
{
    QWidget host;
    // With a parent, the panel outlives the test's close; the test still drops it from RunPanel().
    panel->setParent(&host);
    QPointer<TfrmUITestParam> hosted(panel);
    EXPECT_TRUE(test->CloseTest());
    EXPECT_EQ(test->RunPanel(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(hosted.isNull()) << "the host still holds it";
    panel->CloseUI(); // the host closes it, as a screen does
    panel = nullptr;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(hosted.isNull());
}

TEST_F(RunPanel, DeletingTheLastBlockOfAnEarlyEndedGroupAlsoRemovesTheBlocksNeverRun)
{
    struct Probe : TLumoTest
    {
        using TMethodTest::BlockData;
        using TMethodTest::SetBlockCount;
    };
    // This Probe opens up both BlockData and SetBlockCount so the test can set up a group by hand.
    auto* probe = static_cast<Probe*>(test.get());
    // Only block 0 gets data; blocks 1 and 2 stay without data, as blocks that never ran.
    probe->BlockData(0) = TQDData{"13.3", "30500", false};
    probe->SetBlockCount(3);
    panel->SetBlockResult(0, "13.3", "30500");
    panel->SetResultRow(1, 3, "13.3", U("结果无效")); // ended after block 1
    // PrepareMenu puts the last block's number into the delete action's text; with BlockCount 3
    // that is block 3.
    panel->PrepareMenu();
    EXPECT_EQ(Action("miSingleDelete")->text(), U("删除第3块试验数据"));

    dialog().calls.clear();
    // Block 3 and then block 2 are each asked about and deleted; the walk stops at block 1, which
    // holds data, so the count goes from 3 to 1.
    panel->DeleteLastBlock();
    EXPECT_EQ(dialog().calls, (QStringList{U("ask: 提示|确定删除第3块试验数据?"), U("ask: 提示|确定删除第2块试验数据?")}))
        << "one question for each block never run; the walk stops at the block that was run";
    EXPECT_EQ(test->BlockCount(), 1);
    EXPECT_EQ(panel->ResultText(0, 2), "30500");
    for (int row : {1, 2, 3})
        EXPECT_EQ(panel->ResultText(row, 2), QString()) << row;

    // Declined at once: nothing goes.
    probe->SetBlockCount(3);
    panel->SetResultRow(1, 3, "13.3", U("结果无效"));
    dialog().calls.clear();
    dialog().answers = {false};
    // With the first answer false, only the question for block 3 is asked and all three blocks
    // stay.
    panel->DeleteLastBlock();
    EXPECT_EQ(dialog().calls.size(), 1);
    EXPECT_EQ(test->BlockCount(), 3);
    EXPECT_EQ(panel->ResultText(2, 2), "--");
    EXPECT_EQ(panel->ResultText(3, 2), U("结果无效"));

    // Declined for the second: the third goes, the walk ends at the second,
    // whose row stays as long as its block does.
    dialog().calls.clear();
    dialog().answers = {true, false};
    // The answer for block 3 is yes, so it goes and its row is emptied; the answer for block 2 is
    // no, so the count stays at 2 and row 1 keeps its "--".
    panel->DeleteLastBlock();
    EXPECT_EQ(dialog().calls, (QStringList{U("ask: 提示|确定删除第3块试验数据?"), U("ask: 提示|确定删除第2块试验数据?")}));
    EXPECT_EQ(test->BlockCount(), 2);
    EXPECT_EQ(panel->ResultText(2, 2), QString());
    EXPECT_EQ(panel->ResultText(1, 1), "--");
    EXPECT_EQ(panel->ResultText(1, 2), "--");
    EXPECT_EQ(panel->ResultText(0, 2), "30500");
}

TEST_F(RunPanel, DeletingABlockWhoseRowTheGridNoLongerHoldsLeavesTheGridAlone)
{
    struct Probe : TLumoTest
    {
        using TMethodTest::BlockData;
        using TMethodTest::SetBlockCount;
    };
    auto* probe = static_cast<Probe*>(test.get());
    for (int b = 0; b < 3; ++b)
        probe->BlockData(b) = TQDData{"13.3", "30500", false};
    probe->SetBlockCount(3);
    // KS lowered in the definition during the group: the grid shrinks below the blocks done.
    test->ParamItem("KS")->SetValue("1");
    panel->RefreshParams();
    ASSERT_LT(panel->ResultRows(), 3);

    // The delete still asks once and lowers the count from 3 to 2 without writing to a row that
    // does not exist.
    panel->DeleteLastBlock();
    EXPECT_EQ(test->BlockCount(), 2) << "the block is deleted without a row to empty";
    EXPECT_EQ(dialog().calls.filter("ask: ").size(), 1);
}
