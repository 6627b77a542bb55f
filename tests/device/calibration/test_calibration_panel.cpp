// The procedure panel of a calibration run: its rows from the channel's TEST
// and CALI groups, edits that reach the procedure, the commands of the point
// list, the fast and slow buttons only in a manual run, the group number the
// run settles, and the capture, fast and slow hot keys, which act in any
// window of the program from the entry of a run until it ends and at no
// other time.
#include "tests/device/calibration/CalibrationFixture.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Screenshot.h"

#include "plugins/device/model/SampleParam.h"
#include "plugins/device/ui/calibration/TfrmUpdateCali.h"
#include "plugins/device/ui/calibration/TfrmVekUITestParam.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

using Values = std::vector<std::pair<QString, QString>>;

// These three check points, in kN, are shared by OpenPanel and the expectations.
const QStringList kPoints{QStringLiteral("20"), QStringLiteral("40"), QStringLiteral("60")};

Values Mode(int mode)
{
    // TEST00 selects the loading mode: 1 shows as automatic loading, and 2 is the manual mode that
    // enables the fast button. TEST02 is taken in the panel's unit, so 12.5 there becomes a
    // FastSpeed of 12500.
    return {{QStringLiteral("TEST00"), QString::number(mode)}, {QStringLiteral("TEST01"), QStringLiteral("1")},
            {QStringLiteral("TEST02"), QStringLiteral("10")},   {QStringLiteral("TEST03"), QStringLiteral("2")},
            {QStringLiteral("TEST04"), QStringLiteral("5")},    {QStringLiteral("TEST21"), QStringLiteral("0")}};
}

class CalibrationPanel : public CalibrationFixture
{
protected:
    TfrmVekUITestParam* panel = nullptr;

    void OpenPanel(int mode)
    {
        OpenRun(TSimOptions(), Mode(mode), kPoints);
        panel = dynamic_cast<TfrmVekUITestParam*>(run->GetUI(QStringLiteral("KDVUITESTPARAM")));
        // The cast gives null when the UI under that key is not the procedure panel.
        ASSERT_NE(panel, nullptr);
        // The panel is sized and shown so that the grid is laid out before its heights and enabled
        // states are checked.
        panel->resize(340, 640);
        panel->show();
    }

    template <class T>
    T* Editor(const QString& key) const
    {
        // The panel names each editor "p" followed by the row's key.
        return panel->findChild<T*>(QStringLiteral("p") + key);
    }

    QStringList Column(QTableWidget* grid, int column) const
    {
        QStringList texts;
        for (int row = 0; row < grid->rowCount(); ++row)
            texts << grid->item(row, column)->text();
        return texts;
    }

    // Another window of the program, active, as when the operator works in it.
    std::unique_ptr<QWidget> ActiveOtherWindow()
    {
        auto other = std::make_unique<QWidget>();
        other->resize(200, 100);
        other->show();
        // The other window is made active so that a key reaching the run has to come through the
        // hot keys rather than the panel.
        other->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(other.get()));
        return other;
    }
};

