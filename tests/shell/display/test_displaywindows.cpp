// The display windows and their value frames: the items and colours kept in
// the running test's definition, relative keys, arranging, deleting, the
// menus and the frame's refresh, zeroing and state colours.
#include "tests/support/EventCounter.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Raised.h"
#include "tests/shell/display/DisplayFixture.h"

#include "shell/display/TfrmDispFrame.h"
#include "shell/display/TfrmDisplayBackgroundSettings.h"
#include "shell/display/TfrmUIDisplay.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

using namespace displaytest;

namespace {

// A stored test definition holding both window kinds. The horizontal window's items are out of
// position order and mix complete, APP and relative keys. Its colours come both as names such as
// clRed and as $00 hex. The vertical window has a single relative item.
const char* const kStoredWindow = R"(
<EX key="EX"><UI key="UI"><ITEM key="">
  <ITEM key="APP.UIDISPLAYH" refreshtime="0.5" isautosave="0" fontcolor="clRed" ufontcolor="$00123456"
        bkcolor="clWhite" rfontcolor="clYellow" rufontcolor="clNavy" rbkcolor="clBlack">
    <ITEM key="D0600" chs="时间" index="600" refeckey="APP.TIME" usedunit="S" format="%.1f" maxformat="%.1f" timeunit=""/>
    <ITEM key="D0000" chs="力值" index="0" refeckey="T1.EC01" usedunit="KN" format="%.2f" maxformat="%.1f" timeunit=""/>
    <ITEM key="D0300" chs="应力" index="300" refeckey=".ECSTRENGTH" usedunit="MPA" format="%.3f" maxformat="%.1f" timeunit=""/>
  </ITEM>
  <ITEM key="APP.UIDISPLAYV" isautosave="0">
    <ITEM key="D0000" index="0" refeckey=".ECSTRENGTH" usedunit="MPA"/>
  </ITEM>
</ITEM></UI></EX>)";

// Asks the UI manager for a new window of one kind and docks it into grpMain as a plain child
// widget. Returns null if the item made is not a TfrmUIDisplay.
TfrmUIDisplay* NewWindow(TfrmMain& w, bool horizontal)
{
    IUIManager* ui = sys().UIManager();
    IUI* made = ui->GetItem(ui->IndexOf(horizontal ? "APP.UIDISPLAYH" : "APP.UIDISPLAYV"));
    auto* window = dynamic_cast<TfrmUIDisplay*>(made);
    if (window)
        window->setParent(w.grpMain(), Qt::Widget);
    return window;
}

// Collects the channel keys of a window's items in item order.
QStringList Keys(TfrmUIDisplay* window)
{
    QStringList keys;
    for (int i = 0; i < window->ItemCount(); ++i)
        keys << window->Item(i)->ChannelKey();
    return keys;
}

} // namespace

class DisplayWindows : public DisplayTest
{
};

TEST_F(DisplayWindows, LoadSortsByPositionCompletesRelativeKeysAndSavesThemBack)
{
    TfrmMain& w = Started(kStoredWindow);
    TfrmUIDisplay* h = NewWindow(w, true);
    TfrmUIDisplay* v = NewWindow(w, false);
    ASSERT_TRUE(h && v);
    EXPECT_EQ(w.DisplayManage().HWindows().size(), 1u);
    EXPECT_EQ(w.DisplayManage().VWindows().size(), 1u);
    ASSERT_TRUE(h->LoadData());
    ASSERT_TRUE(v->LoadData());
    // The items come out sorted by index (0, 300, 600), and the relative .ECSTRENGTH is completed
    // with the T1 prefix.
    EXPECT_EQ(Keys(h), QStringList({"T1.EC01", "T1.ECSTRENGTH", "APP.TIME"}));
    EXPECT_EQ(Keys(v), QStringList({".ECSTRENGTH"})); // the vertical window keeps keys as they are
    // clRed is read as 0x0000FF, and $00123456 as the number 0x123456.
    EXPECT_EQ(h->Background().FontColor, 0x0000FFu);
    EXPECT_EQ(h->Background().UnitFontColor, 0x123456u);
    EXPECT_FALSE(h->Background().IsAutoSave);
    EXPECT_FLOAT_EQ(h->Background().RefreshTime, 0.5f);

    // At 900 pixels each of the three frames is 300 wide, so arranging puts them at 0, 300 and
    // 600. The save writes these positions as the indexes.
    h->resize(900, 90);
    h->Arrange();
    ASSERT_TRUE(h->SaveData());
    const QString text = FileText(TestFile());
    // The saved key is relative again (.EC01), while APP.TIME is written as it stands.
    EXPECT_TRUE(text.contains(R"(index="0" refeckey=".EC01")")) << qPrintable(text);
    EXPECT_TRUE(text.contains(R"(index="300" refeckey=".ECSTRENGTH")")) << qPrintable(text);
    EXPECT_TRUE(text.contains(R"(index="600" refeckey="APP.TIME")")) << qPrintable(text);
    // The in-memory key stays complete.
    EXPECT_EQ(h->Item(1)->ChannelKey(), "T1.ECSTRENGTH");
    // The vertical window's part is untouched by the horizontal one's save.
    EXPECT_TRUE(text.contains(R"(<ITEM key="APP.UIDISPLAYV" isautosave="0"><ITEM key="D0000" index="0" refeckey=".ECSTRENGTH")"))
        << qPrintable(text);
    h->CloseUI();
    v->CloseUI();
    // The manager's list is empty only once the deferred deletions from CloseUI have been
    // delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.DisplayManage().HWindows().empty());
}

