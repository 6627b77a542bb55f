// The layout designer over the LAYOUT part of the loaded test's definition:
// the slot table, reading and writing a screen (relative refkeys, children
// it has no panel for, a file without LAYOUT), the property dialog, and the
// dialog that moves a panel to another slot for the next test screen.
#include "tests/shell/display/DisplayFixture.h"

#include "shell/app/MainActions.h"
#include "shell/screen/LayoutDesignerModel.h"
#include "shell/screen/TfrmLayoutProp.h"
#include "shell/screen/TfrmUILayout.h"
#include "shell/screen/TfrmUILayoutSettings.h"
#include "shell/screen/TfrmUILayoutShow.h"

#include "tests/support/Screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <map>
#include <set>

using namespace displaytest;

namespace {

// The run panel of T1 before the centre, value displays in the top row, a
// splitter, a slot the designer has no panel for and a slot named twice.
const char* const kLayout = R"(
<LAYOUT key="LAYOUT">
  <ITEM key="">
    <ITEM key="TL1" tag="1" visible="1" refkey="APP.UIDISPLAYH" height="120" width="0"/>
    <ITEM key="T01" tag="2" visible="1" height="0" width="0"/>
    <ITEM key="LT0" tag="1" visible="1" refkey=".KDVUITESTPARAM" width="420"/>
    <ITEM key="ZZ9" tag="1" visible="1" refkey="T1.OLD" note="kept"/>
    <ITEM key="lt0" tag="1" visible="1" refkey="T1.SECOND"/>
    <ITEM key="C" tag="1" visible="1" refkey=".KDVUICHART"/>
  </ITEM>
  <ITEM key="SP01">
    <ITEM key="C" tag="1" visible="1" refkey="APP.UIDISPLAYV"/>
  </ITEM>
</LAYOUT>)";

// Panels with display texts, as the user-interface manager lists them.
class NamedPanels : public PanelQuery
{
public:
    // Returns one display value per key. Entries are stored under the upper-cased key, so keys
    // differing only in case share one. Each is made on first request, with its text from displays
    // or, when none is given, the key itself.
    IKeyDisplayValue* GetKDV(const QString& key) override
    {
        auto& kdv = m_kdvs[key.toUpper()];
        if (!kdv) {
            kdv = std::make_unique<TKeyDisplayValue>();
            kdv->SetKey(key);
            kdv->SetDisplay(displays.value(key, key));
        }
        return kdv.get();
    }
    // Display text per key, filled by AddNamedPanels before it registers the keys.
    QHash<QString, QString> displays;

private:
    // Owns the display values, so the pointers GetKDV returns live as long as this query.
    std::map<QString, std::unique_ptr<TKeyDisplayValue>> m_kdvs;
};

// Every shown slot's properties, for comparing two readings of a screen.
QStringList Screen(const TLayoutDesignerModel& model)
{
    // Walks the slot table, not the model's items, so lines come in table order and hidden or
    // unset slots are left out. Each line is key, tag, visible, refkey, height and width.
    QStringList lines;
    for (const auto& slot : TLayoutDesignerModel::Slots()) {
        const TUIItem* item = model.Item(QString::fromLatin1(slot.Name));
        if (item && item->Visible)
            lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                         .arg(item->GetKey())
                         .arg(item->Tag)
                         .arg(item->Visible)
                         .arg(item->RefKey)
                         .arg(item->Height)
                         .arg(item->Width);
    }
    return lines;
}

} // namespace

class LayoutDesigner : public DisplayTest
{
protected:
    // The named registrations are dropped before the base TearDown runs.
    void TearDown() override
    {
        m_named.clear();
        DisplayTest::TearDown();
    }
    // Registers the one query for every key in displays. All registrations point at m_namedQuery,
    // which is declared before m_named and so is destroyed after it.
    void AddNamedPanels(const QHash<QString, QString>& displays)
    {
        m_namedQuery.displays = displays;
        for (auto it = displays.begin(); it != displays.end(); ++it)
            m_named.push_back(RegQuery(sys().UIManager(), it.key(), &m_namedQuery));
    }
    // The screen of the file's empty key as the file holds it (children in order).
    QStringList FileScreen(const QString& key = QString())
    {
        // Reads the file directly, not through the model, so the test sees exactly what Save
        // wrote, with attributes in file order.
        pugi::xml_document doc;
        EXPECT_TRUE(LoadXMLFile(doc, TestFile()));
        QStringList children;
        const pugi::xml_node layout = doc.document_element().child("LAYOUT");
        // Screen keys are compared exactly, case included, and the children of every matching
        // screen are added.
        for (pugi::xml_node screen : layout.children()) {
            if (QString::fromUtf8(screen.attribute("key").value()) != key)
                continue;
            for (pugi::xml_node child : screen.children()) {
                QStringList attributes;
                for (pugi::xml_attribute a : child.attributes())
                    attributes << QString::fromUtf8(a.name()) + "=" + QString::fromUtf8(a.value());
                children << attributes.join(' ');
            }
        }
        return children;
    }

