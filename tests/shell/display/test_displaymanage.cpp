// The display manager: the display part of App.xml, its registrations, the
// display types of the loaded test and the display type editor.
#include "tests/support/Screenshot.h"
#include "tests/support/Raised.h"
#include "tests/shell/display/DisplayFixture.h"

#include "shell/display/TfrmDispFrame.h"
#include "shell/display/TfrmDispManage.h"
#include "shell/display/TfrmUIDisplay.h"

#include "package/channels/ExportChannelTime.h"
#include "package/startup/OnTimeManager.h"

#include "package/channels/ExportChannelSpeed.h"
#include "package/files/XmlAttribute.h"

#include <QLabel>
#include <QTemporaryDir>

using namespace displaytest;

TEST(DisplayManageFile, MissingPartsOfAppXmlAreNamed)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("App.xml");
    // The cases follow the order in which the loader needs the parts: EXPORTCHANNEL, its TIME
    // item, KDVUI, then its UIDISPLAYH and UIDISPLAYV items. Each case supplies every part before
    // the one it leaves out, so the raised text names that part.
    const struct
    {
        const char* xml;
        const char* error;
    } cases[] = {
        {"<APP key='APP'/>", "not found XML node name EXPORTCHANNEL"},
        {"<APP key='APP'><EXPORTCHANNEL><ITEM key='T'/></EXPORTCHANNEL></APP>",
         "not found XML node name EXPORTCHANNEL child=[TIME]"},
        {"<APP key='APP'><EXPORTCHANNEL><ITEM key='TIME'/></EXPORTCHANNEL></APP>", "not found XML node name KDVUI"},
        {"<APP key='APP'><EXPORTCHANNEL><ITEM key='TIME'/></EXPORTCHANNEL><KDVUI><ITEM key='UIDISPLAYV'/></KDVUI></APP>",
         "not found XML node name KDVUI child=[UIDISPLAYH]"},
        {"<APP key='APP'><EXPORTCHANNEL><ITEM key='TIME'/></EXPORTCHANNEL><KDVUI><ITEM key='UIDISPLAYH'/></KDVUI></APP>",
         "not found XML node name KDVUI child=[UIDISPLAYV]"},
    };
    // Each case overwrites the same App.xml and loads it with a fresh manager, comparing the exact
    // raised text.
    for (const auto& c : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml));
        ASSERT_TRUE(SaveXMLFile(doc, file));
        TDisplayManage manager;
        EXPECT_EQ(RaisedText([&] { manager.LoadFromFile(file); }), QString::fromUtf8(c.error)) << c.xml;
    }
    // A file that does not exist is reported together with its full path.
    TDisplayManage manager;
    EXPECT_EQ(RaisedText([&] { manager.LoadFromFile(dir.filePath("none.xml")); }),
              "file not exists " + dir.filePath("none.xml"));
}

class DisplayManager : public DisplayTest
{
};

// The display types of a test definition. Keys starting with a dot are relative and are completed
// with the test's T1 prefix. The hidden .ECSTRENGTH entry and the entry without a key check what
// the manager keeps and what it drops.
const char* const kTypes = R"(
<EX key="EX"><EXPORTCHANNEL key="EXPORTCHANNEL"><ITEM key="" chs="示值">
  <ITEM key="T1.EC01@SPEED" chs="加载速度" value="T1.EC01" visible="1" iscanzero="1" ectype="2" unittype="FORCE"/>
  <ITEM key=".ECSTRENGTH" visible="0"/>
  <ITEM key=".EXTRA" chs="附加" value="" visible="1" ectype="1" unittype="FORCE"/>
  <ITEM key="" chs="无键"/>
</ITEM></EXPORTCHANNEL></EX>)";

