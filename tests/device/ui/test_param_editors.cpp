// The channel parameter editors on a device of the simulator: which group
// gets which editor, what the grids show, what they refuse, and the send of
// a container: only the edited groups' elements written, the values read
// back from the controller.
#include "tests/device/VekFixture.h"

#include "plugins/device/model/ParamValueCheck.h"
#include "plugins/device/ui/params/GroupTabs.h"
#include "plugins/device/ui/params/TfrmUIDeviceParamAll.h"
#include "plugins/device/ui/params/TfrmUISPCALI.h"
#include "plugins/device/ui/params/TfrmUISPKeyValue.h"
#include "plugins/device/ui/params/TfrmUISampleParam.h"
#include "tests/support/Screenshot.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>

// Lists print as their texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

// Gives an empty string for a cell that has no item, so a check on a missing cell fails as a
// mismatch instead of dereferencing null.
QString Text(QTableWidget* grid, int row, int column)
{
    QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// The cell must already hold an item, because the item is written to directly; only cells that the
// editor filled can be set this way.
void SetText(QTableWidget* grid, int row, int column, const QString& text)
{
    grid->item(row, column)->setText(text);
}

// Only visible tabs are collected, in tab order, so a page that is hidden does not appear in the
// expected lists.
QStringList TabTexts(QTabWidget* pages)
{
    QStringList texts;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->isTabVisible(i))
            texts << pages->tabText(i);
    return texts;
}