    NamedPanels m_namedQuery;
    std::vector<TRegistration> m_named;
};

TEST(LayoutDesignerSlots, FortyOneSlotsOfWhichTwentyOneHoldPanels)
{
    const auto& table = TLayoutDesignerModel::Slots();
    ASSERT_EQ(table.size(), 41u);
    std::set<QString> names;
    int panels = 0;
    for (const auto& slot : table) {
        names.insert(QString::fromLatin1(slot.Name));
        // Tag 1 marks a slot that holds a panel and tag 2 a splitter; every slot has one of the
        // two.
        panels += slot.Tag == 1 ? 1 : 0;
        EXPECT_TRUE(slot.Tag == 1 || slot.Tag == 2) << slot.Name;
    }
    EXPECT_EQ(names.size(), 41u);
    EXPECT_EQ(panels, 21);
    // SlotTag also answers for a name in lower case, and gives 0 for a name outside the table.
    EXPECT_EQ(TLayoutDesignerModel::SlotTag("l0c"), 2);
    EXPECT_EQ(TLayoutDesignerModel::SlotTag("C"), 1);
    EXPECT_EQ(TLayoutDesignerModel::SlotTag("ZZ9"), 0);
    // SizeFromText takes a trimmed whole number and keeps its sign. Anything else gives 0,
    // including fractions and empty text.
    const std::pair<const char*, int> sizes[] = {{"120", 120}, {" 45 ", 45}, {"x", 0}, {"", 0}, {"1.5", 0}, {"-3", -3}};
    for (const auto& [text, value] : sizes)
        EXPECT_EQ(TLayoutDesignerModel::SizeFromText(QString::fromLatin1(text)), value) << text;
}

TEST_F(LayoutDesigner, AScreenReadEditedWrittenAndReadAgainIsTheSameScreen)
{
    Started(kLayout);
    TLayoutDesignerModel model;
    // Load takes the file, the test key T1 used to complete relative refkeys, and the screen key,
    // here the empty one.
    ASSERT_TRUE(model.Load(TestFile(), "T1", ""));
    // lt0 finds the first LT0's item, so slot names match ignoring case, and the relative
    // .KDVUITESTPARAM now reads with T1 in front.
    EXPECT_EQ(model.Item("lt0")->RefKey, "T1.KDVUITESTPARAM") << "relative refkeys absolute in memory";
    EXPECT_EQ(model.Item("LT0")->Width, 420);
    EXPECT_EQ(model.KeptCount(), 2) << "ZZ9 names no slot; the second LT0 has no panel of its own";
    EXPECT_EQ(model.Item("ZZ9"), nullptr);

    // The run panel moves from LT0 to RT0 with its width; an unticked slot is not written.
    TPropData moved = model.Prop("LT0");
    // Both copies start from LT0's properties; moved keeps the refkey and width 420 for RT0. LT0
    // is unticked before RT0 takes the run panel, because a panel that exists once is refused
    // while another slot shows it.
    TPropData hidden = model.Prop("LT0");
    hidden.Visible = false;
    model.Apply("LT0", hidden);
    model.Apply("RT0", moved);
    // A slot the screen lacks still takes its tag from the table and starts visible, so applying
    // it unchanged adds the splitter.
    TPropData splitter = model.Prop("RC0");
    EXPECT_EQ(splitter.Tag, 2);
    EXPECT_TRUE(splitter.Visible);
    model.Apply("RC0", splitter);
    ASSERT_TRUE(model.Save(TestFile()));

    // Only the slots the model wrote gain height and width. ZZ9 keeps exactly its own attributes,
    // note included.
    EXPECT_EQ(FileScreen(), (QStringList{
                                "key=TL1 tag=1 visible=1 refkey=APP.UIDISPLAYH height=120 width=0",
                                "key=T01 tag=2 visible=1 refkey= height=0 width=0",
                                "key=ZZ9 tag=1 visible=1 refkey=T1.OLD note=kept",
                                "key=C tag=1 visible=1 refkey=.KDVUICHART height=0 width=0",
                                "key=RT0 tag=1 visible=1 refkey=.KDVUITESTPARAM height=0 width=420",
                                "key=RC0 tag=2 visible=1 refkey= height=0 width=0",
                            }))
        << "a refkey of T1 written relative, the others unchanged; ZZ9 kept in its place; the second LT0 "
           "goes with the first, else it would take the emptied slot";
    EXPECT_EQ(FileScreen("SP01"), QStringList{"key=C tag=1 visible=1 refkey=APP.UIDISPLAYV"})
        << "the other screen stays";

    // A second model reads the saved file. Only ZZ9 is still kept, since the duplicate lt0 was not
    // written.
    TLayoutDesignerModel again;
    ASSERT_TRUE(again.Load(TestFile(), "T1", ""));
    EXPECT_EQ(Screen(again), Screen(model)) << "written and read again: the same screen";
    EXPECT_EQ(again.KeptCount(), 1);

    // The test screen builder reads the same screen.
    TUIItems read;
    // ReadLayoutScreen takes the file, the screen key and the test key, and returns the items in
    // file order, so RT0 is the fifth.
    ASSERT_TRUE(ReadLayoutScreen(TestFile(), "", "T1", read));
    ASSERT_EQ(read.size(), 6u);
    EXPECT_EQ(read[4]->GetKey(), "RT0");
    EXPECT_EQ(read[4]->RefKey, "T1.KDVUITESTPARAM");
}

