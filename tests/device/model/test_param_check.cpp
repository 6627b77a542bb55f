// The reconciliation of the definition with the controller and the
// controller's initialisation, on the simulator inside the test process:
// which rows differ, either side taken and confirmed, reads that fail, and
// the counts of differences per channel.
#include "tests/device/VekFixture.h"

#include "plugins/device/model/SampleParam.h"

#include <algorithm>

namespace {

// Command codes that the initialisation test expects to find in link->Commands(); the codes of
// parameter writes, 0x0100 and above, are filtered out there, so only these short commands are
// compared.
constexpr quint16 kClearCommands = 0x000A;
constexpr quint16 kUpload = 0x000B;
constexpr quint16 kZeroChannel = 0x0002;
constexpr quint16 kClearErrorBits = 0x000E;

// The rows whose two sides differ, as "channel group key", CALI codes as "... key code".
QStringList DifferingRows(const TVekParamCheck& check)
{
    QStringList rows;
    for (int c = 0; c < check.ChannelCount(); ++c) {
        const TCheckChannel& channel = check.Channel(c);
        for (const TCheckGrid& grid : channel.Grids)
            for (const TCheckRow& row : grid.Rows) {
                // Each row is labelled channel key, group key and row key separated by spaces,
                // e.g. "SP00 CTRL CTRL00", which is the form the tests compare against.
                const QString at = channel.Param->StoredKey() + u' ' + grid.GroupKey + u' ' + row.Key;
                // An empty side counts as 0, so a row the controller lacks differs only when the
                // program's value is not zero. For example, CTRL07 = 5 against an empty device
                // side gives 5 != 0, so the row is listed.
                const auto number = [](const QString& text) { return text.isEmpty() ? 0.0 : text.toDouble(); };
                // The two sides are compared as numbers, not as text, so "20" and "20.0" agree.
                if (number(row.Program) != number(row.Device))
                    rows << at;
                // Calibration grids also carry raw codes beside the forces, and a differing code
                // is listed as a separate " code" entry. A CALI row can therefore appear once,
                // twice or not at all.
                if (grid.IsCali() && number(row.ProgramCode) != number(row.DeviceCode))
                    rows << at + QStringLiteral(" code");
            }
    }
    return rows;
}

class ParamCheck : public VekFixture
{
protected:
    // Filled when the window opens, before `then` runs, so it keeps the differences as first shown
    // even if `then` takes a side and confirms.
    QStringList shownRows;  // the differing rows of the window as it opened
    void WatchWindow(std::function<void(TVekParamCheck&)> then = {})
    {
        // The fixture calls onWindow when the check window opens, so a test must call WatchWindow
        // before Open for it to take effect.
        onWindow = [this, then](TVekParamCheck& check) {
            shownRows = DifferingRows(check);
            if (then)
                then(check);
        };
    }
    // Reads one controller value through a member pointer to an adapter getter. If the read fails,
    // the failure is recorded and -1 is returned.
    qint64 Query(bool (TVekAdapter::*read)(int, qint64&), int channel)
    {
        qint64 value = -1;
        EXPECT_TRUE((device->ControllerObject().Adapter().*read)(channel, value));
        return value;
    }
};

TEST_F(ParamCheck, AnAgreeingControllerShowsNoWindowAndIsInitialised)
{
    Open({}, {}, false);
    ASSERT_TRUE(device->Connect(QString(), 0, QString()));
    // Cleared after connecting so that only the commands sent by CheckParam are counted.
    link->Writes.clear();
    EXPECT_TRUE(device->CheckParam());
    EXPECT_EQ(windows, 0);
    EXPECT_EQ(device->Link().CheckResult(), 0);
    EXPECT_TRUE(link->Sim().Uploading()) << "the initialisation turns the upload on";
    std::vector<quint16> commands = link->Commands();
    // Dropping codes at or above 0x0100 leaves the sequence: upload off for the read, then clear
    // commands, a zero for each of the two channels, clear error bits, and upload on.
    commands.erase(std::remove_if(commands.begin(), commands.end(), [](quint16 code) { return code >= 0x0100; }),
                   commands.end());
    EXPECT_EQ(commands,
              std::vector<quint16>({kUpload, kClearCommands, kZeroChannel, kZeroChannel, kClearErrorBits, kUpload}))
        << "the upload stopped for the reading; then the initialisation's five commands";
    EXPECT_EQ(stand.window.waits, QStringList({"读取压力试验机", "初始化参数"}));
}

TEST_F(ParamCheck, TheWindowListsExactlyTheRowsThatDiffer)
{
    WatchWindow();
    // Three values differ from the definition: channel 0's MaxValve, channel 1's EntryValue, and
    // the force of the fifth CALI point (301000 rather than 300000). The codes match, so CALI04 is
    // listed without " code".
    Open(SimWith({"0:MaxValve=25000", "1:EntryValue=20000", "0:CALI=600000:60000,1200000:120000,1800000:180000,"
                                                            "2400000:240000,3000000:301000"}));
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(shownRows, QStringList({"SP00 CTRL CTRL00", "SP00 CALI CALI04", "SP01 MASTER MASTER01"}));
    // Closing the window without a choice leaves the three differing rows counted in the result.
    EXPECT_EQ(device->Link().CheckResult(), 3) << "the window was closed without a choice";
    EXPECT_TRUE(link->Sim().Uploading()) << "initialised all the same";
}

TEST_F(ParamCheck, TheProgramSideWrittenToTheController)
{
    WatchWindow([](TVekParamCheck& check) {
        check.UseProgram();
        EXPECT_TRUE(check.Confirm());
        EXPECT_EQ(check.DiffCount(), 0);
    });
    // Only the first PID entry differs (101 against the file's 100), so taking the program side
    // must write 100 back to the controller.
    Open(SimWith({"0:MaxValve=25000", "1:EntryValue=20000", "1:PID=101,20,5,0,1000,500,0,0,150,30,5,0,1000,500,0,"
                                                            "0,200,40,5,0,1000,500,0,0"}));
    EXPECT_EQ(device->Link().CheckResult(), 0);
    EXPECT_EQ(Query(&TVekAdapter::GetMaxValve, 0), 30000);
    // The file stores the entry force in kN and the controller in N, so the program's 10 is
    // written as 10000.
    EXPECT_EQ(Query(&TVekAdapter::GetEntryValue, 1), 10000);
    Vek::TPidTable pid{};
    ASSERT_TRUE(device->ControllerObject().Adapter().GetPID(1, pid));
    EXPECT_EQ(pid[0], 100);
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/CTRL/CTRL00")), "30000") << "the file keeps its values";
    EXPECT_TRUE(device->CheckParam()) << "read again, nothing differs";
    // Still 1: the second CheckParam found no difference and opened no window.
    EXPECT_EQ(windows, 1);
}

TEST_F(ParamCheck, TheDeviceSideStoredInTheDefinition)
{
    WatchWindow([](TVekParamCheck& check) {
        check.UseDevice();
        EXPECT_TRUE(check.Confirm());
    });
    Open(SimWith({"0:MaxValve=25000", "1:EntryValue=20000"}));
    EXPECT_EQ(device->Link().CheckResult(), 0);
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/CTRL/CTRL00")), "25000");
    // The controller's 20000 N is stored as "20", divided into the channel's kN.
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP01/MASTER/MASTER01")), "20") << "in the channel's unit, kN";
    EXPECT_EQ(device->Samples().Channel(1)->GetChildByKey("MASTER")->GetChildValue("MASTER01"), "20");
    EXPECT_EQ(Query(&TVekAdapter::GetMaxValve, 0), 25000);
}

TEST_F(ParamCheck, AShorterCalibrationTableEndsAtItsFirstZeroRow)
{
    WatchWindow([](TVekParamCheck& check) {
        check.UseDevice();
        EXPECT_TRUE(check.Confirm());
    });
    // The controller holds only two calibration points. Taking the device side rewrites the file's
    // CALI group down to those two points.
    Open(SimWith({"0:CALI=600000:60000,1200000:120000"}));
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/CALI/CALI01"), "code"), "1200000");
    pugi::xml_document document;
    LoadXMLFile(document, file);
    // Counts the children of the CALI node to show that rows after the first zero row were
    // dropped, not kept with zero values.
    EXPECT_EQ(std::distance(NodeByKeys(document, QStringLiteral("SAMPLELIST/SP00/CALI")).children().begin(),
                            NodeByKeys(document, QStringLiteral("SAMPLELIST/SP00/CALI")).children().end()),
              2);
    EXPECT_EQ(device->Samples().Channel(0)->CaliPoints().Count, 2) << "the kept points follow";
}

TEST_F(ParamCheck, AFailedFirstReadIsReportedAndTheWindowOpensWithoutDeviceValues)
{
    WatchWindow([](TVekParamCheck& check) {
        // The failed read leaves the device column empty, so every row counted at the start of
        // each channel counts as a difference.
        EXPECT_EQ(check.Channel(0).Grids[0].Rows[0].Device, QString());
        EXPECT_EQ(check.DiffCount(), check.Channel(0).StartCount() + check.Channel(1).StartCount());
    });
    TSimOptions options;
    // Dropping the first reply makes the first read, GetMaxValve, fail.
    options.DropReplyFirst = 1;
    Open(options);
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(stand.dialog.calls.contains("message: 读取参数失败:GetMaxValve"))
        << stand.dialog.calls.join("; ").toStdString();
    EXPECT_NE(device->Link().CheckResult(), 0);
}

TEST_F(ParamCheck, EachChannelCountsItsOwnRows)
{
    WatchWindow();
    Open({}, [](pugi::xml_document& d) {
        // CTRL07 is added to channel 1 only. The controller has no such row, so it is the single
        // difference and belongs to SP01 alone.
        pugi::xml_node extra = NodeByKeys(d, QStringLiteral("SAMPLELIST/SP01/CTRL")).append_child("ITEM");
        extra.append_attribute("key").set_value("CTRL07");
        extra.append_attribute("value").set_value("5");
    });
    EXPECT_EQ(windows, 1) << "the one row the controller lacks is a difference";
    EXPECT_EQ(device->Link().CheckResult(), 1);
    EXPECT_EQ(shownRows, QStringList({"SP01 CTRL CTRL07"}));
}

TEST_F(ParamCheck, AReadValueWithoutItsRowNamesTheKey)
{
    WatchWindow();
    Open({}, [](pugi::xml_document& d) {
        pugi::xml_node ctrl = NodeByKeys(d, QStringLiteral("SAMPLELIST/SP00/CTRL"));
        // Removing CTRL03 leaves a value read from the controller with no row to hold it, and the
        // reported message must name that key.
        ctrl.remove_child(FindNodeByAttr(ctrl, QStringLiteral("key"), QStringLiteral("CTRL03")));
    });
    EXPECT_TRUE(stand.dialog.calls.contains("message: 读取参数失败:找不到参数:CTRL03"))
        << stand.dialog.calls.join("; ").toStdString();
}

TEST_F(ParamCheck, ConfirmingWithARowThatDiffersNeitherSavesNorWrites)
{
    WatchWindow([this](TVekParamCheck& check) {
        link->Writes.clear();
        TCheckMismatch at;
        // The first mismatch is channel 0, grid 3, row 2, which is the PID row holding 101 against
        // 100. The dialog's row number counts from one, so the same row appears there as 3.
        ASSERT_TRUE(check.FindMismatch(at));
        EXPECT_EQ(at.Channel, 0);
        EXPECT_EQ(at.Grid, 3);
        EXPECT_EQ(at.Row, 2);
        // Confirm refuses while any row still differs. Nothing is written to the controller, and
        // the file keeps 100.
        EXPECT_FALSE(check.Confirm());
        EXPECT_TRUE(link->Writes.empty());
    });
    Open(SimWith({"0:PID=101,20,5,0,1000,500,0,0,150,30,5,0,1000,500,0,0,200,40,5,0,1000,500,0,0"}));
    EXPECT_EQ(stand.dialog.calls, QStringList({"info: [PID参数]中第3行不一致!"}));
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/PID/PID02")), "100");
    EXPECT_EQ(device->Link().CheckResult(), 1);
}

TEST_F(ParamCheck, AFailedInitialisationLeavesTheDeviceToBeCheckedAgain)
{
    Open({}, {}, false);
    ASSERT_TRUE(device->Connect(QString(), 0, QString()));
    TSimOptions options;
    options.DropEchoFirst = 4;  // the upload's stop twice, then ClearCommands twice
    link->Restart(options);
    EXPECT_FALSE(device->CheckParam());
    EXPECT_EQ(windows, 0) << "nothing differed";
    // A result of -1, unlike a count of differences, marks the check itself as failed.
    EXPECT_EQ(device->Link().CheckResult(), -1) << "so the next readiness check reconnects";
    EXPECT_TRUE(link->Sim().Uploading()) << "the upload stopped for the check is started again";
}

TEST_F(ParamCheck, TheNotesAreShownAsAQuestion)
{
    Open();
    // Built directly on the device, so ShowNotes can be called without a window opening.
    TVekParamCheck check(*device);
    check.ShowNotes();
    EXPECT_EQ(stand.dialog.calls,
              QStringList({"confirm: 注意事项|1.重新装软件,点击\"数据以设备为准\";\n2.更换控制箱,点击\"数据以软件为准\";\n"
                           "3.最后需点击\"确定\",数据才会更正;\n4.如有不清楚,请点菜单\"售后服务\"联系我们"}));
}

}  // namespace