TEST_F(CalibrationPanel, RowsComeFromTheChannelAndEditsReachTheProcedure)
{
    OpenPanel(1);
    QTableWidget* gp = panel->ParamGrid();
    // The hidden key column lists the group number ZH, TEST00 to TEST04 and the correction row XZ.
    EXPECT_EQ(Column(gp, 0), (QStringList{"ZH", "TEST00", "TEST01", "TEST02", "TEST03", "TEST04", "XZ"}));
    EXPECT_TRUE(gp->isColumnHidden(0));
    EXPECT_EQ(gp->item(0, 1)->text(), QStringLiteral("标定组号"));
    EXPECT_EQ(gp->item(6, 1)->text(), QStringLiteral("修正校准表"));
    for (int row = 1; row < 6; ++row)
        EXPECT_FALSE(gp->item(row, 1)->text().contains(QStringLiteral("[UNIT]"))) << row;
    // As high as its rows: every row in sight, no empty band below them.
    EXPECT_EQ(gp->verticalScrollBar()->maximum(), 0);
    // Seven rows of 25 px give a viewport of at least 175 px and under 200 px, so there is no
    // scrolling and no empty band.
    EXPECT_GE(gp->viewport()->height(), 7 * 25);
    EXPECT_LT(gp->viewport()->height(), 8 * 25);
    EXPECT_EQ(Editor<QComboBox>(QStringLiteral("TEST00"))->currentText(), QStringLiteral("自动加载"));
    EXPECT_NE(panel->findChild<QToolButton*>(QStringLiteral("pXZ")), nullptr);

    QTableWidget* g1 = panel->PointGrid();
    EXPECT_EQ(g1->horizontalHeaderItem(1)->text(), QStringLiteral("检测点(kN)"));
    EXPECT_EQ(Column(g1, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Column(g1, 1), kPoints);

    // No save step is called, because each editor writes into the procedure as it changes.
    Editor<QComboBox>(QStringLiteral("TEST00"))->setCurrentIndex(2);
    Editor<QLineEdit>(QStringLiteral("TEST02"))->setText(QStringLiteral("12.5"));
    Editor<QLineEdit>(QStringLiteral("ZH"))->setText(QStringLiteral("G7"));
    g1->item(2, 1)->setText(QStringLiteral("80"));
    TVekProcedure& procedure = run->Procedure();
    EXPECT_EQ(procedure.TestValue(QStringLiteral("TEST00")), QStringLiteral("2"));
    EXPECT_EQ(procedure.TestValue(QStringLiteral("TEST02")), QStringLiteral("12.5"));
    EXPECT_EQ(procedure.GroupNumber, QStringLiteral("G7"));
    EXPECT_EQ(procedure.Rows()[2].Check, QStringLiteral("80"));
    ASSERT_TRUE(panel->CheckTestParams());
    // 12.5 in the panel's unit is checked into a FastSpeed of 12500.
    EXPECT_FLOAT_EQ(procedure.Judge().FastSpeed, 12500.0F);
    SaveScreenshot(*panel, QStringLiteral("calibration-panel"));
}

TEST_F(CalibrationPanel, PointListCommands)
{
    OpenPanel(1);
    TVekProcedure& procedure = run->Procedure();
    const auto checks = [&] {
        QStringList list;
        for (const auto& row : procedure.Rows())
            list << row.Check;
        return list;
    };
    panel->actAddExecute();
    EXPECT_EQ(panel->PointGrid()->rowCount(), 4);
    // The row that was just added is empty, so clearing empty rows leaves the three check points.
    panel->actClearSpaceExecute();
    EXPECT_EQ(checks(), kPoints);
    // The third delete is refused, because the list keeps its last row.
    for (int i = 0; i < 3; ++i)
        panel->actDeleteExecute();
    EXPECT_EQ(checks(), QStringList{"20"});  // the last row stays

    // Codes of rows 0 to 2 of 5: rows 3 and 4 on the line through rows 1 and 2.
    procedure.Rows() = {{"10", {}, "100", {}}, {"20", {}, "210", {}}, {"30", {}, "310", {}}, {"40", {}, {}, {}},
                        {"50", {}, {}, {}}};
    // Rows 1 and 2 rise 100 counts per 10 kN, so 40 gives 310 + 100 = 410 and 50 gives 510.
    panel->actCalcExecute();
    EXPECT_EQ(Column(panel->PointGrid(), 3), (QStringList{"100", "210", "310", "410", "510"}));
    // Only row 0 measured: the line through (0, 0).
    procedure.Rows() = {{"10", {}, "101", {}}, {"20", {}, {}, {}}, {"30", {}, {}, {}}};
    // The line from (0, 0) through (10, 101) is 10.1 counts per kN, which gives 202 at 20 and 303
    // at 30.
    panel->actCalcExecute();
    EXPECT_EQ(Column(panel->PointGrid(), 3), (QStringList{"101", "202", "303"}));

    // The list stops at 15 points, as a record and the controller's table do.
    while (procedure.Rows().size() < 15)
        procedure.AddRow();
    panel->actAddExecute();
    // At fifteen rows, adding is refused and reported through the dialog.
    EXPECT_EQ(procedure.Rows().size(), 15u);
    EXPECT_EQ(stand.dialog.calls.back(), QStringLiteral("error: 校准点数不能多于15点!"));
}

TEST_F(CalibrationPanel, ARunLocksTheInputsAndSettlesTheGroupNumber)
{
    OpenPanel(2);
    auto* fast = panel->findChild<QPushButton*>(QStringLiteral("btnFastSpeed"));
    auto* start = panel->findChild<QPushButton*>(QStringLiteral("btnStart"));
    EXPECT_FALSE(fast->isEnabled());
    ASSERT_TRUE(run->Run());
    // Empty group number: the run's code, shown in the panel.
    const QString code = Editor<QLineEdit>(QStringLiteral("ZH"))->text();
    EXPECT_EQ(code.size(), 14);
    EXPECT_EQ(code, run->Procedure().GroupNumber);
    EXPECT_TRUE(fast->isEnabled());  // manual mode, running
    EXPECT_FALSE(start->isEnabled());
    // During a run the parameter editors and the point grid take no input.
    EXPECT_FALSE(Editor<QLineEdit>(QStringLiteral("TEST01"))->isEnabled());
    EXPECT_EQ(panel->PointGrid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    run->Stop();
    EXPECT_FALSE(fast->isEnabled());
    EXPECT_TRUE(start->isEnabled());
}

TEST_F(CalibrationPanel, HotKeysActInAnyWindowOfTheProgramOnlyDuringARun)
{
    OpenPanel(1);
    const auto other = ActiveOtherWindow();
    // Before a run, Space reaches no run and the hot keys are unregistered.
    QTest::keyClick(other.get(), Qt::Key_Space);
    EXPECT_FALSE(panel->HotKeysRegistered());

    ASSERT_TRUE(run->Run());
    // The hot keys are registered on entry, before the test phase.
    ASSERT_TRUE(TickUntil(tsEntry));
    EXPECT_TRUE(panel->HotKeysRegistered());
    ASSERT_TRUE(TickUntil(tsTest));
    ASSERT_TRUE(LoadUntil(20000));
    // Twenty more ticks let the loaded force settle before the capture.
    for (int t = 0; t < 20; ++t)
        RunTick();
    other->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.get()));
    panel->UnregisterHotKeys();  // without them the key is the window's own
    QTest::keyClick(other.get(), Qt::Key_Space);
    // Without the hot keys, Space in the other window captures nothing and the index stays 0.
    EXPECT_EQ(run->CaliRun().PointIndex(), 0);
    panel->RegisterHotKeys();
    QTest::keyClick(other.get(), Qt::Key_Space);
    // With the hot keys, the same key captures point 0 and fills its code column.
    EXPECT_EQ(run->CaliRun().PointIndex(), 1);
    EXPECT_FALSE(panel->PointGrid()->item(0, 3)->text().isEmpty());
    SaveScreenshot(*panel, QStringLiteral("calibration-panel-run"));

    run->Stop();
    EXPECT_FALSE(panel->HotKeysRegistered());
    for (int t = 0; t < 30; ++t)
        RunTick();
    // Thirty ticks after Stop, Space still captures nothing.
    QTest::keyClick(other.get(), Qt::Key_Space);
    EXPECT_EQ(run->CaliRun().PointIndex(), 1);
}