// A panel of the device, closed (and freed) at the end of the test.
template <class T>
struct TPanel
{
    // Null when the given interface is null or is not a T; the destructor then closes nothing, and
    // tests assert on it before they use the panel.
    T* form = nullptr;
    explicit TPanel(IUI* ui)
        : form(dynamic_cast<T*>(ui))
    {
    }
    // CloseUI runs first; then deferred deletions are flushed, so any widget released with
    // deleteLater is destroyed here rather than waiting for an event loop that the test never
    // runs.
    ~TPanel()
    {
        if (form)
            form->CloseUI();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Gives form without a check, so a panel whose cast failed must not be used through it.
    T* operator->() const { return form; }
};

class ParamEditors : public VekFixture
{
protected:
    // Dereferences the channel pointer without a check, so the index must name an existing
    // channel.
    TSampleParam& Channel(int index) { return *device->Samples().Channel(index); }
    // Copies the dialog calls recorded by the stand; tests that compare it clear the record first.
    QStringList Errors() { return stand.dialog.calls; }
};

// Each case pairs a group key with the objectName of the editor it should get; a null editor means
// GetUIs must return null. Both "master" and "Cali" find editors, so the lookup accepts these case
// variants of the keys.
TEST_F(ParamEditors, EachOfTheFourGroupsHasItsEditorAndNoOtherGroupHasOne)
{
    Open({}, {}, false);
    TSampleParam& channel = Channel(0);
    const struct
    {
        const char* group;
        const char* editor;
    } cases[] = {{"CTRL", "TfrmUISPCTRL"}, {"master", "TfrmUISPMASTER"}, {"Cali", "TfrmUISPCALI"},
                 {"PID", "TfrmUISPPID"},   {"TEST", nullptr},           {"SPEED", nullptr},
                 {"NOSUCH", nullptr},      {"", nullptr}};
    for (const auto& c : cases) {
        IUI* ui = channel.GetUIs(QString::fromLatin1(c.group));
        EXPECT_EQ(ui != nullptr, c.editor != nullptr) << c.group;
        if (!ui)
            continue;
        EXPECT_EQ(ui->GetControl()->objectName(), QString::fromLatin1(c.editor));
        EXPECT_FALSE(ui->IsDisplay());
        // Each editor is closed as soon as it has been checked, and the deferred deletions are
        // flushed once after the loop.
        ui->CloseUI();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    TSampleParam alone;  // a channel read on its own has no device to make editors
    alone.Append(QStringLiteral("CTRL"));
    // The detached channel has a CTRL group yet gets neither a group editor nor a channel panel.
    EXPECT_EQ(alone.GetUIs(QStringLiteral("CTRL")), nullptr);
    EXPECT_EQ(alone.GetUI(), nullptr);
}

TEST_F(ParamEditors, TheChannelPanelShowsItsGroupTabsWithTheSecondActive)
{
    Open({}, {}, false);
    // GetUI(0) builds the panel for channel 0, whose KDV must be that same channel object.
    TPanel<TfrmUISampleParam> panel(device->Samples().GetUI(0));
    ASSERT_TRUE(panel.form);
    EXPECT_EQ(panel->GetKDV(), &Channel(0));
    EXPECT_EQ(TabTexts(panel->Pages()), QStringList({"校准表", "阀口参数", "主要参数", "PID参数"}));
    // Four visible tabs, with the current index 1, so the second tab opens first rather than the
    // first one.
    EXPECT_EQ(panel->Pages()->currentIndex(), 1);
    // LoadData fills the grids; the grid checks and the screenshot below depend on it.
    ASSERT_TRUE(panel->LoadData());
    panel->resize(420, 460);
    SaveScreenshot(*panel.form, QStringLiteral("TfrmUISampleParam"));

    // Editor(2) is the third tab's editor, matching the tab order above. Column 1 is hidden, and
    // column 0 holds a 1-based sequence number: row 1 shows "2".
    auto* master = dynamic_cast<TfrmUISPKeyValue*>(panel->Tabs().Editor(2));
    ASSERT_TRUE(master);
    QTableWidget* grid = master->Grid();
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "序号");
    EXPECT_TRUE(grid->isColumnHidden(1));
    EXPECT_EQ(Text(grid, 1, 0), "2");
    EXPECT_EQ(Text(grid, 1, 2), "入口力值(kN)");
    EXPECT_EQ(Text(grid, 0, 3), "300");
    // The name column is 120 wide here but 150 in the CTRL editor, so the width is set per group.
    EXPECT_EQ(grid->columnWidth(2), 120);

    auto* ctrl = dynamic_cast<TfrmUISPKeyValue*>(panel->Tabs().Editor(1));
    ASSERT_TRUE(ctrl);
    EXPECT_EQ(ctrl->Grid()->rowCount(), 7);
    EXPECT_EQ(Text(ctrl->Grid(), 6, 2), "保护系数");
    EXPECT_EQ(ctrl->Grid()->columnWidth(2), 150);
}

TEST_F(ParamEditors, MasterShowsOnlyTheKeysUpToMaster01AndCtrlEditsDp10WithACheckBox)
{
    // The second argument of Open edits the XML before it is loaded: a MASTER02 item and a dp10
    // item with the value "True" are added.
    Open({}, [](pugi::xml_document& d) {
        pugi::xml_node master = NodeByKeys(d, QStringLiteral("SAMPLELIST/SP00/MASTER"));
        pugi::xml_node extra = master.append_child("ITEM");
        extra.append_attribute("key") = "MASTER02";
        extra.append_attribute("value") = "7";
        pugi::xml_node dp10 = NodeByKeys(d, QStringLiteral("SAMPLELIST/SP00/CTRL")).append_child("ITEM");
        dp10.append_attribute("key") = "dp10";
        dp10.append_attribute("chs") = "双泵";
        dp10.append_attribute("value") = "True";
    }, false);
    TPanel<TfrmUISPKeyValue> master(Channel(0).GetUIs(QStringLiteral("MASTER")));
    // Still two rows although MASTER02 exists, so keys after MASTER01 are left out of the grid.
    EXPECT_EQ(master->Grid()->rowCount(), 2);

    TPanel<TfrmUISPKeyValue> ctrl(Channel(0).GetUIs(QStringLiteral("CTRL")));
    QTableWidget* grid = ctrl->Grid();
    // dp10 comes after the seven CTRL rows; its "True" is shown as a checked box in column 3
    // instead of as text.
    ASSERT_EQ(grid->rowCount(), 8);
    EXPECT_EQ(grid->item(7, 3)->checkState(), Qt::Checked);
    grid->item(7, 3)->setCheckState(Qt::Unchecked);
    ASSERT_TRUE(ctrl->CheckData());
    ASSERT_TRUE(ctrl->SaveData());
    // Unchecking and saving stores "False"; the lookup by "DP10" finds the item that was written
    // as "dp10".
    EXPECT_EQ(Channel(0).GetChildByKey(QStringLiteral("CTRL"))->GetChildValue(QStringLiteral("DP10")), "False");
}

// Values the controller cannot take are refused in the editor, naming the row.
TEST_F(ParamEditors, KeyValueEditorsRefuseWhatIsNoNumberOrBeyondTheControllersField)
{
    // Each case opens a fresh editor and writes one value into column 3. It then expects either
    // acceptance with no dialog, or refusal with exactly one error dialog and the refused row made
    // current.
    Open({}, {}, false);
    const struct
    {
        const char* group;
        int row;
        const char* value;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {"MASTER", 0, "abc", "最大力值(kN)输入有误!"},
        {"MASTER", 0, "", "最大力值(kN)输入有误!"},
        {"MASTER", 0, "-1", "最大力值(kN)超出控制器可接受的范围(0..4294967)!"},
        {"MASTER", 0, "4294968", "最大力值(kN)超出控制器可接受的范围(0..4294967)!"},
        {"MASTER", 1, "12.5", nullptr},
        {"CTRL", 6, "256", "保护系数超出控制器可接受的范围(0..255)!"},
        {"CTRL", 6, "255", nullptr},
        {"CTRL", 6, "x", "保护系数输入有误!"},  // the last row, but sent to the controller
        {"CTRL", 0, "1e3", nullptr},
        {"PID", 2, "65536", "PID02超出控制器可接受的范围(0..65535)!"},
        {"PID", 0, "4294967.2", nullptr},
        {"PID", 0, "4294967.3", "PID分段1(kN)超出控制器可接受的范围(0..4294967)!"},
    };
    // The PID cases show that the bound is not checked on the integer part alone. 4294967.2 passes
    // while 4294967.3 is refused, though both have the integer part 4294967. "1e3" is accepted as
    // a number.
    for (const auto& c : cases) {
        // Cleared per case so that each comparison sees only the dialogs of this case.
        stand.dialog.calls.clear();
        TPanel<TfrmUISPKeyValue> editor(Channel(0).GetUIs(QString::fromLatin1(c.group)));
        SetText(editor->Grid(), c.row, 3, QString::fromUtf8(c.value));
        // The group and value are streamed so that a failure names its case.
        EXPECT_EQ(editor->CheckData(), c.error == nullptr) << c.group << ' ' << c.value;
        EXPECT_EQ(Errors(), c.error ? QStringList({QStringLiteral("error: ") + QString::fromUtf8(c.error)})
                                    : QStringList())
            << c.group << ' ' << c.value;
        // The current row is only checked on refusal, since an accepted value moves no focus.
        if (c.error) {
            EXPECT_EQ(editor->Grid()->currentRow(), c.row);
        }
    }
}

// An added CTRL07 row with an empty value becomes row 7. Free text there passes, but the same text
// in row 6 is refused, although row 6 is refused even when it is the last row. Whether the last
// row is checked therefore depends on its key, not on its position.
TEST_F(ParamEditors, ALastCtrlRowThatIsNotSentIsLeftFree)
{
    Open({}, [](pugi::xml_document& d) {
        pugi::xml_node extra = NodeByKeys(d, QStringLiteral("SAMPLELIST/SP00/CTRL")).append_child("ITEM");
        extra.append_attribute("key") = "CTRL07";
        extra.append_attribute("chs") = "备注";
        extra.append_attribute("value") = "";
    }, false);
    TPanel<TfrmUISPKeyValue> ctrl(Channel(0).GetUIs(QStringLiteral("CTRL")));
    SetText(ctrl->Grid(), 7, 3, QStringLiteral("free text"));
    EXPECT_TRUE(ctrl->CheckData());
    SetText(ctrl->Grid(), 6, 3, QStringLiteral("free text"));
    EXPECT_FALSE(ctrl->CheckData());
}

TEST_F(ParamEditors, CaliRowsAreNumberedWithoutGapsAndSavedRenumbered)
{
    // CALI01 and CALI03 are removed and CALI04 is renamed CALI05, which leaves gaps in the keys.
    // The grid still numbers its three rows 1 to 3, and the former CALI04 shows as the third row.
    Open({}, [](pugi::xml_document& d) {
        pugi::xml_node cali = NodeByKeys(d, QStringLiteral("SAMPLELIST/SP00/CALI"));
        cali.remove_child(NodeByKeys(d, QStringLiteral("SAMPLELIST/SP00/CALI/CALI01")));
        cali.remove_child(NodeByKeys(d, QStringLiteral("SAMPLELIST/SP00/CALI/CALI03")));
        NodeByKeys(d, QStringLiteral("SAMPLELIST/SP00/CALI/CALI04")).attribute("key") = "CALI05";
    }, false);
    TPanel<TfrmUISPCALI> cali(Channel(0).GetUIs(QStringLiteral("CALI")));
    QTableWidget* grid = cali->Grid();
    // The column 2 header carries the unit of the force values.
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "值(kN)");
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(QStringList({Text(grid, 2, 0), Text(grid, 2, 1), Text(grid, 2, 2), Text(grid, 2, 3)}),
              QStringList({"3", "第3点", "300", "3000000"}));
    ASSERT_TRUE(cali->CheckData());
    ASSERT_TRUE(cali->SaveData());
    const TParamAttrItem* group = Channel(0).GetChildByKey(QStringLiteral("CALI"));
    ASSERT_EQ(group->Count(), 3);
    // Saving renumbers the keys from CALI00, so the third child, which was stored as CALI05, is
    // now CALI02.
    EXPECT_EQ(group->GetChild(2)->StoredKey(), "CALI02");
    EXPECT_EQ(group->GetChild(2)->GetValue(), "300");
    EXPECT_EQ(group->GetChild(2)->GetAttrValue(QStringLiteral("code")), "3000000");
    // The CALI group's own value is untouched by the renumbering.
    EXPECT_EQ(group->GetValue(), "0") << "the zero code stays";
}