// What the test screen is built from: the screen of the key (case
// ignored), its items in file order with relative refkeys made absolute, and
// no screen at all where the file, its LAYOUT or that screen is missing.
TEST_F(LayoutDesigner, TheScreenBuilderReadsTheScreenOfItsKeyOrNone)
{
    Started(kLayout);
    // Two more sources are tried: a path with no file, and a file whose TEST element has no
    // LAYOUT.
    const QString missing = TestFile() + ".gone";
    const QString withoutLayout = TestFile() + ".bare.xml";
    pugi::xml_document bare;
    bare.append_child("TEST").append_attribute("key").set_value("T1");
    ASSERT_TRUE(SaveXMLFile(bare, withoutLayout));
    // Items are listed as "slot refkey". The first screen keeps both LT0 and lt0, because this
    // reader keeps every child, duplicates included.
    const struct
    {
        QString file;
        const char* screen;
        bool found;
        QStringList items; // "slot refkey"
    } cases[] = {
        {TestFile(), "", true,
         {"TL1 APP.UIDISPLAYH", "T01 ", "LT0 T1.KDVUITESTPARAM", "ZZ9 T1.OLD", "lt0 T1.SECOND", "C T1.KDVUICHART"}},
        {TestFile(), "sp01", true, {"C APP.UIDISPLAYV"}},
        {TestFile(), "SP02", false, {}},
        {withoutLayout, "", false, {}},
        {missing, "", false, {}},
    };
    for (const auto& c : cases) {
        TUIItems read;
        // A stale item is put in first. Every case expects only the items read, so the list is
        // emptied even when nothing is found.
        read.push_back(std::make_unique<TUIItem>()); // what was there before goes
        EXPECT_EQ(ReadLayoutScreen(c.file, QString::fromLatin1(c.screen), "T1", read), c.found) << c.screen;
        QStringList items;
        for (const auto& item : read)
            items << item->GetKey() + ' ' + item->RefKey;
        EXPECT_EQ(items, c.items) << qPrintable(c.file) << " " << c.screen;
    }
}

