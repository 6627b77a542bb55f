// The run panel while a block runs: an editor left open when the block
// starts goes without its value, and no parameter of the group or the block
// changes until the block ends, so the block is stored with the values it
// was started with. After the block the values are open again (the
// deformations of a modulus are typed then).
#include "tests/testmethod/RunFixture.h"
#include "tests/support/Screenshot.h"
#include "plugins/testmethod/ui/run/TfrmUITestParam.h"

#include "package/db/DataSet.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>

#include "tests/support/Utf8Text.h"

using namespace TestMethod;

namespace {

class RunningPanel : public tmfakes::RunFixture
{
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        LoadRun();
        // The screen's panel in place of the recording one.
        real = new TfrmUITestParam(*test);
        real->resize(360, 760);
        real->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (real)
            real->CloseUI();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RunFixture::TearDown();
    }
    QTableWidget* Params() { return real->findChild<QTableWidget*>(QStringLiteral("gtvp")); }
    // Opens the value cell's editor of that row, as a click on it does.
    QWidget* OpenEditor(const char* key)
    {
        QTableWidget* grid = Params();
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (grid->item(r, 0)->text() != QLatin1String(key))
                continue;
            grid->editItem(grid->item(r, 2));
            return grid->indexWidget(grid->model()->index(r, 2));
        }
        return nullptr;
    }
    // The operator's editor hands its value to the grid, as leaving the cell does.
    void Leave(QWidget* editor)
    {
        emit Params()->itemDelegateForColumn(2)->commitData(editor);
    }
    QStringList Stored(const QString& sql)
    {
        TDataSet q;
        q.SetSQL(sql);
        EXPECT_TRUE(sys().DBData()->OpenSQL(&q)) << qPrintable(sql);
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList values;
            for (const QString& field : q.Fields())
                values << q.FieldValue(field).toString();
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }

    // One block of the group run to its break and stored.
    void RunBlock()
    {
        ASSERT_TRUE(test->Run()) << qPrintable(system->window.dialog.calls.join('\n'));
        ASSERT_NO_FATAL_FAILURE(EnterLoading());
        ASSERT_NO_FATAL_FAILURE(LoadToBreak(300));
        ASSERT_EQ(Tick(0), tsNone);
    }
    // The operator picks that entry in the open list of the row.
    void Pick(const char* key, const QString& entry, bool leave = true)
    {
        QPointer<QComboBox> box = qobject_cast<QComboBox*>(OpenEditor(key));
        ASSERT_TRUE(box) << key;
        box->setCurrentIndex(box->findText(entry));
        if (leave)
            Leave(box);
    }

    TfrmUITestParam* real = nullptr;
};

} // namespace