TEST_F(ParamEditors, CaliMenuAddsDeletesTheLastAndDropsRowsWithoutForce)
{
    Open({}, {}, false);
    TPanel<TfrmUISPCALI> cali(Channel(0).GetUIs(QStringLiteral("CALI")));
    QTableWidget* grid = cali->Grid();
    QStringList menu;
    for (QAction* action : cali->PopupMenu()->actions())
        menu << action->text();
    EXPECT_EQ(menu, QStringList({"增加校准点", "删除校准点", "清除空值行"}));

    // Adding appends a row after the five existing ones and labels it with the next number, 第6点.
    cali->mniN1Click();
    ASSERT_EQ(grid->rowCount(), 6);
    EXPECT_EQ(Text(grid, 5, 1), "第6点");
    grid->setCurrentCell(1, 2);
    cali->mniN2Click();
    EXPECT_EQ(grid->rowCount(), 5) << "the last row goes, not the focused one";
    // After the delete, row 4 still shows 300, the last force of the original table; the focused
    // row 1 is untouched.
    EXPECT_EQ(Text(grid, 4, 2), "300");

    SetText(grid, 1, 2, QString());  // no force: dropped
    SetText(grid, 3, 3, QString());  // no code: kept
    // Dropping only looks at the force column: the row with the empty force goes, the row with the
    // empty code stays, and the rows below move up, so 180 is now at row 1.
    cali->mniN4Click();
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(Text(grid, 1, 2), "180");
    EXPECT_FALSE(cali->CheckData()) << "the empty code is refused";
    // The refusal names the row that had the label 第4点 before the drop.
    EXPECT_EQ(Errors(), QStringList({"error: 第4点输入有误!"}));

    // Four deletions on four rows leave one row, because the last remaining row is kept.
    for (int i = 0; i < 4; ++i)
        cali->mniN2Click();
    EXPECT_EQ(grid->rowCount(), 1) << "a single row is never deleted";
}