TEST_F(DisplayWindows, MissingElementStartsEmptyAndSavingMakesEveryLevel)
{
    TfrmMain& w = Started();
    TfrmUIDisplay* v = NewWindow(w, false);
    // Without a stored element the window loads with no items and the default record.
    ASSERT_TRUE(v->LoadData());
    EXPECT_EQ(v->ItemCount(), 0);
    EXPECT_EQ(v->Background(), TDisplayBackground());
    // The colours of a new window: blue on money green idle, white on blue
    // running, the units teal in both.
    const TDisplayBackground& b = v->Background();
    EXPECT_EQ(QList<quint32>({b.FontColor, b.UnitFontColor, b.BkColor, b.RunFontColor, b.RunUnitFontColor, b.RunBkColor}),
              QList<quint32>({DisplayColor::clBlue, DisplayColor::clTeal, DisplayColor::clMoneyGreen,
                              DisplayColor::clWhite, DisplayColor::clTeal, DisplayColor::clBlue}));
    EXPECT_FLOAT_EQ(b.RefreshTime, 0.2f);
    EXPECT_TRUE(b.IsAutoSave);
    // The vertical window is 90 pixels high with no items and 270 after three. The saved indexes
    // 0, 90 and 180 step by 90 for each frame.
    EXPECT_EQ(v->height(), 90);
    for (const char* key : {"T1.ECSTRENGTH", "APP.TIME", ""})
        v->AddItem(key);
    EXPECT_EQ(v->height(), 270);
    ASSERT_TRUE(v->SaveData());
    const QString text = FileText(TestFile());
    // Saving into a definition with no UI part creates EX, UI, the keyless ITEM and the window's
    // ITEM in turn, and each new item gets an empty key.
    EXPECT_TRUE(text.contains(R"(<EX key="EX"><UI key="UI"><ITEM key=""><ITEM key="APP.UIDISPLAYV"><ITEM key="" index="0" refeckey="T1.ECSTRENGTH")"))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(R"(index="90" refeckey="APP.TIME")")) << qPrintable(text);
    EXPECT_TRUE(text.contains(R"(index="180" refeckey="")")) << qPrintable(text);
}

TEST_F(DisplayWindows, WithoutTestNothingLoadsOrSaves)
{
    TfrmMain& w = Started();
    TfrmUIDisplay* h = NewWindow(w, true);
    h->AddItem("APP.TIME");
    // Once UnRunTest has been called, both load and save report failure, and the item already in
    // memory is kept.
    sys().UnRunTest();
    EXPECT_FALSE(h->LoadData());
    EXPECT_FALSE(h->SaveData());
    EXPECT_EQ(h->ItemCount(), 1);
}