TEST_F(CalibrationPanel, TheCorrectionCarriesCapturedCodesIntoTheTable)
{
    OpenPanel(1);
    // Rows 0 and 1 carry codes, while row 2 has none.
    run->Procedure().Rows() = {{"20", {}, "200500", {}}, {"40", {}, "401000", {}}, {"60", {}, {}, {}}};
    int shown = 0;
    ModalDriver driver([&](QDialog& dialog) {
        auto* window = qobject_cast<TfrmUpdateCali*>(&dialog);
        ASSERT_NE(window, nullptr);
        ++shown;
        EXPECT_EQ(window->windowTitle(), QStringLiteral("修正标定表"));
        EXPECT_EQ(window->RightGrid()->horizontalHeaderItem(1)->text(), QStringLiteral("使用点(kN)"));
        EXPECT_EQ(window->RightGrid()->horizontalHeaderItem(2)->text(), QStringLiteral("使用码"));
        EXPECT_EQ(window->LeftGrid()->rowCount(), 3);
        window->findChild<QPushButton*>(QStringLiteral("btn4"))->click();  // the whole table
        window->findChild<QPushButton*>(QStringLiteral("btn3"))->click();  // refused: row 3 has no code
        EXPECT_EQ(stand.dialog.calls.back(), QStringLiteral("error: 3输入有误!"));
        // The refusal selects the row at fault, which is index 2.
        EXPECT_EQ(window->RightGrid()->currentRow(), 2);
        // The line through (20, 200500) and (40, 401000) rises 10025 counts per kN, so 60 gets
        // 401000 + 20 × 10025 = 601500.
        window->Table().ExtendCodes();
        SaveScreenshot(*window, QStringLiteral("calibration-correction"));
        // With every row now coded, the same button is accepted.
        window->btn3Click();
    });
    panel->CorrectCaliTable();
    EXPECT_EQ(shown, 1);
    TParamAttrItem* cali = run->Channel()->GetChildByKey(QStringLiteral("CALI"));
    ASSERT_EQ(cali->Count(), 3);
    EXPECT_EQ(cali->GetChild(2)->StoredKey(), QStringLiteral("CALI02"));
    EXPECT_EQ(cali->GetChild(2)->GetAttrValue(QStringLiteral("code")), QStringLiteral("601500"));
}