TEST_F(LayoutDesigner, AFileWithoutLayoutGetsOneAndCaptionsShowWhatASlotHolds)
{
    Started();
    TLayoutDesignerModel model;
    // Load answers false, yet the model stays usable, and the edits and Save below still work.
    EXPECT_FALSE(model.Load(TestFile(), "T1", "SP01")) << "no LAYOUT";
    TPropData data = model.Prop("C");
    data.RefKey = "T1.KDVUICHART";
    // Text that is no number gives a height of 0.
    data.Height = TLayoutDesignerModel::SizeFromText("abc");
    model.Apply("C", data);
    TPropData splitter = model.Prop("B01");
    splitter.Height = 6;
    model.Apply("B01", splitter);
    // Save adds a LAYOUT holding the SP01 screen, and C's refkey is written relative to T1.
    ASSERT_TRUE(model.Save(TestFile()));
    EXPECT_EQ(FileScreen("SP01"), (QStringList{"key=C tag=1 visible=1 refkey=.KDVUICHART height=0 width=0",
                                               "key=B01 tag=2 visible=1 refkey= height=6 width=0"}));
    // Save returns false for a path with no file and does not create the file.
    EXPECT_FALSE(model.Save(Path("test/xml/none.xml"))) << "a missing file is not made";

    // A caption is the display text, then height and width in brackets. A splitter shows 显示, and
    // an unset slot shows nothing.
    const auto displayOf = [](const QString& key) { return key == "T1.KDVUICHART" ? QString("曲线") : QString(); };
    EXPECT_EQ(model.Caption("C", displayOf), "曲线\n(0,0)");
    EXPECT_EQ(model.Caption("B01", displayOf), "显示\n(6,0)");
    EXPECT_EQ(model.Caption("TL2", displayOf), "");
    data.Visible = false;
    model.Apply("C", data);
    EXPECT_EQ(model.Caption("C", displayOf), "") << "an unticked slot shows nothing";
}

TEST_F(LayoutDesigner, ThePropertyDialogKeepsARefkeyItDoesNotOffer)
{
    // The dialog is given two entries, each a key and its display text.
    TfrmLayoutProp dialog({{"T1.A", "甲"}, {"APP.UIDISPLAYH", "横向显示"}});
    auto* refKey = dialog.findChild<QComboBox*>("cbbRefKey");
    ASSERT_TRUE(refKey && dialog.findChild<QLineEdit*>("edtHeight") && dialog.findChild<QLineEdit*>("edtWidth")
                && dialog.findChild<QCheckBox*>("chkVisible"));
    // Three entries: an empty one first, then the two offered.
    EXPECT_EQ(refKey->count(), 3);
    EXPECT_EQ(refKey->itemText(0), "") << "first the empty entry";

    // SetData takes tag, visible, refkey, height and width. A refkey in lower case still selects
    // the entry, which is shown by its display text.
    dialog.SetData({1, true, "app.uidisplayh", 120, 0});
    EXPECT_EQ(refKey->currentText(), "横向显示");
    dialog.findChild<QLineEdit*>("edtWidth")->setText("wide");
    // Data returns the refkey as the list spells it, and the width text that is no number reads as
    // 0.
    const TPropData data = dialog.Data();
    EXPECT_EQ(data.RefKey, "APP.UIDISPLAYH");
    EXPECT_EQ(data.Height, 120);
    EXPECT_EQ(data.Width, 0) << "a width that is no number";

    TfrmLayoutProp other(std::vector<TUIEntry>{{"T1.A", "甲"}});
    // A refkey missing from the list is kept as given, so OK does not lose it.
    other.SetData({1, true, "DEV1.PANEL", 0, 0});
    EXPECT_EQ(other.Data().RefKey, "DEV1.PANEL") << "OK keeps a panel whose owner is not loaded";
    // A splitter disables the refkey choice, and the unticked state comes back from Data.
    other.SetData({2, false, QString(), 4, 0});
    EXPECT_FALSE(other.findChild<QComboBox*>("cbbRefKey")->isEnabled()) << "a splitter shows no panel";
    EXPECT_FALSE(other.Data().Visible);
    other.adjustSize();
    SaveScreenshot(other, "layout-designer-prop");
}