// Each frame gets the window's width divided by the number of frames, but
// at least 200 and at most 450 pixels: two frames in 900 pixels are 450
// wide, five are 200, one stays 450 and leaves the rest of the row free.
TEST_F(DisplayWindows, HorizontalFramesShareTheWidthWithinTheirLimits)
{
    TfrmMain& w = Started();
    TfrmUIDisplay* h = NewWindow(w, true);
    h->resize(900, 90);
    const struct
    {
        int items;
        int width;
    } cases[] = {{1, 450}, {2, 450}, {3, 300}, {4, 225}, {5, 200}, {6, 200}};
    // made counts the items added so far, so each case adds only the difference.
    int made = 0;
    for (const auto& c : cases) {
        while (made < c.items) {
            h->AddItem(" ");
            ++made;
        }
        QList<int> widths;
        for (int i = 0; i < h->ItemCount(); ++i)
            widths << h->Frame(i)->width();
        EXPECT_EQ(widths, QList<int>(c.items, c.width)) << c.items;
        // The last frame starts at (items - 1) times the width, so the frames sit side by side
        // from 0.
        EXPECT_EQ(h->FramePosition(h->ItemCount() - 1), (c.items - 1) * c.width);
    }
    // A resize spreads them again, within the same limits.
    w.show();
    h->show();
    // The cases check the limits: 2400 / 6 = 400 lies inside them, 1600 / 3 = 533 is capped at
    // 450, 500 / 3 = 166 is raised to 200, and 799 / 2 = 399 shows that the division rounds down.
    const struct
    {
        int windowWidth;
        int items;
        int width;
    } resized[] = {{1200, 6, 200}, {2400, 6, 400}, {1600, 3, 450}, {500, 3, 200}, {901, 2, 450}, {799, 2, 399}};
    for (const auto& r : resized) {
        // Frames are deleted from the end; the counts in the cases only shrink or stay the same.
        while (h->ItemCount() > r.items)
            h->DeleteItem(h->Item(h->ItemCount() - 1));
        h->resize(r.windowWidth, 90);
        for (int i = 0; i < h->ItemCount(); ++i)
            EXPECT_EQ(h->Frame(i)->width(), r.width) << r.windowWidth << " wide, " << r.items << " frames";
    }
    // Pictures of a row 900 pixels wide with one, two and five frames.
    while (h->ItemCount() > 0)
        h->DeleteItem(h->Item(0));
    h->resize(900, 90);
    for (int items : {1, 2, 5}) {
        while (h->ItemCount() < items)
            h->AddItem("APP.TIME");
        // Pending events are processed so the new frames are laid out before the picture is taken.
        QCoreApplication::processEvents();
        SaveScreenshot(*h, QStringLiteral("display-row-%1-in-900").arg(items));
    }
}

TEST_F(DisplayWindows, DeletedFrameHidesAtOnceAndIsMissingFromTheNextSave)
{
    TfrmMain& w = Started(kStoredWindow);
    TfrmUIDisplay* h = NewWindow(w, true);
    ASSERT_TRUE(h->LoadData());
    h->resize(900, 90);
    h->show();
    // After sorting, frame 1 is the stress item. Its channel menu holds an 选项 submenu with the
    // add, delete and background commands.
    TfrmDispFrame* frame = h->Frame(1);
    QMenu* menu = frame->ChannelMenu();
    QMenu* options = nullptr;
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == "选项")
            options = a->menu();
    ASSERT_TRUE(options);
    QStringList captions;
    for (QAction* a : options->actions())
        captions << a->text();
    EXPECT_EQ(captions, QStringList({"增加示窗", "删除示窗", "背景设置"}));
    // Triggering 删除示窗 hides the frame at once and drops its item, leaving force and time.
    options->actions()[1]->trigger();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(Keys(h), QStringList({"T1.EC01", "APP.TIME"}));
    ASSERT_TRUE(h->SaveData());
    // The saved file no longer holds the stress item's attributes, recognised here by its format
    // %.3f.
    EXPECT_FALSE(FileText(TestFile()).contains("ECSTRENGTH\" usedunit=\"MPA\" format=\"%.3f"));
    // Adding through the frame's menu appends an item with an empty key,
    // through the horizontal window's own menu one with a blank.
    h->Frame(0)->ChannelMenu();
    options->actions()[0]->trigger();
    // The first command of the window's own menu is its add command.
    h->WindowMenu()->actions()[0]->trigger();
    EXPECT_EQ(Keys(h), QStringList({"T1.EC01", "APP.TIME", "", " "}));
}