TEST_F(ParamEditors, CaliCheckRefusesTablesTheControllerCannotUse)
{
    Open({}, {}, false);
    const struct
    {
        std::vector<std::pair<const char*, const char*>> rows;
        const char* error;
        int row;
    } cases[] = {
        {{{"60", "600000"}, {"120", "1200000"}}, nullptr, -1},
        {{{"120", "1200000"}, {"60", "600000"}}, nullptr, -1},  // falling is fine
        {{{"60", "600000"}}, "校准点不能小于2点", -1},
        {{{"60", "600000"}, {"60", "1200000"}}, "校准点必须连续递增或递减!", -1},
        {{{"60", "600000"}, {"120", "600000"}}, "校准点必须连续递增或递减!", -1},
        {{{"60", "600000"}, {"120", "1200000"}, {"90", "1800000"}}, "校准点必须连续递增或递减!", -1},
        {{{"60", "600000"}, {"12a", "1200000"}}, "第2点输入有误!", 1},
        {{{"60", "600000"}, {"120", "1200000.5"}}, "第2点输入有误!", 1},
        {{{"60", "600000"}, {"120", "3000000000"}}, "第2点输入有误!", 1},
        {{{"60", "600000"}, {"5000000", "1200000"}}, "第2点超出控制器可接受的范围!", 1},
    };
    for (const auto& c : cases) {
        stand.dialog.calls.clear();
        // Each case shrinks the table to one row, which works because deleting stops at one, then
        // grows it to the case's size and fills the force in column 2 and the code in column 3.
        TPanel<TfrmUISPCALI> cali(Channel(0).GetUIs(QStringLiteral("CALI")));
        QTableWidget* grid = cali->Grid();
        while (grid->rowCount() > 1)
            cali->mniN2Click();
        for (size_t i = 1; i < c.rows.size(); ++i)
            cali->mniN1Click();
        for (size_t i = 0; i < c.rows.size(); ++i) {
            SetText(grid, int(i), 2, QString::fromLatin1(c.rows[i].first));
            SetText(grid, int(i), 3, QString::fromLatin1(c.rows[i].second));
        }
        // The row count is streamed to tell the cases apart.
        EXPECT_EQ(cali->CheckData(), c.error == nullptr) << c.rows.size();
        EXPECT_EQ(Errors(), c.error ? QStringList({QStringLiteral("error: ") + QString::fromUtf8(c.error)})
                                    : QStringList());
        // Only the cases with a bad row expect focus; ordering errors such as too few points or no
        // steady rise or fall leave the current row unchecked.
        if (c.row >= 0) {
            EXPECT_EQ(grid->currentRow(), c.row);
        }
    }

    // CheckCaliRows is called directly with 1000 as its second argument. Sixteen rows with forces
    // 10 to 160 and codes 1 to 16 give the too-many message; after dropping one, the empty message
    // means the fifteen rows are accepted.
    std::vector<TCaliGridRow> sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back({QStringLiteral("第%1点").arg(i + 1), QString::number(10 * (i + 1)), QString::number(i + 1)});
    EXPECT_EQ(CheckCaliRows(sixteen, 1000).Message, "校准点不能多于15点");
    sixteen.pop_back();
    EXPECT_EQ(CheckCaliRows(sixteen, 1000).Message, "");
}

