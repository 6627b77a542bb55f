// The run-parameter editors of a calibration run: the pages PARAM, the wait
// parameters of TEST and PROTECT with their rows and unit signs, saving into
// the device definition and the limits sent to the controller (a refusal
// reported), and the speed dialog over SPEED, which saves only that group.
#include "tests/device/calibration/CalibrationFixture.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Screenshot.h"

#include "plugins/device/model/SampleParam.h"
#include "plugins/device/ui/calibration/TfrmSpeedParam.h"
#include "plugins/device/ui/calibration/TfrmUITestParamList.h"
#include "package/ui/ParamGrid.h"

#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Each test opens a run whose TEST21 is "4" and whose points are 20 and 40, then works on the
// run's parameter panel; the tests check that panel's three pages and what saving it does.
class CalibrationParams : public CalibrationFixture
{
protected:
    // Set in SetUp from the run's test-parameter UI. A null result fails the ASSERT in SetUp,
    // which stops the test before its body runs.
    TfrmUITestParamList* panel = nullptr;

    void SetUp() override
    {
        CalibrationFixture::SetUp();
        // TEST21 is given as "4" so that PagesShowTheChannelsGroups can find that value in row 1
        // of the TEST page.
        OpenRun(TSimOptions(), {{QStringLiteral("TEST21"), QStringLiteral("4")}}, {"20", "40"});
        // The run returns a base pointer, and dynamic_cast gives nullptr when the UI is of another
        // type.
        panel = dynamic_cast<TfrmUITestParamList*>(run->GetTestParamUI());
        ASSERT_NE(panel, nullptr);
        // LoadData fills the grids before any test reads them; the fixed size keeps the
        // screenshots comparable.
        panel->LoadData();
        panel->resize(340, 360);
    }

    // Reads the value column through ParamGrid::Value and every other column through the item's
    // text, so a non-value column needs an item in every row.
    static QStringList Column(const QTableWidget* grid, int column)
    {
        QStringList texts;
        for (int row = 0; row < grid->rowCount(); ++row)
            texts << (column == ParamGrid::kValue ? ParamGrid::Value(grid, row) : grid->item(row, column)->text());
        return texts;
    }
};

TEST_F(CalibrationParams, PagesShowTheChannelsGroups)
{
    // Index 2 is the third page, the one holding the limits.
    EXPECT_EQ(panel->findChild<QTabWidget*>(QStringLiteral("pc1"))->currentIndex(), 2);  // opens on the limits
    EXPECT_EQ(Column(panel->ParamGrid(), 0), (QStringList{"P00", "P02", "P04"}));
    EXPECT_NE(panel->findChild<QToolButton*>(QStringLiteral("pSDCS")), nullptr);
    EXPECT_EQ(Column(panel->TestGrid(), 0), (QStringList{"TEST20", "TEST21"}));
    EXPECT_EQ(Column(panel->TestGrid(), 2)[1], QStringLiteral("4"));
    // The PROTECT page shows each row's name with its unit sign in parentheses.
    EXPECT_EQ(Column(panel->ProtectGrid(), 0), (QStringList{"P00", "P01", "P02"}));
    EXPECT_EQ(Column(panel->ProtectGrid(), 1)[1], QStringLiteral("加载速度保护(kN/s)"));
    // 305 is the stored P00 protect value; TheSpeedDialogSavesOnlyItsGroup relies on it staying
    // unsaved.
    EXPECT_EQ(Column(panel->ProtectGrid(), 2)[0], QStringLiteral("305"));
    SaveScreenshot(*panel, QStringLiteral("calibration-params"));
}

TEST_F(CalibrationParams, SavingWritesTheGroupsAndSendsTheLimits)
{
    // Only the grid cells change here; SaveData writes both groups to the definition and sends the
    // limits.
    ParamGrid::SetValue(panel->ProtectGrid(), 0, QStringLiteral("250"));
    ParamGrid::SetValue(panel->TestGrid(), 1, QStringLiteral("6"));
    ASSERT_TRUE(panel->SaveData());
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/PROTECT/P00")), QStringLiteral("250"));
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/TEST/TEST21")), QStringLiteral("6"));
    // The 250 entered on the page reaches the controller as 250000, a factor of 1000.
    EXPECT_EQ(link->Sim().Machine().Limits()[0].Protect0, 250000);
    EXPECT_TRUE(run->RunChannels().ProtectSent());

    link->Down = true;  // the controller does not answer
    ParamGrid::SetValue(panel->ProtectGrid(), 0, QStringLiteral("240"));
    // With the link down, SaveData returns false and reports the refusal through the error dialog.
    EXPECT_FALSE(panel->SaveData());
    EXPECT_EQ(stand.dialog.calls.back(), QStringLiteral("error: 保护参数发送失败!"));
    // The file is written before the send, so it holds 240 although the send failed, and
    // ProtectSent is cleared.
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/PROTECT/P00")), QStringLiteral("240"));  // saved before
    EXPECT_FALSE(run->RunChannels().ProtectSent());
}

TEST_F(CalibrationParams, TheSpeedDialogSavesOnlyItsGroup)
{
    // This edit stays unsaved in the panel; the last check shows the dialog does not write it.
    ParamGrid::SetValue(panel->ProtectGrid(), 0, QStringLiteral("111"));  // unsaved in the panel
    int shown = 0;
    // ModalDriver runs this handler on the dialog when it is shown modally; shown counts how often
    // that happens.
    ModalDriver driver([&](QDialog& dialog) {
        auto* speed = qobject_cast<TfrmSpeedParam*>(&dialog);
        ASSERT_NE(speed, nullptr);
        ++shown;
        QTableWidget* grid = speed->Grid();
        EXPECT_EQ(Column(grid, 1)[4], QStringLiteral("阻尼带宽(kN/s)"));
        // The value cell of row 0 is a checkbox; when checked it is stored as "True".
        EXPECT_TRUE(grid->item(0, ParamGrid::kValue)->flags() & Qt::ItemIsUserCheckable);
        grid->item(0, ParamGrid::kValue)->setCheckState(Qt::Checked);
        ParamGrid::SetValue(grid, 1, QStringLiteral("12"));
        SaveScreenshot(*speed, QStringLiteral("calibration-speed"));
        // Confirm saves the SPEED group from the dialog's grid.
        speed->Confirm();
    });
    panel->pSDCSPropertiesButtonClick();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/SPEED/P00")), QStringLiteral("True"));
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/SPEED/P01")), QStringLiteral("12"));
    // PROTECT/P00 is still 305 and not 111, so the dialog saved only SPEED.
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/PROTECT/P00")), QStringLiteral("305"));
}

} // namespace