TEST_F(DisplayWindows, BackgroundIsStoredWithAllEightAttributesAndReadBack)
{
    TfrmMain& w = Started(kStoredWindow);
    TfrmUIDisplay* h = NewWindow(w, true);
    ASSERT_TRUE(h->LoadData());
    TDisplayBackground b;
    b.RefreshTime = 1.25f;
    b.IsAutoSave = false;
    // 0x00FF00 reads the same with red and blue swapped. It saves as clLime and shows as QColor(0,
    // 255, 0).
    b.FontColor = 0x00FF00;
    b.UnitFontColor = 0x010203;
    b.BkColor = DisplayColor::clMoneyGreen;
    b.RunFontColor = DisplayColor::clWhite;
    b.RunUnitFontColor = DisplayColor::clTeal;
    b.RunBkColor = DisplayColor::clBlue;
    // SetBackground writes the record into the test file and applies it to the frames, without a
    // SaveData call.
    h->SetBackground(b);
    const QString text = FileText(TestFile());
    // isautosave is written as False. 0x010203 has no colour name, so it is written as $00010203.
    EXPECT_TRUE(text.contains(R"(refreshtime="1.25" isautosave="False" fontcolor="clLime" ufontcolor="$00010203" )"
                              R"(bkcolor="clMoneyGreen" rfontcolor="clWhite" rufontcolor="clTeal" rbkcolor="clBlue")"))
        << qPrintable(text);
    // A second window of the same kind reads back a record equal to the one that was set.
    TfrmUIDisplay* again = NewWindow(w, true);
    ASSERT_TRUE(again->LoadData());
    EXPECT_EQ(again->Background(), b);
    // Every frame took the new colours.
    EXPECT_EQ(h->Frame(0)->txtDigit()->palette().color(QPalette::WindowText), QColor(0, 255, 0));
}

TEST_F(DisplayWindows, AnEmptyWindowsBackgroundCommandEditsItsColours)
{
    TfrmMain& w = Started();
    for (bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal);
        TfrmUIDisplay* window = NewWindow(w, horizontal);
        ASSERT_TRUE(window->LoadData());
        ASSERT_EQ(window->ItemCount(), 0);
        QAction* command = nullptr;
        for (QAction* action : window->WindowMenu()->actions())
            if (action->text() == QString::fromUtf8("背景设置"))
                command = action;
        ASSERT_NE(command, nullptr);
        QString title;
        // Handles the dialog the command opens: records its title, sets the running background
        // row, then clicks btn2, after which the window holds the new value.
        WhenModal([&title](QWidget* modal) {
            title = modal->windowTitle();
            if (auto* settings = qobject_cast<TfrmDisplayBackgroundSettings*>(modal))
                settings->SetRowText("RBKCOLOR", "$00102030");
            modal->findChild<QPushButton*>("btn2")->click();
        });
        command->trigger();
        EXPECT_EQ(title, QString::fromUtf8("背景设置"));
        EXPECT_EQ(window->Background().RunBkColor, 0x102030u);
        pugi::xml_document doc;
        ASSERT_TRUE(LoadXMLFile(doc, TestFile()));
        // The record is stored under EX, UI and the keyless ITEM, in the ITEM named after the
        // window kind.
        const pugi::xml_node stored = doc.document_element()
                                          .child("EX")
                                          .child("UI")
                                          .find_child_by_attribute("ITEM", "key", "")
                                          .find_child_by_attribute("ITEM", "key", horizontal ? "APP.UIDISPLAYH"
                                                                                             : "APP.UIDISPLAYV");
        EXPECT_STREQ(stored.attribute("rbkcolor").value(), "$00102030") << "stored in the test's definition";
        window->CloseUI();
    }
}