// The send of the channel panel: the edited groups' elements written (and
// nothing else of the channel), the groups sent and read back by query.
TEST_F(ParamEditors, SavingTheChannelPanelWritesItsGroupsAndSendsThem)
{
    // Open() runs with its defaults here, and waits are cleared so that only the waits of the send
    // are compared.
    Open();
    stand.window.waits.clear();
    TPanel<TfrmUISampleParam> panel(device->Samples().GetUI(0));
    ASSERT_TRUE(panel->LoadData());
    auto* master = dynamic_cast<TfrmUISPKeyValue*>(panel->Tabs().Editor(2));
    auto* cali = dynamic_cast<TfrmUISPCALI*>(panel->Tabs().Editor(0));
    // Master row 0 and calibration row 4 (force and code) are the only edits in the editors.
    SetText(master->Grid(), 0, 3, QStringLiteral("250"));
    SetText(cali->Grid(), 4, 2, QStringLiteral("310"));
    SetText(cali->Grid(), 4, 3, QStringLiteral("3100000"));
    // A value changed in memory outside the editors stays out of the file.
    Channel(0).GetChildByKey(QStringLiteral("TEST"))->GetChildByKey(QStringLiteral("TEST02"))->SetValue("99");

    ASSERT_TRUE(panel->CheckData());
    ASSERT_TRUE(panel->SaveData());
    // The send shows one wait message, named after the channel.
    EXPECT_EQ(stand.window.waits, QStringList({"下发300kN通道"}));
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/MASTER/MASTER00")), "250");
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/CALI/CALI04")), "310");
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/CALI/CALI04"), "code"), "3100000");
    // TEST02 keeps its file value of 10 although memory holds 99, so only the groups shown in the
    // editors are written.
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/TEST/TEST02")), "10");

    EXPECT_TRUE(link->Sim().Uploading()) << "the upload is on again";
    TVekAdapter& adapter = device->ControllerObject().Adapter();
    qint64 maxValue = 0;
    // The adapter reads the values back from the simulated controller. 250 kN is read as 250000,
    // and the calibration force 310 is read as 310000 while its code 3100000 is unchanged.
    ASSERT_TRUE(adapter.GetMaxValue(0, maxValue));
    EXPECT_EQ(maxValue, 250000) << "kN sent in N";
    Vek::TCaliTable table{};
    ASSERT_TRUE(adapter.GetCALI(0, table));
    EXPECT_EQ(table[4].Code, 3100000);
    EXPECT_EQ(table[4].Value, 310000);
    // Channel 1 still reads its own maximum, so the send addressed channel 0 only.
    EXPECT_TRUE(adapter.GetMaxValue(1, maxValue));
    EXPECT_EQ(maxValue, 3000000) << "the other channel untouched";
}