// The designer moves the run panel to another slot; the next screen shows it there.
TEST_F(LayoutDesigner, APanelMovedAndSavedAppearsInItsNewSlotOnTheNextScreen)
{
    TfrmMain& w = Started(kLayout);
    // Plain panels and one named panel are registered so the designer has a display text for the
    // run panel.
    AddPanels({"T1.KDVUICHART", "T1.SECOND", "T1.OLD"});
    AddNamedPanels({{"T1.KDVUITESTPARAM", "试验参数"}});
    TfrmUILayoutSettings dialog(&w);
    TfrmUILayout* designer = dialog.Designer();
    ASSERT_TRUE(designer);
    dialog.SetFile(TestFile());
    // Slot panels are labels whose names start with pnl and carry the slot tag as a property.
    // Their counts match the 21 panels and 20 splitters of the slot table.
    int panelSlots = 0, splitterSlots = 0;
    for (QLabel* panel : designer->findChildren<QLabel*>()) {
        if (!panel->objectName().startsWith("pnl"))
            continue;
        const int tag = panel->property("tag").toInt();
        panelSlots += tag == 1 ? 1 : 0;
        splitterSlots += tag == 2 ? 1 : 0;
    }
    EXPECT_EQ(panelSlots, 21);
    EXPECT_EQ(splitterSlots, 20);
    // LT0 shows the run panel's text with height 0 and width 420 from the file; T01, a splitter,
    // shows 显示.
    EXPECT_EQ(designer->SlotPanel("LT0")->text(), "试验参数\n(0,420)");
    EXPECT_EQ(designer->SlotPanel("T01")->text(), "显示\n(0,0)");

    // Double-clicks on LT0 (untick) and on RT0 (the run panel, 300 wide).
    std::vector<TPropData> answers;
    // Prompt takes the place of the property dialog. It gets the slot's current data, and the test
    // stores a copy before changing it and returning true to accept.
    designer->Prompt = [&answers](TPropData& data) {
        answers.push_back(data);
        if (answers.size() == 1) {
            data.Visible = false;
        } else {
            data.RefKey = "T1.KDVUITESTPARAM";
            data.Width = 300;
        }
        return true;
    };
    // LT0 is unticked first, so RT0 can then take the run panel, which exists only once.
    designer->EditSlot("LT0");
    designer->EditSlot("RT0");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].RefKey, "T1.KDVUITESTPARAM");
    EXPECT_TRUE(answers[1].Visible && answers[1].RefKey.isEmpty() && answers[1].Tag == 1)
        << "a slot without an item starts shown and empty";
    // The unticked LT0 shows nothing, and RT0 shows the panel with its new width.
    EXPECT_EQ(designer->SlotPanel("LT0")->text(), "");
    EXPECT_EQ(designer->SlotPanel("RT0")->text(), "试验参数\n(0,300)");
    dialog.resize(1024, 760);
    SaveScreenshot(dialog, "layout-designer");

    // btn2 saves and accepts the dialog, and the next test screen is built from the saved file.
    dialog.findChild<QPushButton*>("btn2")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << "saved";
    w.grpMain()->resize(1200, 800);
    w.BuildTestScreen();
    TfrmUILayoutShow* screen = w.TestScreen();
    ASSERT_TRUE(screen);
    // LT0 gets no widget, and RT0's widget is named after the panel it shows.
    EXPECT_EQ(screen->SlotWidget("LT0"), nullptr);
    ASSERT_TRUE(screen->SlotWidget("RT0"));
    EXPECT_EQ(screen->SlotWidget("RT0")->objectName(), "T1.KDVUITESTPARAM");
}

TEST(LayoutDesignerSlots, OnlyTheRunPanelOfATestExistsOnce)
{
    // Only the run panel counts, with or without a test prefix and in any case. A longer name,
    // other panels and empty text do not.
    const std::pair<const char*, bool> keys[] = {
        {"T1.KDVUITESTPARAM", true}, {"t1.kdvuitestparam", true}, {"VEK01@SP00.KDVUITESTPARAM", true},
        {"KDVUITESTPARAM", true},    {"T1.KDVUICHART", false},    {"APP.UIDISPLAYH", false},
        {"VEK01.KDVUIBAR", false},   {"T1.KDVUITESTPARAMS", false}, {"", false}};
    for (const auto& [key, once] : keys)
        EXPECT_EQ(TLayoutDesignerModel::ExistsOnce(QString::fromLatin1(key)), once) << key;
}