TEST_F(DisplayManager, StartUpRegistersTheTimeChannelAndTheTwoWindowKinds)
{
    TfrmMain& w = Started();
    TDisplayManage& m = w.DisplayManage();
    IChannelManager* channels = sys().ChannelManager();
    ASSERT_GE(channels->IndexOf("APP.TIME"), 0);
    // The lower-case key finds the same channel, so IndexOf matches keys regardless of case.
    EXPECT_EQ(channels->GetItem(channels->IndexOf("app.time")), static_cast<IExportChannel*>(m.TimeChannel()));
    EXPECT_EQ(m.TimeChannel()->GetDisplay(), "系统时间");
    IUIManager* ui = sys().UIManager();
    EXPECT_EQ(ui->GetKDV(ui->IndexOf("APP.UIDISPLAYH"))->GetDisplay(), "横向示窗");
    EXPECT_EQ(ui->GetKDV(ui->IndexOf("APP.UIDISPLAYV"))->GetDisplay(), "纵向示窗");
    // Each request makes another window.
    IUI* a = ui->GetItem(ui->IndexOf("APP.UIDISPLAYH"));
    IUI* b = ui->GetItem(ui->IndexOf("APP.UIDISPLAYH"));
    EXPECT_NE(a, b);
    EXPECT_EQ(m.HWindows().size(), 2u);
    a->CloseUI();
    b->CloseUI();
}

TEST_F(DisplayManager, DisplaysRefreshBeforeTheOtherTimerListeners)
{
    Started();
    FakeChannel& force = AddChannel("T1.EC01", "力值", "FORCE");
    IUIManager* ui = sys().UIManager();
    auto* h = dynamic_cast<TfrmUIDisplay*>(ui->GetItem(ui->IndexOf("APP.UIDISPLAYH")));
    h->AddItem("T1.EC01");
    // A listener appended before the display manager would be: the value it
    // sets in its tick is shown only in the next one.
    struct Probe : IOnTime
    {
        FakeChannel* channel;
        void OnTime(QObject*) override { channel->value += 1000; }
    } probe;
    probe.channel = &force;
    TRegistration listening = AppendOnTime(sys().OnTimeManager(), &probe);
    // The probe runs after the displays within each tick. The first tick therefore shows 0.00, and
    // the 1000 the probe added appears only on the second tick.
    ASSERT_TRUE(Ticks(1));
    EXPECT_EQ(h->Frame(0)->txtDigit()->text(), "0.00");
    ASSERT_TRUE(Ticks(1));
    EXPECT_EQ(h->Frame(0)->txtDigit()->text(), "1000.00");
    h->CloseUI();
}

TEST_F(DisplayManager, TypesMirrorTheChannelsAndTakeTheFileEntries)
{
    TfrmMain& w = Started(kTypes);
    // The test's channels are registered before its display types load.
    w.DisplayManage().OnTestUnloaded();
    AddChannel("T1.EC01", "力值", "FORCE");
    AddChannel("T1.ECSTRENGTH", "应力", "STRESS");
    TDisplayManage& m = w.DisplayManage();
    m.OnTestLoaded();
    QStringList keys;
    for (int i = 0; i < m.DisplayTypes().Count(); ++i)
        keys << m.DisplayTypes().GetParam(i)->GetKey();
    // APP.TIME comes first, then one mirror for each channel in the order the channels were added,
    // then the file entries with their keys completed. The entry with an empty key is not kept.
    EXPECT_EQ(keys, QStringList({"APP.TIME", "T1.EC01", "T1.ECSTRENGTH", "T1.EC01@SPEED", "T1.EXTRA"}));
    EXPECT_TRUE(m.Type("T1.EC01")->Mirror);
    EXPECT_FALSE(m.Type("T1.ECSTRENGTH")->Visible); // hidden by the file
    QStringList menu;
    // The menu lists only visible types, so the stress type the file hides is left out.
    for (const auto& [key, display] : m.VisibleTypes())
        menu << display;
    EXPECT_EQ(menu, QStringList({"系统时间", "力值", "加载速度", "附加"}));

    // The speed type is lent to the channel manager and computes from its source.
    IChannelManager* channels = sys().ChannelManager();
    IExportChannel* speed = channels->GetItem(channels->IndexOf("T1.EC01@SPEED"));
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->ECType(), 2);
    EXPECT_NE(dynamic_cast<TExportChannelSpeed*>(speed), nullptr);
    // A type nobody produces answers no channel, and its key goes with the test.
    ASSERT_GE(channels->IndexOf("T1.EXTRA"), 0);
    // T1.EXTRA keeps its key in the channel manager but has no channel behind it.
    EXPECT_EQ(channels->GetItem(channels->IndexOf("T1.EXTRA")), nullptr);
    // Unloading removes the keys the types lent, T1.EXTRA and T1.EC01@SPEED, and leaves the
    // mirrored T1.EC01 registered.
    m.OnTestUnloaded();
    EXPECT_LT(channels->IndexOf("T1.EXTRA"), 0);
    EXPECT_LT(channels->IndexOf("T1.EC01@SPEED"), 0);
    EXPECT_GE(channels->IndexOf("T1.EC01"), 0);
}