TEST_F(DisplayWindows, BackgroundDialogRowsComeFromAppXmlAndReadBackTheRecord)
{
    Started();
    TfrmDisplayBackgroundSettings dialog;
    TDisplayBackground b;
    b.RefreshTime = 0.5f;
    // Only RefreshTime differs from the default record, so the other rows show default values such
    // as clMoneyGreen.
    dialog.SetBackground(b);
    dialog.show();
    SaveScreenshot(dialog, "display-background");
    // Each group of App.xml a row of its own, its rows below it in file order.
    auto* grid = dialog.findChild<QTreeWidget*>("grid");
    ASSERT_NE(grid, nullptr);
    QStringList groups;
    for (int i = 0; i < grid->topLevelItemCount(); ++i) {
        QStringList rows;
        for (int j = 0; j < grid->topLevelItem(i)->childCount(); ++j)
            rows << grid->topLevelItem(i)->child(j)->text(0);
        groups << grid->topLevelItem(i)->text(0) + ": " + rows.join(',');
    }
    EXPECT_EQ(groups, QStringList({QString::fromUtf8("1.刷新: 刷新时间(s),自动保存"),
                                   QString::fromUtf8("2.空闲: 字体颜色,单位字体颜色,背景颜色"),
                                   QString::fromUtf8("3.运行: 运行字体颜色,运行单位字体颜色,运行背景颜色")}));
    // Rows are found regardless of case: refreshtime and REFRESHTIME reach the same row.
    EXPECT_EQ(dialog.RowText("refreshtime"), "0.5");
    EXPECT_EQ(dialog.RowText("ISAUTOSAVE"), "True");
    EXPECT_EQ(dialog.RowText("BKCOLOR"), "clMoneyGreen");
    dialog.SetRowText("ISAUTOSAVE", "False");
    dialog.SetRowText("RBKCOLOR", "$00102030");
    dialog.SetRowText("REFRESHTIME", "2");
    TDisplayBackground read;
    // GetBackground reads every row back; rows that were not edited keep the record's values.
    dialog.GetBackground(read);
    EXPECT_FALSE(read.IsAutoSave);
    EXPECT_EQ(read.RunBkColor, 0x102030u);
    EXPECT_FLOAT_EQ(read.RefreshTime, 2.0f);
    EXPECT_EQ(read.FontColor, b.FontColor);

    pugi::xml_document doc;
    ASSERT_TRUE(LoadXMLFile(doc, Path("App.xml")));
    // Without DISPLAYBACKGROUND in App.xml, merely constructing the dialog raises an error naming
    // that node.
    doc.document_element().remove_child("DISPLAYBACKGROUND");
    ASSERT_TRUE(SaveXMLFile(doc, Path("App.xml")));
    EXPECT_EQ(RaisedText([] { TfrmDisplayBackgroundSettings failing; }),
              "not found XML node name DISPLAYBACKGROUND");
}

TEST_F(DisplayWindows, FrameBindsOnTheTickFormatsAndZeroesOnlyOutsideARun)
{
    TfrmMain& w = Started(kStoredWindow);
    FakeChannel& force = AddChannel("T1.EC01", "力值", "FORCE");
    // The channel's value is in N. Shown in kN, 12345 with %.2f gives 12.35, and the maximum 20000
    // with %.1f gives 20.0.
    force.value = 12345;
    force.max = 20000;
    TfrmUIDisplay* h = NewWindow(w, true);
    ASSERT_TRUE(h->LoadData());
    TfrmDispFrame* frame = h->Frame(0);
    EXPECT_EQ(frame->pnlType()->text(), "力值");
    EXPECT_EQ(frame->txtDigit()->text(), "12.35");
    EXPECT_EQ(frame->txtDigitMax()->text(), "20.0");
    EXPECT_EQ(frame->txtUnit()->text(), "kN");
    // The stress channel is not registered: empty, and each tick looks again.
    EXPECT_EQ(h->Frame(1)->txtDigit()->text(), "");
    FakeChannel& stress = AddChannel("T1.ECSTRENGTH", "应力", "STRESS");
    stress.value = 1.5;
    // One tick finds the newly registered stress channel and shows 1.5 with %.3f.
    ASSERT_TRUE(Ticks(1));
    EXPECT_EQ(h->Frame(1)->txtDigit()->text(), "1.500");
    force.value = 500;
    ASSERT_TRUE(Ticks(1));
    EXPECT_EQ(frame->txtDigit()->text(), "0.50");

    // Choosing three decimals changes only MaxFormat; the value keeps %.2f.
    frame->ChooseMaxFormat(3);
    EXPECT_EQ(frame->Item()->MaxFormat(), "%.3f");
    EXPECT_EQ(frame->Item()->Format(), "%.2f");
    EXPECT_EQ(frame->txtDigitMax()->text(), "20.000");
    // Switching to N shows the raw 500 with the value's format. An unknown unit is answered with
    // the message ERROR UNIT.
    frame->ChooseUnit("N", false);
    EXPECT_EQ(frame->txtDigit()->text(), "500.00");
    EXPECT_EQ(frame->txtUnit()->text(), "N");
    frame->ChooseUnit("GONE", false);
    EXPECT_TRUE(dialog.calls.contains("message: ERROR UNIT"));

    // During a run, the zero button leaves the channel alone, and the frame shows the running
    // background, clBlack from rbkcolor.
    sys().SetTestState(tsTest);
    frame->btnZero()->click();
    EXPECT_EQ(force.zeros, 0);
    EXPECT_EQ(frame->txtDigit()->palette().color(QPalette::Window), QColor(0, 0, 0)); // running: rbkcolor clBlack
    sys().SetTestState(tsNone);
    // Outside a run, a click zeroes the channel once, and the idle background clWhite returns.
    frame->btnZero()->click();
    EXPECT_EQ(force.zeros, 1);
    EXPECT_EQ(frame->txtDigit()->palette().color(QPalette::Window), QColor(255, 255, 255)); // bkcolor clWhite
    // Entering tsEntry zeroes the channel's maximum once.
    sys().SetTestState(tsEntry);
    EXPECT_EQ(force.maxZeros, 1);
    sys().SetTestState(tsNone);
}