TEST_F(LayoutDesigner, APanelThatExistsOnceTakesOneSlotWhileChartsRepeat)
{
    TfrmMain& w = Started(kLayout);
    TLayoutDesignerModel model;
    ASSERT_TRUE(model.Load(TestFile(), "T1", ""));
    const QStringList before = Screen(model);

    // The run panel sits in LT0, so HeldElsewhere names LT0 when asked for RT0.
    TPropData runPanel = model.Prop("LT0");
    EXPECT_EQ(model.HeldElsewhere("RT0", runPanel.RefKey), "LT0");
    // A refused Apply returns false and leaves every slot as it was.
    EXPECT_FALSE(model.Apply("RT0", runPanel)) << "the run panel shown in LT0 cannot go to RT0 as well";
    EXPECT_EQ(model.Item("RT0"), nullptr);
    EXPECT_EQ(Screen(model), before) << "nothing changed";
    // Applying the panel to the slot that already holds it passes, and here it changes the width.
    runPanel.Width = 360;
    EXPECT_TRUE(model.Apply("LT0", runPanel)) << "its own slot takes it with a new width";
    TPropData chart = model.Prop("C");
    // A chart is not held once, so no slot is named and TL0 takes the same refkey.
    EXPECT_EQ(model.HeldElsewhere("TL0", chart.RefKey), "");
    EXPECT_TRUE(model.Apply("TL0", chart)) << "a chart is made anew for every slot";
    EXPECT_EQ(model.Item("TL0")->RefKey, "T1.KDVUICHART");
    // With the slot unticked, the run panel may be set there, since the slot does not show it.
    TPropData unticked = model.Prop("RT0");
    unticked.RefKey = "T1.KDVUITESTPARAM";
    unticked.Visible = false;
    EXPECT_TRUE(model.Apply("RT0", unticked)) << "an unticked slot shows nothing";

    // In the designer the refusal names the slot that shows the panel.
    AddPanels({"T1.KDVUICHART", "T1.SECOND", "T1.OLD"});
    AddNamedPanels({{"T1.KDVUITESTPARAM", "试验参数"}});
    TfrmUILayoutSettings settings(&w);
    TfrmUILayout* designer = settings.Designer();
    settings.SetFile(TestFile());
    designer->Prompt = [](TPropData& data) {
        data.RefKey = "T1.KDVUITESTPARAM";
        return true;
    };
    // The recorded dialog calls are cleared so that only the message raised by EditSlot is
    // compared.
    dialog.calls.clear();
    designer->EditSlot("RT0");
    // The refusal names the panel by its display text, together with the slot that shows it.
    EXPECT_EQ(dialog.calls, QStringList({"message: 试验参数已放在LT0,只能放在一处!"}));
    // RT0 stays empty, and LT0 keeps the panel with its width 420.
    EXPECT_EQ(designer->SlotPanel("RT0")->text(), "");
    EXPECT_EQ(designer->SlotPanel("LT0")->text(), "试验参数\n(0,420)");
    // OkClicked saves, and the file still holds the run panel just once.
    settings.OkClicked();
    EXPECT_EQ(FileScreen().filter("KDVUITESTPARAM").size(), 1) << "saved with the panel in one slot";
}

TEST_F(LayoutDesigner, WithoutATestOKCannotSaveAndTheDialogStays)
{
    Started(kLayout);
    // With no test running, nothing is loaded into the designer.
    sys().UnRunTest();
    TfrmUILayoutSettings dialog;
    dialog.SetFile(TestFile());
    EXPECT_EQ(dialog.Designer()->SlotPanel("TL1")->text(), "") << "nothing loaded";
    const QStringList before = FileScreen();
    // OK cannot save without a test: the dialog is not accepted and the file is unchanged.
    dialog.OkClicked();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(FileScreen(), before);
    // The designer stays embedded in the frame pnl1.
    EXPECT_EQ(dialog.findChild<QFrame*>("pnl1")->findChild<TfrmUILayout*>(), dialog.Designer());
}

TEST_F(LayoutDesigner, TheLayoutCommandOpensTheDesignerForTheLoadedTest)
{
    TfrmMain& w = Started(kLayout);
    QString opened;
    // The handler is set before Execute opens the dialog. It records the designer's file name,
    // then clicks btn4 on the dialog.
    WhenModal([&opened](QWidget* modal) {
        if (auto* dialog = qobject_cast<TfrmUILayoutSettings*>(modal))
            opened = dialog->Designer()->FileName();
        modal->findChild<QPushButton*>("btn4")->click();
    });
    w.Actions().Execute("actUISettings");
    // The designer opened on the file of the loaded test.
    EXPECT_EQ(opened, TestFile());
}
