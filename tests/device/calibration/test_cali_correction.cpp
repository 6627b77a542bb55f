// The calibration-table correction: the codes a run captured at known forces
// become the channel's table, which then shows those forces; the table is
// written into the channel's element only, sent to the controller and read
// back; the exchange file round-trips, and a malformed one is refused whole.
#include "tests/device/calibration/CalibrationFixture.h"

#include "plugins/device/calibration/VekCaliTable.h"
#include "package/files/PackedXml.h"
#include "plugins/device/model/Controller.h"
#include "plugins/device/model/SampleParam.h"
#include "tests/support/FullMedium.h"

#include <QTemporaryDir>

#include <sstream>

namespace {

// The definition document as text without the channel SP00's element.
std::string OutsideChannel(const QString& file)
{
    pugi::xml_document document;
    // OutsideChannel is called on the definition file both before and after the table is applied,
    // so comparing the two texts shows whether anything outside SP00 changed.
    EXPECT_TRUE(LoadXMLFile(document, file));
    pugi::xml_node list = document.document_element().child("SAMPLELIST");
    for (pugi::xml_node channel : list.children())
        if (QString::fromUtf8(channel.attribute("key").value()) == QStringLiteral("SP00")) {
            // Only the first SP00 element is removed.
            list.remove_child(channel);
            break;
        }
    std::ostringstream text;
    document.save(text);
    return text.str();
}

class CaliCorrection : public CalibrationFixture
{
protected:
    // Loads channel 0 to the true force (N) and waits until the controller holds it.
    void HoldAt(double force)
    {
        TStepValue step;
        // One control channel serves as the speed, target and hold channel of the step.
        step.SpeedChannel = step.TargetChannel = step.HoldChannel = &device->ControlChannel(0);
        step.Speed = 20000;
        step.Target = force;
        step.Hold = 65535;
        ASSERT_TRUE(device->GetController()->RunStep(step));
        // The loop waits up to 200 ticks for the controller to report holding, then twenty more
        // ticks let the reading settle at the held force.
        for (int i = 0; i < 200 && device->GetController()->GetDeviceState() != dsKeep; ++i)
            RunTick();
        for (int i = 0; i < 20; ++i)
            RunTick();
    }

    TSampleParam& Channel() { return *device->Samples().Channel(QStringLiteral("SP00")); }