TEST_F(DisplayWindows, NewValuesRepaintTheLabelsWithoutLayingOutTheFrameOrTheWindowAgain)
{
    TfrmMain& w = Started(kStoredWindow);
    FakeChannel& force = AddChannel("T1.EC01", "力值", "FORCE");
    force.value = 12345;
    TfrmUIDisplay* h = NewWindow(w, true);
    ASSERT_TRUE(h->LoadData());
    w.showNormal();
    w.resize(1024, 600);
    h->resize(800, 110);
    h->show();
    // A first tick lays the frame out with a value before any requests are counted.
    ASSERT_TRUE(Ticks(1));

    // Layout requests reaching the frame or the window.
    EventCounter requests(QEvent::LayoutRequest);
    TfrmDispFrame* frame = h->Frame(0);
    frame->installEventFilter(&requests);
    h->installEventFilter(&requests);
    const QRect digits = frame->txtDigit()->geometry();
    // Values of very different lengths, up to 9876543.21 kN, must be shown by repainting alone.
    // The digits label keeps its geometry, and no LayoutRequest reaches the frame or the window.
    for (const double value : {1.5, 123456.789, 22.0, 9876543.21}) {
        force.value = value * 1000;
        // The maximum follows the largest value so far, so the max label changes as well.
        force.max = std::max(force.max, force.value);
        ASSERT_TRUE(Ticks(1));
    }
    EXPECT_EQ(frame->txtDigit()->text(), "9876543.21");
    EXPECT_EQ(frame->txtDigit()->geometry(), digits);
    EXPECT_EQ(requests.count, 0);
}

TEST_F(DisplayWindows, AValueIsNeverCutWhateverTheFramesSize)
{
    TfrmMain& w = Started(kStoredWindow);
    const QString title = "一号试验机主油缸负荷传感器的力值";
    FakeChannel& force = AddChannel("T1.EC01", title, "FORCE");
    force.value = 2987654.32;
    force.max = 3000000;
    TfrmUIDisplay* h = NewWindow(w, true);
    ASSERT_TRUE(h->LoadData());
    QWidget host;
    host.resize(700, 300);
    // The frame is built directly on a host widget, outside the window's arranging, so its size
    // can be fixed freely.
    auto* frame = new TfrmDispFrame(h->Item(0), &host); // a frame of the window's first item, on its own
    // One OnTime call fills the labels before the sizes are tried.
    frame->OnTime(nullptr);
    host.show();
    // The design size, a vertical window's row, narrow, short, large.
    for (const QSize size : {QSize(242, 100), QSize(242, 90), QSize(130, 90), QSize(300, 60), QSize(200, 70),
                             QSize(110, 56), QSize(600, 240)}) {
        const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        // After each size is fixed, the layout is activated and UpdateValue fits the texts to
        // their new rooms.
        frame->setFixedSize(size);
        frame->layout()->activate();
        frame->UpdateValue();
        for (TValueText* label : {frame->txtDigit(), frame->txtDigitMax(), frame->txtUnit()}) {
            // Each label is measured with TextFont, the font it draws with, which can be smaller
            // than the widget's font once the text has been shrunk.
            const QFontMetrics metrics(label->TextFont());
            const QRect room = label->contentsRect();
            EXPECT_LE(metrics.horizontalAdvance(label->text()), room.width()) << qPrintable(label->objectName() + " " + at);
            EXPECT_LE(metrics.height(), room.height()) << qPrintable(label->objectName() + " " + at);
            EXPECT_TRUE(frame->rect().contains(label->mapTo(frame, label->rect().bottomRight())))
                << qPrintable(label->objectName() + " inside the frame at " + at);
        }
        // 2987654.32 N shown in kN with %.2f is 2987.65.
        EXPECT_EQ(frame->txtDigit()->text(), "2987.65") << "the whole value, never elided";
        EXPECT_EQ(frame->txtUnit()->text(), "kN");
        // The name is shortened to its room, and whole in its tip.
        QLabel* name = frame->pnlType();
        EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width()) << qPrintable(at);
        EXPECT_TRUE(frame->rect().contains(name->geometry())) << qPrintable(at);
        // Where the name does not fit, it ends in an ellipsis (U+2026) and its tooltip carries the
        // whole name.
        if (name->text() != title) {
            EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << qPrintable(name->text());
            EXPECT_EQ(name->toolTip(), title);
        }
        SaveScreenshot(*frame, "display-frame-" + at);
    }
    // The last size, 600x240, has room for the whole name, and the tooltip then goes back to 显示类别.
    EXPECT_EQ(frame->pnlType()->text(), title) << "the whole name where there is room";
    EXPECT_EQ(frame->pnlType()->toolTip(), "显示类别");
}