TEST_F(CalibrationPanel, TheCorrectionExchangesTablesWithFiles)
{
    OpenPanel(1);
    // The window is built directly, so its export and import are called without a modal loop.
    TfrmUpdateCali window(*run, panel);
    const std::vector<TCaliRow> table = window.Table().Rows;
    ASSERT_GE(table.size(), 2u);
    const QString file = programFolder.filePath(QStringLiteral("table.xml"));
    ASSERT_TRUE(window.ExportCaliTableTo(false, file));
    stand.dialog.answers = {false};
    // The dialog's answer of "no" to overwriting makes this export fail.
    EXPECT_FALSE(window.ExportCaliTableTo(false, file));  // no overwrite
    // The extra row shows that the import replaces the table rather than merging into it.
    window.Table().AddRow();
    ASSERT_TRUE(window.ImportCaliTableFrom(false, file));
    ASSERT_EQ(window.Table().Rows.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(window.Table().Rows[i].Code, table[i].Code);

    // Another channel's table is taken only when the operator agrees.
    QFile other(programFolder.filePath(QStringLiteral("other.xml")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // The file is named for SP01, while the panel's channel is SP00.
    other.write("SP01=x\r\n1000=10\r\n2000=20\r\n");
    other.close();
    stand.dialog.answers = {false};
    // When the operator declines, the import fails and the left grid stays empty.
    EXPECT_FALSE(window.ImportCaliTableFrom(true, other.fileName()));
    EXPECT_TRUE(window.LeftRows().empty());
    stand.dialog.answers = {true};
    EXPECT_TRUE(window.ImportCaliTableFrom(true, other.fileName()));
    // After the operator agrees, the file's two points fill the left grid.
    EXPECT_EQ(window.LeftGrid()->rowCount(), 2);
}

} // namespace