    // The run's points as the left side of the correction.
    std::vector<TCaliRow> Captured()
    {
        std::vector<TCaliRow> rows;
        int n = 0;
        for (const auto& row : run->Procedure().Rows())
            rows.push_back({QString::number(++n), row.Check, row.Code});
        return rows;
    }
};

TEST_F(CaliCorrection, CapturedCodesBecomeTheTableThatShowsTheTrueForces)
{
    // The cell reads 0.5 % high: at a true 20 kN the table shows 20.1 kN.
    TSimOptions options;
    // At 10.05 counts/N a true 20000 N gives 201000 counts. The table's 10 counts/N turns that
    // into 20100 N, which is 20.10 kN and 0.50 % high.
    options.Machine.CountsPerNewton = {10.05, 1.0};
    // The controller holds the definition's table, made for a cell of 10 counts/N.
    std::string error;
    // Each pair is a code and a force in N at 10 counts/N, for example 600000 counts for 60000 N.
    EXPECT_TRUE(options.Set("0:CALI=600000:60000,1200000:120000,1800000:180000,2400000:240000,3000000:300000", error))
        << error;
    OpenRun(options, {{QStringLiteral("TEST00"), QStringLiteral("0")}, {QStringLiteral("TEST21"), QStringLiteral("0")}},
            {QStringLiteral("20"), QStringLiteral("40"), QStringLiteral("60")});
    ASSERT_TRUE(run->Run());
    for (double force : {20000.0, 40000.0, 60000.0}) {
        HoldAt(force);
        run->CaliRun().Capture();
    }
    // Three captures advance the point index from 0 to 3.
    ASSERT_EQ(run->CaliRun().PointIndex(), 3);
    EXPECT_EQ(run->Procedure().Rows()[0].Code, QStringLiteral("201000"));
    EXPECT_EQ(run->Procedure().Rows()[0].Measured, QStringLiteral("20.10"));
    EXPECT_EQ(run->Procedure().Rows()[0].Error, QStringLiteral("0.50"));
    // The run has to be back at tsNone before the table is changed.
    ASSERT_TRUE(TickUntil(tsNone, 3));

    // This snapshot of everything outside SP00 is compared after the table is applied.
    const std::string outside = OutsideChannel(file);
    TVekCaliTable table;
    ASSERT_TRUE(table.LoadSystemTable(Channel()));
    ASSERT_EQ(table.Rows.size(), 5u);
    // The three captured rows replace all five rows of the definition's table.
    table.ReplaceAll(Captured());
    table.ApplyToChannel(Channel());

    for (const auto& row : run->Procedure().Rows())
        EXPECT_NEAR(Channel().CodeToValue(row.Code.toInt()), row.Check.toDouble() * 1000, 0.1);
    // The machine still holds a true 60 kN, which the channel now shows.
    Ticks(2);
    // The simulator still reads 60000 N × 10.05 = 603000 counts, and the new table shows that as
    // 60000 N.
    EXPECT_NEAR(Force(0), 60000.0, 1.0);

    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/CALI/CALI00"), "code"), QStringLiteral("201000"));
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/CALI/CALI02"), "value"), QStringLiteral("60"));
    EXPECT_EQ(OutsideChannel(file), outside);

    // The table is zero-initialised, so any slot that GetCALI leaves unfilled compares equal to a
    // default point.
    Vek::TCaliTable sent{};
    ASSERT_TRUE(device->ControllerObject().Adapter().GetCALI(0, sent));
    EXPECT_EQ(sent[0], (Vek::TCaliPoint{20000, 201000}));
    EXPECT_EQ(sent[2], (Vek::TCaliPoint{60000, 603000}));
    // Only three rows were applied, so the fourth slot stays a default point.
    EXPECT_EQ(sent[3], Vek::TCaliPoint{});
}

TEST_F(CaliCorrection, CorrectingMatchingPointsKeepsTheOthers)
{
    OpenRun(TSimOptions(), {}, {QStringLiteral("60"), QStringLiteral("150"), QStringLiteral("180")});
    TVekCaliTable table;
    ASSERT_TRUE(table.LoadSystemTable(Channel()));
    // Rows are matched by force. The 60 row takes 600100. 150 is not in the table, the 180 row
    // keeps its code because the given code is empty, and "x" matches nothing.
    table.CorrectMatching({{"1", "60", "600100"}, {"2", "150", "1500000"}, {"3", "180", ""}, {"4", "x", "5"}});
    EXPECT_EQ(table.Rows[0].Code, QStringLiteral("600100"));
    EXPECT_EQ(table.Rows[1].Code, QStringLiteral("1200000"));
    EXPECT_EQ(table.Rows[2].Code, QStringLiteral("1800000"));
    table.Rows.resize(2);
    table.AddRow();
    table.Rows[2].Value = QStringLiteral("180");
    // The line through (60, 600100) and (120, 1200000) rises 9998.33 counts per kN, so 180 gives
    // 1200000 + 60 × 9998.33 = 1799900.
    table.ExtendCodes();  // on the line through rows 0 and 1
    EXPECT_EQ(table.Rows[2].Code, QStringLiteral("1799900"));
}

TEST_F(CaliCorrection, ExchangeFileRoundTripsAndMalformedFilesChangeNothing)
{
    OpenRun(TSimOptions(), {}, {QStringLiteral("60"), QStringLiteral("120")});
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("SP00.xml"));
    TVekCaliTable table;
    ASSERT_TRUE(table.LoadSystemTable(Channel()));
    table.Rows[1].Value = QStringLiteral("120.5");
    // With factor 1000 the forces are written in N, so 120.5 becomes 120500.
    const QStringList lines = VekCaliFile::Lines(QStringLiteral("SP00"), Channel().GetDisplay(), table.Rows, 1000);
    EXPECT_EQ(lines[0], QStringLiteral("SP00=300kN通道"));
    EXPECT_EQ(lines[1], QStringLiteral("60000=600000"));
    EXPECT_EQ(lines[2], QStringLiteral("120500=1200000"));
    VekCaliFile::Write(name, lines);
    const VekCaliFile::TImport back = VekCaliFile::Read(name, 1000);
    EXPECT_EQ(back.Name, QStringLiteral("SP00"));
    ASSERT_EQ(back.Rows.size(), table.Rows.size());
    for (size_t i = 0; i < back.Rows.size(); ++i) {
        EXPECT_EQ(back.Rows[i].Code, table.Rows[i].Code);
        // The forces are compared as numbers, so a different text form of the same value still
        // passes.
        EXPECT_EQ(back.Rows[i].Value.toDouble(), table.Rows[i].Value.toDouble()) << i;
    }