// Widths are kept per form of a value: a value longer or shorter than the
// ones before is measured again, is never cut, and returns to the design
// size once it fits again.
TEST_F(DisplayWindows, ChangingValuesAreFittedAgainEachTimeTheyChange)
{
    TfrmMain& w = Started(kStoredWindow);
    FakeChannel& force = AddChannel("T1.EC01", "力值", "FORCE");
    TfrmUIDisplay* h = NewWindow(w, true);
    ASSERT_TRUE(h->LoadData());
    QWidget host;
    host.resize(400, 200);
    auto* frame = new TfrmDispFrame(h->Item(0), &host);
    frame->setFixedSize(300, 140);
    host.show();
    frame->layout()->activate();
    TValueText* digits = frame->txtDigit();
    const QFont designFont = digits->font();
    const QFontMetrics design(designFont);
    // whole counts the values drawn at the design font and shrunk those drawn smaller. The list
    // mixes short and long values so that both cases occur.
    int shrunk = 0, whole = 0;
    for (const double kN : {1.5, 9876543.21, 2.25, 1234567.89, 88888888.8, 7.0, 1.0}) {
        force.value = kN * 1000;
        frame->OnTime(nullptr);
        const QString text = digits->text();
        const QRect room = digits->contentsRect();
        EXPECT_LE(QFontMetrics(digits->TextFont()).horizontalAdvance(text), room.width()) << qPrintable(text);
        // A text counts as fitting when the design font leaves at least 4 pixels of width and its
        // height fits. Such a text must be drawn at the design pixel size, and any other text
        // smaller. The final 1.0 therefore checks the return to the design size.
        if (design.horizontalAdvance(text) <= room.width() - 4 && design.height() <= room.height()) {
            EXPECT_EQ(digits->TextFont().pixelSize(), designFont.pixelSize()) << qPrintable(text) << " fits at the design size";
            ++whole;
        } else {
            EXPECT_LT(digits->TextFont().pixelSize(), designFont.pixelSize()) << qPrintable(text);
            ++shrunk;
        }
    }
    EXPECT_GE(whole, 3);
    EXPECT_GE(shrunk, 2);
}

TEST_F(DisplayWindows, ChannelMenuOffersTheVisibleDisplayTypesAndRebindsOnChoice)
{
    TfrmMain& w = Started();
    FakeChannel& force = AddChannel("T1.EC01", "力值", "FORCE");
    force.value = 1000;
    // OnTestLoaded builds the display types from the registered force channel. The menu then holds
    // 系统时间 and 力值, then a separator and 选项.
    w.DisplayManage().OnTestLoaded();
    TfrmUIDisplay* h = NewWindow(w, true);
    h->AddItem(" ");
    TfrmDispFrame* frame = h->Frame(0);
    QStringList entries;
    for (QAction* a : frame->ChannelMenu()->actions())
        entries << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(entries, QStringList({"系统时间", "力值", "-", "选项"}));
    // Choosing 力值 rebinds the frame to T1.EC01 and at once shows 1000 in N with %.2f.
    frame->ChannelMenu()->actions()[1]->trigger();
    EXPECT_EQ(frame->Item()->ChannelKey(), "T1.EC01");
    EXPECT_EQ(frame->txtDigit()->text(), "1000.00");
    EXPECT_EQ(frame->txtUnit()->text(), "N");
}