TEST_F(RunningPanel, AShapeChosenDuringABlockChangesNothingOfTheBlock)
{
    ASSERT_EQ(test->Store().GroupPrimaryKey(), "0001@S150");
    ASSERT_FLOAT_EQ(test->Area(), 22500);
    ASSERT_EQ(real->RowValue("SDKN"), "11.25");
    // The shape's list is open when the operator presses "运行".
    QPointer<QComboBox> editor = qobject_cast<QComboBox*>(OpenEditor("SS"));
    ASSERT_TRUE(editor) << "the shape's editor is open";
    ASSERT_TRUE(test->Run()) << qPrintable(system->window.dialog.calls.join('\n'));
    ASSERT_EQ(sys().TestState(), tsBefore);
    EXPECT_TRUE(real->Running());
    EXPECT_FALSE(real->findChild<QAction*>(QStringLiteral("actInfo"))->isEnabled())
        << "the environment values are stored with the block too";
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // During the block the operator picks the 100 mm cube in that editor and leaves the cell.
    if (editor && editor->isVisible()) {
        editor->setCurrentIndex(editor->findText(U("立方体100")));
        Leave(editor);
    }
    EXPECT_TRUE(!editor || !editor->isVisible()) << "the editor closed as the block started";
    // A value reaching the panel by any other way is refused too.
    for (const auto& [key, text] : {std::pair{"SS", U("立方体100")}, std::pair{"SP0", U("100")},
                                    std::pair{"SD", U("1")}, std::pair{"P04", U("100")}}) {
        SCOPED_TRACE(key);
        real->ValueEdited(QString::fromLatin1(key), text);
        EXPECT_NE(real->RowValue(QString::fromLatin1(key)), text) << "the row shows the value the block runs with";
    }
    EXPECT_EQ(test->ParamItem("SS")->GetValue(), U("立方体150"));
    EXPECT_EQ(test->ParamItem("SD")->GetValue(), "0.5");
    EXPECT_FLOAT_EQ(test->Area(), 22500);
    EXPECT_EQ(real->RowValue("SDKN"), "11.25") << "the rate shown is the rate the block runs with";
    SaveScreenshot(*real, QStringLiteral("TfrmUITestParam-running"));

    EnterLoading();
    LoadToBreak(300);
    ASSERT_EQ(Tick(0), tsNone);
    ASSERT_EQ(test->BlockCount(), 1);
    EXPECT_EQ(test->Block(0).Text1, "13.3") << "300 kN over the 150 mm cube";
    EXPECT_EQ(Stored("SELECT bm, ss1, sd1, yxlz FROM param WHERE bmxh=1"), QStringList{"0001@S150|22500|11250|13.3"});
    EXPECT_EQ(Stored("SELECT bm, ss1 FROM info"), QStringList{"0001@S150|22500"});
    EXPECT_EQ(real->ResultText(0, 1), "13.3");

    // After the block: the deformations are typed into their rows again.
    EXPECT_FALSE(real->Running());
    EXPECT_TRUE(real->findChild<QAction*>(QStringLiteral("actInfo"))->isEnabled());
    real->ValueEdited("P05", "0.01");
    EXPECT_EQ(test->ParamItem("P05")->GetValue(), "0.01");
    QPointer<QLineEdit> line = qobject_cast<QLineEdit*>(OpenEditor("P06"));
    ASSERT_TRUE(line) << "a cell opens its editor again";
    line->setText("0.03");
    Leave(line);
    EXPECT_EQ(test->ParamItem("P06")->GetValue(), "0.03");
}

// A group is stored under the code its key values make ("ZH", and "SS" by
// the shape's key): a shape chosen while the group is half done would start
// another group with the rest of its blocks, and the group of the first
// blocks would never get its result.
TEST_F(RunningPanel, TheKeyValuesOfAGroupHalfDoneStayUntilItIsComplete)
{
    ASSERT_EQ(test->Store().GroupPrimaryKey(), "0001@S150");
    ASSERT_NO_FATAL_FAILURE(RunBlock());
    ASSERT_NO_FATAL_FAILURE(RunBlock());
    system->window.dialog.calls.clear();
    ASSERT_NO_FATAL_FAILURE(Pick("SS", U("立方体100")));
    EXPECT_EQ(system->window.dialog.calls, QStringList{U("message: 该组试验已存在数据,不能修改参数!")});
    EXPECT_EQ(test->ParamItem("SS")->GetValue(), U("立方体150"));
    EXPECT_EQ(real->RowValue("SS"), U("立方体150")) << "the row shows the value kept";
    real->ValueEdited("SP0", "100");
    EXPECT_EQ(test->ParamItem("SS")->GetChildByKey("S150")->GetAttrValue("spv0"), "100")
        << "a value outside the code stays open";
    real->ValueEdited("SP0", "150");

    ASSERT_NO_FATAL_FAILURE(RunBlock());
    EXPECT_EQ(Stored("SELECT bm, syks, yxqd <> '' FROM info"), QStringList{"0001@S150|3|1"})
        << "one group of three blocks with its result";
    EXPECT_EQ(Stored("SELECT DISTINCT bm FROM param"), QStringList{"0001@S150"});

    // Complete: the next group may take another shape.
    system->window.dialog.calls.clear();
    ASSERT_NO_FATAL_FAILURE(Pick("SS", U("立方体100")));
    EXPECT_EQ(system->window.dialog.calls, QStringList());
    EXPECT_EQ(test->ParamItem("SS")->GetValue(), U("立方体100"));
}

// A key value typed as text follows the same rule as one picked from a list.
TEST_F(RunningPanel, AKeyValueTypedAsTextStaysWhileTheGroupIsHalfDone)
{
    // The lower load, a text value, made a key of the record code.
    test->ParamItem("P02")->AttrAppend("pk")->SetValue("1");
    ASSERT_EQ(real->EditorFor("P02"), "pEDIT");
    real->ValueEdited("P02", "12");
    EXPECT_EQ(test->ParamItem("P02")->GetValue(), "12") << "before the first block";
    ASSERT_NO_FATAL_FAILURE(RunBlock());
    system->window.dialog.calls.clear();
    real->ValueEdited("P02", "20");
    EXPECT_EQ(test->ParamItem("P02")->GetValue(), "12");
    EXPECT_EQ(real->RowValue("P02"), "12");
    EXPECT_EQ(system->window.dialog.calls, QStringList{U("message: 该组试验已存在数据,不能修改参数!")});
    real->ValueEdited("P09", "30");
    EXPECT_EQ(test->ParamItem("P09")->GetValue(), "30") << "a value outside the code stays open";
}

