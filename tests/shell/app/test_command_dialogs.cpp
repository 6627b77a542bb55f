// The commands that open the shell's dialogs: the container dialog on the
// loaded test's panels, the after-sales window, the skin commands; and what
// the commands do with no test loaded.
#include "tests/support/ShellFixture.h"

#include "shell/app/MainActions.h"
#include "shell/app/MainRibbon.h"
#include "shell/app/SkinController.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include "tests/support/Screenshot.h"

using namespace shelltest;

class CommandDialogs : public ShellTest
{
protected:
    // Logged in; with the fixture test T1 loaded when attributes are given.
    TestWindow& Started(const QList<QPair<QString, QString>>& test = {}, bool withTest = true)
    {
        // With withTest false no definition is written and the window starts with no test. The
        // attributes in test reach the fixture definition, where "panels" and "save" steer its
        // panels.
        InstallTestPlugin();
        if (withTest)
            WriteTest("T1", "一号试验", "", test);
        AutoLogin();
        TestWindow& w = Window();
        w.FormCreate();
        // Clears the start-up lines so that the first PanelLog in each case holds only that
        // command's panel calls.
        TakeLog();
        return w;
    }
    // Runs the command; the modal dialog it opens (if any) is handed to answer.
    QString Run(TestWindow& w, const char* command, const std::function<void(QWidget*)>& answer)
    {
        QString title;
        // The handler must be in place before Execute because the dialog's modal loop blocks until
        // it is answered. The title is read first, since answer may close the dialog.
        WhenModal([&title, answer](QWidget* modal) {
            title = modal->windowTitle();
            answer(modal);
        });
        w.Actions().Execute(command);
        // A closed panel frees itself later; its code goes with the plug-in at the end of the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return title;
    }
    // The lines the fixture panels logged (the timer goes on ticking the test meanwhile).
    QStringList PanelLog()
    {
        QStringList lines = TakeLog();
        // Keeps only the fixture panels' lines (names ending in UI, such as TestParamUI). The
        // timer's tick lines come and go with timing and would make the comparison unstable.
        lines.removeIf([](const QString& line) { return !line.endsWith("UI"); });
        return lines;
    }
    static void Click(QWidget* dialog, const char* button)
    {
        // Buttons are looked up by object name: btn3 accepts, btn1 cancels and btnClose closes in
        // these cases.
        dialog->findChild<QPushButton*>(button)->click();
    }
};

TEST_F(CommandDialogs, WithNoTestLoadedTheTestCommandsDoNothing)
{
    TestWindow& w = Started({}, false);
    ASSERT_EQ(sys().Test(), nullptr);
    // These commands all need a loaded test; with none, each must return without a modal widget, a
    // log line or a reported message.
    const char* const commands[] = {"actNewTest",      "actTestParam",   "actCustomParam", "actReportSettings",
                                    "actRun",          "actStop",        "actUp",          "actPosi",
                                    "actEnd",          "actEndGroup",    "actReport",      "actPrint",
                                    "actOnlineLink",   "actOnlineUpload", "actUISettings", "actDispManage",
                                    "actContinueTest", "actExport"};
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        w.Actions().Execute(command);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_EQ(TakeLog(), QStringList());
    EXPECT_EQ(dialog.calls, QStringList());
}

