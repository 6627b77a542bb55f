// The procedure of a calibration without its panel: the check of the run
// parameters and check points, and the error of a captured point.
#include "tests/device/VekFixture.h"

#include "plugins/device/calibration/VekProcedure.h"
#include "plugins/device/model/SampleParam.h"

namespace {

// Builds the procedure directly on channel SP00, with no panel and no run, so its checks and point
// rows are tested alone.
class CalibrationProcedure : public VekFixture
{
protected:
    std::unique_ptr<TVekProcedure> procedure;

    void SetUp() override
    {
        Open(TSimOptions(), {}, false);
        // The dereference requires that the device's samples include channel SP00.
        procedure = std::make_unique<TVekProcedure>(*device->Samples().Channel(QStringLiteral("SP00")));
    }

    // Replaces every row with the given check values and leaves the other three columns empty.
    void SetPoints(const QStringList& points)
    {
        procedure->Rows().clear();
        for (const QString& point : points)
            procedure->Rows().push_back({point, {}, {}, {}});
    }

    // Scans the dialog calls from the newest and returns the text after the seven-character
    // "error: " prefix of the latest error; it returns empty when there is none.
    QString LastError() const
    {
        for (auto it = stand.dialog.calls.crbegin(); it != stand.dialog.calls.crend(); ++it)
            if (it->startsWith(QStringLiteral("error: ")))
                return it->mid(7);
        return QString();
    }
};

TEST_F(CalibrationProcedure, PointsComeFromTheCalibrationTable)
{
    // Without SetPoints, the rows come from the channel's calibration table: five rows, from 60 to
    // 300.
    ASSERT_EQ(procedure->Rows().size(), 5u);
    EXPECT_EQ(procedure->Rows()[0].Check, QStringLiteral("60"));
    EXPECT_EQ(procedure->Rows()[4].Check, QStringLiteral("300"));
}

TEST_F(CalibrationProcedure, CheckRefusesWhatARunCannotUse)
{
    // Sixteen rising points, 10 to 160, one more than the limit of 15.
    const QStringList sixteen = [] {
        QStringList points;
        for (int i = 1; i <= 16; ++i)
            points << QString::number(i * 10);
        return points;
    }();
    struct Case
    {
        const char* name;
        QString mode;
        QString advance;
        QString fast;
        QStringList points;
        QString error;  // empty: accepted
    };
    // TEST00 is the mode. Mode "1" checks the advance, mode "2" checks the fast speed but not the
    // advance, and mode "0" checks neither. Equal neighbours pass, so points only have to be
    // non-decreasing.
    const std::vector<Case> cases{
        {"equal neighbours", "1", "5", "10", {"100", "100", "200"}, ""},
        {"falling", "1", "5", "10", {"100", "90"}, "校准点必须从小到大!"},
        {"empty value", "1", "5", "10", {"100", ""}, "校准点输入有误!"},
        {"not a number", "1", "5", "10", {"abc", "100"}, "校准点输入有误!"},
        {"one point", "1", "5", "10", {"100"}, "校准点数不能少于2点!"},
        {"sixteen points", "1", "5", "10", sixteen, "校准点数不能多于15点!"},
        {"bad advance in auto", "1", "x", "10", {"100", "200"}, "自动切慢速提前值(kN) 输入有错!"},
        {"bad advance in manual", "2", "x", "10", {"100", "200"}, ""},
        {"bad speed in manual", "2", "5", "", {"100", "200"}, "快速加载速度(kN/s) 输入有错!"},
        {"bad speed in display mode", "0", "x", "x", {"100", "200"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        procedure->SetTestValue(QStringLiteral("TEST00"), c.mode);
        procedure->SetTestValue(QStringLiteral("TEST02"), c.fast);
        procedure->SetTestValue(QStringLiteral("TEST04"), c.advance);
        SetPoints(c.points);
        // Clearing the calls before each case lets LastError see only this case's message.
        stand.dialog.calls.clear();
        // The result and the message must agree: true exactly when no error was shown.
        EXPECT_EQ(procedure->CheckTestParams(), c.error.isEmpty());
        EXPECT_EQ(LastError(), c.error);
    }
}

TEST_F(CalibrationProcedure, JudgeAndPointsAreInNewtons)
{
    procedure->SetTestValue(QStringLiteral("TEST00"), QStringLiteral("1"));
    procedure->SetTestValue(QStringLiteral("TEST21"), QStringLiteral("99"));
    // 40.5 kN becomes 40500 N in GetCheckPoints, so every judge value is the kN figure times 1000.
    SetPoints({QStringLiteral("20"), QStringLiteral("40.5")});
    ASSERT_TRUE(procedure->CheckTestParams());
    const TTestJudge& judge = procedure->Judge();
    EXPECT_EQ(judge.UnitSign, QStringLiteral("kN"));
    EXPECT_FLOAT_EQ(judge.EntryValue, 1000.f);
    EXPECT_FLOAT_EQ(judge.FastSpeed, 10000.f);
    EXPECT_FLOAT_EQ(judge.SlowSpeed, 2000.f);
    EXPECT_FLOAT_EQ(judge.Advance, 5000.f);
    EXPECT_EQ(judge.Window, TTestJudge::kBufferSize);  // the window holds 64 samples at most
    EXPECT_EQ(procedure->GetCheckPoints(), (std::vector<float>{20000.f, 40500.f}));
}

TEST_F(CalibrationProcedure, ErrorOfACapturedPoint)
{
    // SetMeasuredPoint takes the row index, the measured value and the code.
    SetPoints({QStringLiteral("0"), QStringLiteral("100")});
    procedure->SetMeasuredPoint(0, QStringLiteral("0.20"), QStringLiteral("2"));
    procedure->SetMeasuredPoint(1, QStringLiteral("101.5"), QStringLiteral("1015000"));
    // A check point of 0 gives "-" instead of a percentage. For 100 against 101.5, (101.5 − 100) /
    // 100 × 100 = 1.50, written with two decimals.
    EXPECT_EQ(procedure->Rows()[0].Error, QStringLiteral("-"));
    EXPECT_EQ(procedure->Rows()[1].Error, QStringLiteral("1.50"));
    // GetPointRows numbers rows from 1, so index 1 reads "2"; row 2 lies past the set points and
    // has an empty Number.
    const auto rows = procedure->GetPointRows();
    EXPECT_EQ(rows[1].Number, QStringLiteral("2"));
    EXPECT_EQ(rows[1].Code, QStringLiteral("1015000"));
    EXPECT_TRUE(rows[2].Number.isEmpty());
    // ClearMeasurements empties the measured values but keeps the check points.
    procedure->ClearMeasurements();
    EXPECT_TRUE(procedure->Rows()[1].Measured.isEmpty());
    EXPECT_EQ(procedure->Rows()[1].Check, QStringLiteral("100"));
}

} // namespace