// The next block starting by itself takes the list left open: the shape
// chosen there is refused, and the block runs in its group.
TEST_F(RunningPanel, AnAutomaticStartTellsTheOperatorTheShapeWasNotTaken)
{
    test->ParamItem("LX")->SetValue("1");
    ASSERT_NO_FATAL_FAILURE(RunBlock());
    ASSERT_TRUE(test->BlockRun().RestartPending());
    ASSERT_NO_FATAL_FAILURE(Pick("SS", U("立方体100"), false));
    system->window.dialog.calls.clear();
    for (int i = 0; i < 20 && sys().TestState() == tsNone; ++i)
        Tick(0);
    ASSERT_EQ(sys().TestState(), tsBefore) << "the next block started";
    EXPECT_EQ(system->window.dialog.calls, QStringList{U("message: 该组试验已存在数据,不能修改参数!")});
    EXPECT_EQ(test->ParamItem("SS")->GetValue(), U("立方体150"));
    EXPECT_FLOAT_EQ(test->Area(), 22500);
    ASSERT_NO_FATAL_FAILURE(EnterLoading());
    ASSERT_NO_FATAL_FAILURE(LoadToBreak(300));
    ASSERT_EQ(Tick(0), tsNone);
    EXPECT_EQ(Stored("SELECT bm, bmxh FROM param ORDER BY bmxh"), (QStringList{"0001@S150|1", "0001@S150|2"}));
}

// A complete group may take the next group's key values at once; until its
// next block runs, what the panel still does to the group it shows (the
// last block computed again, the last block deleted) is done to the group
// under its own code, and a group made half done again by a delete goes on
// with the values its blocks were stored with.
TEST_F(RunningPanel, AGroupCompleteKeepsItsCodeWhileTheNextGroupsKeyValuesAreChosen)
{
    for (int b = 0; b < 3; ++b)
        ASSERT_NO_FATAL_FAILURE(RunBlock());
    ASSERT_EQ(Stored("SELECT bm, syks, yxqd <> '' FROM info"), QStringList{"0001@S150|3|1"});
    system->window.dialog.calls.clear();
    ASSERT_NO_FATAL_FAILURE(Pick("SS", U("立方体100")));
    ASSERT_EQ(test->ParamItem("SS")->GetValue(), U("立方体100")) << "a complete group may take the next shape";

    // The gauge length typed for the next group: the group stored is not
    // written again under the next group's code.
    // (The recompute's timer is 100 ms: a second gives it every chance to write.)
    real->ValueEdited("P04", "300");
    EXPECT_FALSE(QTest::qWaitFor([this] { return Stored("SELECT DISTINCT bm FROM param").size() > 1; }, 1000));
    EXPECT_EQ(Stored("SELECT DISTINCT bm FROM param"), QStringList{"0001@S150"});
    EXPECT_EQ(Stored("SELECT bm, syks, yxqd <> '' FROM info"), QStringList{"0001@S150|3|1"});

    // Its last block deleted: the group shown loses it, and takes its own
    // shape again for the block run in its place.
    real->DeleteLastBlock();
    EXPECT_EQ(Stored("SELECT bm, bmxh FROM param ORDER BY bmxh"), (QStringList{"0001@S150|1", "0001@S150|2"}));
    EXPECT_EQ(Stored("SELECT bm, syks FROM info"), QStringList{"0001@S150|2"});
    EXPECT_EQ(test->ParamItem("SS")->GetValue(), U("立方体150"));
    EXPECT_EQ(real->RowValue("SS"), U("立方体150"));
    EXPECT_FLOAT_EQ(test->Area(), 22500);
    ASSERT_NO_FATAL_FAILURE(RunBlock());
    EXPECT_EQ(Stored("SELECT DISTINCT bm FROM param"), QStringList{"0001@S150"});
    EXPECT_EQ(Stored("SELECT bm, syks, yxqd <> '' FROM info"), QStringList{"0001@S150|3|1"})
        << "one group of three blocks with its result";
}