TEST_F(DisplayManager, TickingTheSpeedAddsARelativeSpeedTypeAndUntickingHidesIt)
{
    TfrmMain& w = Started();
    AddChannel("T1.ECSTRENGTH", "应力", "STRESS");
    TDisplayManage& m = w.DisplayManage();
    m.OnTestLoaded();
    QList<TDisplayManage::TTypeRow> rows = m.TypeRows();
    // Only APP.TIME and the one added channel give rows; row 1 is the stress channel.
    ASSERT_EQ(rows.size(), 2); // APP.TIME, T1.ECSTRENGTH
    EXPECT_EQ(rows[1].Key, "T1.ECSTRENGTH");
    EXPECT_FALSE(rows[1].ShowSpeed);
    rows[1].ShowSpeed = true;
    // Applying a row with ShowSpeed set creates a kind-2 type T1.ECSTRENGTH@SPEED. Its value is
    // the source key, its name is the channel's name followed by 速度, and it is written to the test
    // file at once.
    m.ApplyTypeRows(rows);
    TDispTypeItem* speed = m.Type("T1.ECSTRENGTH@SPEED");
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->Kind, 2);
    EXPECT_EQ(speed->GetValue(), "T1.ECSTRENGTH");
    EXPECT_EQ(speed->GetDisplay(), "应力速度");
    EXPECT_TRUE(speed->Visible);
    // The file keeps both keys relative (.ECSTRENGTH@SPEED, .ECSTRENGTH), while the type in memory
    // holds the complete key.
    const QString text = FileText(TestFile());
    EXPECT_TRUE(text.contains(R"(<ITEM key=".ECSTRENGTH@SPEED" chs="应力速度" value=".ECSTRENGTH" visible="1" iscanzero="1" ectype="2" unittype="STRESS"/>)"))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(R"(key="APP.TIME")")) << qPrintable(text);

    rows = m.TypeRows();
    EXPECT_TRUE(rows[1].ShowSpeed);
    rows[1].ShowSpeed = false;
    // Unticking keeps the speed type but marks it hidden.
    m.ApplyTypeRows(rows);
    ASSERT_TRUE(m.Type("T1.ECSTRENGTH@SPEED"));
    EXPECT_FALSE(m.Type("T1.ECSTRENGTH@SPEED")->Visible);

    // Loaded again from the file: the relative keys come back complete.
    m.OnTestUnloaded();
    // After reloading, the relative value from the file is completed again to T1.ECSTRENGTH.
    m.OnTestLoaded();
    ASSERT_TRUE(m.Type("T1.ECSTRENGTH@SPEED"));
    EXPECT_EQ(m.Type("T1.ECSTRENGTH@SPEED")->GetValue(), "T1.ECSTRENGTH");
}

TEST_F(DisplayManager, EditorShowsTheTypesAndIsOnlyThereWithATest)
{
    TfrmMain& w = Started();
    TfrmDispManage dialog;
    dialog.SetRows(w.DisplayManage().TypeRows());
    // Ticks column 3 of row 0 (APP.TIME), which Rows() reads back as ShowSpeed.
    dialog.SetTick(0, 3, true);
    dialog.setWindowTitle("示窗管理");
    dialog.show();
    SaveScreenshot(dialog, "disp-manage");
    const auto rows = dialog.Rows();
    // No test channels were added, so the editor holds only the APP.TIME row.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].ShowValue);
    EXPECT_TRUE(rows[0].ShowSpeed);
    sys().UnRunTest();
    w.DisplayManage().ShowDispManage(&w, "示窗管理", nullptr); // returns at once without a test
    // After UnRunTest the manager offers no visible types at all, not even APP.TIME.
    EXPECT_TRUE(w.DisplayManage().VisibleTypes().isEmpty());
}