TEST_F(ParamEditors, AFailedSendRaisesAndSwitchesTheUploadBackOn)
{
    Open({}, [](pugi::xml_document& d) {
        pugi::xml_node channel = NodeByKeys(d, QStringLiteral("SAMPLELIST/SP00"));
        // The PID group is removed, so the panel below has three tabs and the send cannot find the
        // group.
        channel.remove_child(NodeByKeys(d, QStringLiteral("SAMPLELIST/SP00/PID")));
    });
    TPanel<TfrmUISampleParam> panel(device->Samples().GetUI(0));
    EXPECT_EQ(panel->Pages()->count(), 3);
    ASSERT_TRUE(panel->LoadData());
    // try/catch is used instead of EXPECT_THROW so that the exception's message can be compared.
    try {
        panel->SaveData();
        ADD_FAILURE() << "a channel without PID cannot be sent";
    } catch (const Exception& e) {
        EXPECT_EQ(ExceptionMessage(e), "找不到参数:PID");
    }
    // Even after the throw, the upload is switched back on.
    EXPECT_TRUE(link->Sim().Uploading()) << "the real-time values keep coming";

    link->Down = true;  // the controller is gone: refused at the first command, nothing written
    auto* master = dynamic_cast<TfrmUISPKeyValue*>(panel->Tabs().Editor(2));
    SetText(master->Grid(), 0, 3, QStringLiteral("250"));
    EXPECT_THROW(panel->SaveData(), Exception);
    // The file keeps 300 because the refusal comes before anything is written.
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/MASTER/MASTER00")), "300");
}

TEST_F(ParamEditors, TheDevicePanelShowsBothChannelsAndPointsAtTheRefusedEditor)
{
    Open({}, {}, false);
    TPanel<TfrmUIDeviceParamAll> panel(device->GetParamUI());
    ASSERT_TRUE(panel.form);
    // The device panel's KDV is the device itself. Its tabs are named per channel, and each
    // channel's inner pages start at index 0, unlike the channel panel, which starts at 1.
    EXPECT_EQ(panel->GetKDV(), static_cast<IKeyDisplayValue*>(device));
    EXPECT_EQ(TabTexts(panel->Pages()), QStringList({"300kN通道", "3000kN通道"}));
    EXPECT_EQ(panel->Tabs(1)->Pages()->currentIndex(), 0);
    ASSERT_TRUE(panel->LoadData());
    panel->resize(440, 500);
    SaveScreenshot(*panel.form, QStringLiteral("TfrmUIDeviceParamAll"));

    auto* cali = dynamic_cast<TfrmUISPCALI*>(panel->Tabs(1)->Editor(0));
    // Force 100 in row 2 breaks the steady rise or fall of channel 1's table; the inner page is
    // then moved away from calibration before the check.
    SetText(cali->Grid(), 2, 2, QStringLiteral("100"));
    panel->Tabs(1)->Pages()->setCurrentIndex(3);
    EXPECT_FALSE(panel->CheckData());
    EXPECT_EQ(Errors(), QStringList({"error: 校准点必须连续递增或递减!"}));
    // On refusal the outer tabs switch to channel 1 and the inner tabs back to the calibration
    // page, so the refused editor is shown.
    EXPECT_EQ(panel->Pages()->currentIndex(), 1);
    EXPECT_EQ(panel->Tabs(1)->Pages()->currentIndex(), 0);
}

}  // namespace
