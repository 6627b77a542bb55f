// The chart of a calibration run: force over time at first, each axis in its
// kind's unit (loading speeds in unit/s), the run's samples plotted as they
// are stored and cleared at a start, and the axis settings: the maxima shown
// in the unit of each axis and stored back in the base unit with that same
// unit, written into the device definition only on OK.
#include "tests/device/calibration/CalibrationFixture.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Screenshot.h"

#include "plugins/device/model/SampleParam.h"
#include "package/ui/ChartObj.h"
#include "package/ui/QtChartView.h"
#include "package/ui/TfrmAxisSettings.h"
#include "plugins/device/ui/calibration/TfrmVekUIChart.h"

#include <QChartView>
#include <QLineSeries>
#include <QMenu>
#include <QTreeWidget>

namespace {

class CalibrationChart : public CalibrationFixture
{
protected:
    TfrmVekUIChart* chart = nullptr;

    void SetUp() override
    {
        CalibrationFixture::SetUp();
        OpenRun(TSimOptions(), {{QStringLiteral("TEST00"), QStringLiteral("1")}, {QStringLiteral("TEST21"), QStringLiteral("0")}},
                {"20", "40"});
        chart = dynamic_cast<TfrmVekUIChart*>(run->GetUI(QStringLiteral("KDVUICHART")));
        ASSERT_NE(chart, nullptr);
        chart->resize(560, 400);
        chart->LoadData();
    }

    // The points the chart draws once they are handed over (the event loop's
    // next turn does it): those of its series and the newest ones the chart
    // view draws after them.
    int Points() const
    {
        chart->View().Flush();
        return chart->View().DrawnCount(0);
    }

    static QStringList Entries(QMenu* menu)
    {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        return texts;
    }

    QMenu* Units(QMenu* popup) const { return popup->findChild<QMenu*>(popup->objectName() + QStringLiteral("Units")); }

    // The settings dialog answered by the action (cancelled when it leaves it open).
    void Settings(const std::function<void(TfrmAxisSettings&)>& action)
    {
        ModalDriver driver([&](QDialog& dialog) {
            auto* settings = qobject_cast<TfrmAxisSettings*>(&dialog);
            ASSERT_NE(settings, nullptr);
            action(*settings);
        });
        chart->EditAxisSettings();
    }

    // The caption of a row of the only category.
    static QString Name(const TfrmAxisSettings& settings, int row)
    {
        return settings.Grid()->topLevelItem(0)->child(row)->text(2);
    }
};

TEST_F(CalibrationChart, ForceOverTimeInTheKindsUnitsAndTheRunsSamples)
{
    ASSERT_NE(chart->YKind(), nullptr);
    EXPECT_EQ(chart->YKind()->StoredKey(), QStringLiteral("SP00"));
    EXPECT_EQ(chart->XKind()->StoredKey(), QStringLiteral("TIME"));
    EXPECT_FLOAT_EQ(chart->ChartObj().YFactor(), 1000.0F);
    EXPECT_EQ(Entries(chart->AxisMenu(TChartAxis::Y)).mid(0, 4), (QStringList{"时间", "力值", "控制量", "加载速度"}));
    EXPECT_EQ(Entries(Units(chart->AxisMenu(TChartAxis::Y))), (QStringList{"N", "kN", "MN"}));
    chart->SetXKind(QStringLiteral("SP00@SPEED"), false);
    EXPECT_EQ(Entries(Units(chart->AxisMenu(TChartAxis::X))), (QStringList{"N/s", "kN/s", "MN/s"}));
    chart->SetXKind(QStringLiteral("TIME"), false);

    ASSERT_TRUE(run->Run());
    ASSERT_TRUE(TickUntil(tsTest));
    ASSERT_TRUE(LoadUntil(10000));
    EXPECT_EQ(Points(), int(run->CaliRun().StoredSamples().size()));
    EXPECT_GT(Points(), 5);
    SaveScreenshot(*chart, QStringLiteral("calibration-chart"));
    run->Stop();
    ASSERT_TRUE(run->Run());  // a new run starts a clear chart
    EXPECT_EQ(Points(), 0);
    run->Stop();
}

TEST_F(CalibrationChart, ANewKindRedrawsTheStoredSamplesAtOnce)
{
    ASSERT_TRUE(run->Run());
    ASSERT_TRUE(TickUntil(tsTest));
    ASSERT_TRUE(LoadUntil(10000));
    run->Stop();
    const std::vector<TTestData>& samples = run->CaliRun().StoredSamples();
    ASSERT_GT(samples.size(), 5u);

    // Chosen from the popup: the curve shows the speeds at once, not at the next tick.
    QAction* speed = nullptr;
    for (QAction* entry : chart->AxisMenu(TChartAxis::X)->actions())
        if (entry->text() == QStringLiteral("加载速度"))
            speed = entry;
    ASSERT_NE(speed, nullptr);
    speed->trigger();
    ASSERT_EQ(chart->XKind()->StoredKey(), QStringLiteral("SP00@SPEED"));
    const QList<QPointF> drawn = chart->View().DrawnPoints(0);
    ASSERT_EQ(int(drawn.size()), int(samples.size()));
    EXPECT_FLOAT_EQ(float(drawn.last().x()), samples.back().loadspeed / chart->ChartObj().XFactor());
}

TEST_F(CalibrationChart, SettingsShowAndStoreTheMaximaInTheUnitOfEachAxis)
{
    // The force maximum 300000 N shows as 300 kN; 60 kN stores 60000 N.
    Settings([](TfrmAxisSettings& settings) {
        EXPECT_EQ(settings.windowTitle(), QStringLiteral("坐标轴设置"));
        EXPECT_EQ(settings.Grid()->topLevelItem(0)->text(2), QStringLiteral("1.坐标初始值"));
        EXPECT_EQ(Name(settings, 1), QStringLiteral("力值(kN)"));
        EXPECT_EQ(settings.Text(QStringLiteral("SP00")), QStringLiteral("300"));
        settings.SetValue(QStringLiteral("SP00"), QStringLiteral("60"));
        SaveScreenshot(settings, QStringLiteral("calibration-axis-settings"));
        settings.accept();
    });
    EXPECT_EQ(FileValue(file, QStringLiteral("UICHARTAXIS/SP00")), QStringLiteral("60000"));
    EXPECT_EQ(run->AxisList()->Axis(QStringLiteral("SP00"))->GetValue(), QStringLiteral("60000"));
    EXPECT_DOUBLE_EQ(chart->ChartObj().InitYMax(), 60000.0);

    // With the force axis switched to N the maximum shows and is taken in N.
    Units(chart->AxisMenu(TChartAxis::Y))->actions().at(0)->trigger();
    Settings([](TfrmAxisSettings& settings) {
        EXPECT_EQ(Name(settings, 1), QStringLiteral("力值(N)"));
        EXPECT_EQ(settings.Text(QStringLiteral("SP00")), QStringLiteral("60000"));
        settings.SetValue(QStringLiteral("SP00"), QStringLiteral("250000"));
        settings.accept();
    });
    EXPECT_EQ(FileValue(file, QStringLiteral("UICHARTAXIS/SP00")), QStringLiteral("250000"));

    // Cancelled: nothing changes.
    Settings([](TfrmAxisSettings& settings) { settings.SetValue(QStringLiteral("TIME"), QStringLiteral("5")); });
    EXPECT_EQ(FileValue(file, QStringLiteral("UICHARTAXIS/TIME")), QStringLiteral("100"));
    EXPECT_EQ(run->AxisList()->Axis(QStringLiteral("TIME"))->GetValue(), QStringLiteral("100"));
}

} // namespace