    struct Case
    {
        const char* content;
        const char* error;
    };
    const Case cases[]{
        {"SP00=x\r\n60000=600000\r\nabc=1200000\r\n", "第3行有误"},
        {"SP00=x\r\n60000=600000.5\r\n", "第2行有误"},
        {"SP00=x\r\n60000\r\n", "第2行有误"},
        {"SP00=x\r\n60000=9999999999\r\n", "第2行有误"},
        {"SP00=x\r\n60000=600000\r\n50000=700000\r\n70000=800000\r\n", "校准点必须连续递增或递减!"},
        {"", "第1行有误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        QFile bad(name);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write(c.content);
        bad.close();
        try {
            VekCaliFile::Read(name, 1000);
            // Reaching this line means Read returned without an exception.
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.error))) << e.Message().toStdString();
        }
    }
    {
        // No calibration file: far larger than a name and fifteen points.
        QFile large(name);
        ASSERT_TRUE(large.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // These are 70000 bytes without a line break.
        large.write(QByteArray(70000, '1'));
        large.close();
        try {
            VekCaliFile::Read(name, 1000);
            ADD_FAILURE() << "a file of 70,000 bytes was accepted";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8("文件过大"))) << e.Message().toStdString();
        }
    }
    QString sixteen = QStringLiteral("SP00=x\r\n");
    // Sixteen points is one more than the fifteen the point list allows.
    for (int i = 1; i <= 16; ++i)
        sixteen += QStringLiteral("%1=%2\r\n").arg(i * 1000).arg(i * 10000);
    QFile many(name);
    ASSERT_TRUE(many.open(QIODevice::WriteOnly | QIODevice::Truncate));
    many.write(sixteen.toUtf8());
    many.close();
    EXPECT_THROW(VekCaliFile::Read(name, 1000), Exception);
}

// An exchange file written over one on a full disk: the old file keeps its
// bytes (none is cut to nothing) and the message names the file and why.
TEST(CaliExchangeFile, AFileOnAFullDiskKeepsItsBytesAndNamesTheCause)
{
    QTemporaryDir dir;
    const QByteArray old = "SP00=300kN通道\r\n60000=600000\r\n";
    // The callback puts the old file onto the medium before the test writes over it.
    fakes::FullMedium full(dir.filePath(QStringLiteral("full")), [&old](const QString& folder) {
        QFile file(folder + QStringLiteral("/SP00.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    });
    // Without a mounted medium there is no full disk to test against.
    if (!full.Mounted())
        GTEST_SKIP() << "this machine does not let the test mount";
    const QString name = dir.filePath(QStringLiteral("full/SP00.txt"));
    try {
        VekCaliFile::Write(name, {QStringLiteral("SP00=300kN通道"), QStringLiteral("120500=1200000")});
        ADD_FAILURE() << "written";
    } catch (const Exception& e) {
        // The message has to begin with the file's name and the cause, while the text after the
        // parenthesis is left open.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("文件无法写入: %1: 磁盘已满 (").arg(name))) << qPrintable(e.Message());
    }
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The failed write leaves the old bytes unchanged.
    EXPECT_EQ(file.readAll(), old);
}

TEST_F(CaliCorrection, ABadTableIsNeitherSavedNorSent)
{
    OpenRun(TSimOptions(), {}, {QStringLiteral("60"), QStringLiteral("120")});
    const QString before = FileValue(file, QStringLiteral("SAMPLELIST/SP00/CALI/CALI01"), "code");
    TVekCaliTable table;
    ASSERT_TRUE(table.LoadSystemTable(Channel()));
    // A code of "12.5" is not a whole number, so ApplyToChannel throws.
    table.Rows[1].Code = QStringLiteral("12.5");
    // Earlier writes are cleared so that any command found afterwards could only come from
    // ApplyToChannel.
    link->Writes.clear();
    EXPECT_THROW(table.ApplyToChannel(Channel()), Exception);
    // The file, the channel's element and the controller all stay as they were.
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/CALI/CALI01"), "code"), before);
    EXPECT_EQ(Channel().GetChildByKey(QStringLiteral("CALI"))->GetChild(1)->GetAttrValue(QStringLiteral("code")), before);
    EXPECT_TRUE(link->Commands().empty());
}

} // namespace