TEST_F(CommandDialogs, TheTestsPanelsAreHostedSavedAndClosed)
{
    struct TCase
    {
        const char* command;
        const char* caption;
        const char* panel;
    };
    const TCase cases[] = {
        {"actTestParam", "试验设置", "TestParamUI"},
        {"actCustomParam", "试验信息", "CustomParamUI"},
    };
    TestWindow& w = Started({{"panels", "1"}});
    // The screenshot is taken only when OSTRANA_SCREENSHOT_DIR is set, and the window is shown at
    // a fixed size first so the picture is comparable.
    if (!qEnvironmentVariableIsEmpty("OSTRANA_SCREENSHOT_DIR")) {
        w.resize(1024, 700);
        w.show();
        SaveScreenshot(w, QStringLiteral("main"));
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.command);
        const QString panel = QString::fromUtf8(c.panel);
        // Accepting with btn3 runs the panel through load, check, save and close in that order.
        // The returned title shows that each command opens the dialog under its own caption.
        EXPECT_EQ(Run(w, c.command, [](QWidget* d) { Click(d, "btn3"); }), QString::fromUtf8(c.caption));
        EXPECT_EQ(PanelLog(), QStringList({"LoadData " + panel, "CheckData " + panel, "SaveData " + panel,
                                          "CloseUI " + panel}));
        // Cancelling with btn1 skips the check and the save: only load and close are logged.
        Run(w, c.command, [](QWidget* d) { Click(d, "btn1"); });
        EXPECT_EQ(PanelLog(), QStringList({"LoadData " + panel, "CloseUI " + panel})) << "cancel saves nothing";
    }
    EXPECT_EQ(dialog.calls, QStringList());
}

TEST_F(CommandDialogs, AFailedSaveIsReported)
{
    // "save fail" makes the fixture panel's save fail; the failure is reported as an error, yet
    // the panel is still closed.
    TestWindow& w = Started({{"panels", "1"}, {"save", "fail"}});
    Run(w, "actTestParam", [](QWidget* d) { Click(d, "btn3"); });
    EXPECT_EQ(dialog.calls, QStringList({"error: 保存参数时失败!"}));
    EXPECT_TRUE(PanelLog().contains("CloseUI TestParamUI"));
}

TEST_F(CommandDialogs, ATestWithoutPanelsSaysSoOnlyForItsParameters)
{
    TestWindow& w = Started();
    // A test without panels gives no message for its custom information, but the test-parameter
    // command reports the missing TestParamList form.
    w.Actions().Execute("actCustomParam");
    EXPECT_EQ(dialog.calls, QStringList());
    w.Actions().Execute("actTestParam");
    EXPECT_EQ(dialog.calls, QStringList({"error: 找不到可视化窗体:TestParamList"}));
}

TEST_F(CommandDialogs, TheAfterSalesWindowShowsTheInstallationsContact)
{
    // The contact values are stored before start-up, and the after-sales dialog shows them in
    // edtTel and edtQQ.
    SetParam("AFTERSALETEL", "0571-12345678");
    SetParam("AFTERSALEQQ", "800012345");
    TestWindow& w = Started();
    QStringList fields;
    const QString title = Run(w, "actAbout", [&fields](QWidget* d) {
        fields << d->findChild<QLineEdit*>("edtTel")->text() << d->findChild<QLineEdit*>("edtQQ")->text();
        Click(d, "btnClose");
    });
    EXPECT_EQ(title, "售后服务");
    EXPECT_EQ(fields, QStringList({"0571-12345678", "800012345"}));
}

TEST_F(CommandDialogs, ASkinButtonChangesThePaletteAndTheSkinIsSavedAtShutdown)
{
    TestWindow& w = Started();
    QMenu* skins = w.Ribbon().Menu("bbtnSkin");
    ASSERT_NE(skins, nullptr);
    QAction* pink = nullptr;
    // The skin entry is found by its caption in the bbtnSkin menu; with no break, a repeated
    // caption would leave the last match.
    for (QAction* a : skins->actions())
        if (a->text() == "粉红风格")
            pink = a;
    ASSERT_NE(pink, nullptr);
    pink->trigger();
    EXPECT_EQ(w.Skin().SkinName(), "Office2007Pink");
    // Only the Window role of the application palette is compared with TSkinController::Palette
    // for the same skin name.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              TSkinController::Palette("Office2007Pink").color(QPalette::Window));
    // The chosen skin reaches SysParam under SKINNAME at FormDestroy, which is where this check
    // looks for it.
    w.FormDestroy();
    EXPECT_EQ(Column("SELECT value FROM SysParam WHERE id='SKINNAME'"), QStringList({"Office2007Pink"}));
}
