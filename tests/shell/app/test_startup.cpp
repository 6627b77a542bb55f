// The start-up and shutdown of the main window on a scratch program folder:
// login, menus from definitions, the last test, the tick, and what is saved.
#include "tests/support/ReadOnlyMount.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ShellFixture.h"

#include "shell/app/MainActions.h"
#include "shell/app/MainRibbon.h"
#include "shell/app/SkinController.h"
#include "shell/services/StatusPanels.h"
#include "shell/services/WaitForms.h"

#include "package/startup/OnTimeManager.h"

#include <QLabel>

#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QCheckBox>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <functional>

using namespace shelltest;

namespace {

QStringList Hints(QMenu* menu)
{
    QStringList hints;
    // For a test menu each item's hint is a test key, which is why the menus below are compared
    // with T1, T2 and T3.
    for (QAction* item : menu->actions())
        hints << TMainActions::Hint(item);
    return hints;
}

QString CurrentTest()
{
    return sys().Test() ? sys().Test()->GetKey() : QStringLiteral("<none>");
}

} // namespace

class StartUp : public ShellTest
{
protected:
    // Counts OnTime calls; once appended to the OnTimeManager, it counts timer ticks.
    struct Ticked : IOnTime
    {
        int count = 0;
        void OnTime(QObject*) override { ++count; }
    };

    // Starts the program with a test whose step fails on every other tick,
    // with the messages given in turn (numbered ones without any). The first
    // error box stays open, its event loop turning as a modal box's does,
    // until three ticks went through under it (underTick runs after each of
    // them with their count); any other box closes at once.
    void HoldFirstErrorBox(const QStringList& messages, std::function<void(int)> underTick = {})
    {
        InstallTestPlugin();
        // "execute flicker" makes the fixture step take its error texts from the file named
        // flicker, written below one per line. An empty list gives numbered "step failed N" texts
        // instead.
        WriteTest("T1", "一号试验", "", {{"execute", "flicker"}});
        QFile fault(Path("flicker"));
        ASSERT_TRUE(fault.open(QIODevice::WriteOnly));
        fault.write(messages.join(u'\n').toUtf8());
        fault.close();
        AutoLogin();
        Window().FormCreate();
        ASSERT_EQ(CurrentTest(), "T1");
        // The registration is kept in a member so the listener stays appended for as long as the
        // fixture lives.
        m_listening = AppendOnTime(sys().OnTimeManager(), &ticked);
        // whileError runs while an error box is shown. m_open counts the boxes open at that
        // moment, and mostOpen records the highest count.
        dialog.whileError = [this, underTick](const QString&) {
            mostOpen = std::max(mostOpen, ++m_open);
            // The scope guard lowers m_open on every return, including the early one below.
            const auto closed = qScopeGuard([this] { --m_open; });
            // Only the first box, and only when it is not inside another, is held open; every
            // other box returns at once.
            if (m_open > 1 || dialog.calls.size() > 1)
                return;
            const int before = ticked.count;
            int seen = 0;
            QEventLoop box;
            QTimer look;
            // Polled every 5 ms: each tick since the box opened is passed to underTick as 1, 2, 3,
            // and the loop quits once three have passed.
            QObject::connect(&look, &QTimer::timeout, &box, [&] {
                for (; seen < ticked.count - before; ++seen) {
                    if (underTick)
                        underTick(seen + 1);
                }
                if (seen >= 3)
                    box.quit();
            });
            look.start(5);
            // If the ticks stop coming, the box is released after 3000 ms.
            QTimer::singleShot(3000, &box, &QEventLoop::quit);
            box.exec();
        };
    }

    Ticked ticked;
    int mostOpen = 0; // the most error boxes open at once

private:
    TRegistration m_listening;
    int m_open = 0;
};

TEST_F(StartUp, StoredAutomaticLoginShowsTheOperatorWithoutDialog)
{
    AutoLogin();
    TestWindow& w = Window();
    w.FormCreate();

    EXPECT_FALSE(w.Terminated());
    EXPECT_EQ(sys().UserID(), OSTRANA_ADMIN_ACCOUNT);
    EXPECT_EQ(w.StatusPanels().PanelText(0), OSTRANA_ADMIN_ACCOUNT);
    EXPECT_TRUE(w.tmr1()->isActive());
    // TIME 0.2 seconds truncates to 200 ms.
    EXPECT_EQ(w.tmr1()->interval(), 200) << "TIME 0.2 of the default App.xml";
    EXPECT_TRUE(w.Ribbon().Button("bbtnXTSD")->isVisible()) << "a system user sees the administrative submenus";
    EXPECT_TRUE(w.Ribbon().Button("bbtnExit")->isVisible()) << "DISPLAYBUTTON_14 of the seed rows";
    EXPECT_EQ(w.Ribbon().Button("bbtnTestCategory1")->text(), "抗压强度");
    auto* category = qobject_cast<QToolButton*>(w.Ribbon().QuickBar()->widgetForAction(w.Ribbon().Button("bbtnTestCategory1")));
    ASSERT_NE(category, nullptr);
    // The minimum width must hold the caption plus the width of the style's drop-down indicator.
    const int arrow = category->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, category);
    EXPECT_GE(category->minimumWidth(), category->fontMetrics().horizontalAdvance(category->text()) + arrow)
        << "the caption, centred, clear of the drop-down arrow";
    SaveScreenshot(*w.Ribbon().QuickBar(), QStringLiteral("quick-bar"));
    EXPECT_EQ(dialog.calls, QStringList()) << "nothing reported";
}

TEST_F(StartUp, DialogLoginChecksTheHashWithLetterCaseAndStoresTheAccount)
{
    const QString adminPassword = QStringLiteral("Adm1n-pw");
    // The admin's password hash is bound to the ? parameter, so the dialog login is checked
    // against QuickHash of that password.
    Sql({"UPDATE \"User\" SET pwd = ? WHERE id = '" OSTRANA_ADMIN_ACCOUNT "'"}, {QuickHash(adminPassword)});
    TestWindow& w = Window();
    QStringList offered;
    WhenModal([&](QWidget* modal) {
        auto* account = modal->findChild<QComboBox*>("cbbZH");
        auto* password = modal->findChild<QLineEdit*>("tePWD");
        auto* ok = modal->findChild<QPushButton*>("btn3");
        for (int i = 0; i < account->count(); ++i)
            offered << account->itemText(i);
        account->setEditText(OSTRANA_ADMIN_ACCOUNT);
        // The first attempt adds a character and the second only changes the letter case. Both are
        // refused with an error, which shows that the hash comparison keeps letter case.
        password->setText(adminPassword.toUpper() + "x");
        ok->click();
        password->setText(adminPassword.toUpper());
        ok->click();
        EXPECT_TRUE(modal->isVisible()) << "a wrong password keeps the dialog open";
        password->setText(adminPassword);
        // Checking chkAuto stores the account together with USERAUTO True, as the query below
        // shows.
        modal->findChild<QCheckBox*>("chkAuto")->setChecked(true);
        ok->click();
    });
    w.FormCreate();

    EXPECT_FALSE(w.Terminated());
    EXPECT_EQ(offered, QStringList()) << "the system account is typed, never listed";
    EXPECT_EQ(dialog.calls, QStringList({"error: 帐号或密码不对!", "error: 帐号或密码不对!"}));
    EXPECT_EQ(w.StatusPanels().PanelText(0), OSTRANA_ADMIN_ACCOUNT);
    // ORDER BY id DESC puts USERID before USERAUTO.
    EXPECT_EQ(Column("SELECT value FROM SysParam WHERE id IN ('USERID', 'USERAUTO') ORDER BY id DESC"),
              QStringList({OSTRANA_ADMIN_ACCOUNT, "True"}));
}

TEST_F(StartUp, ListedUserLogsInWithTheRightsOfItsRole)
{
    // R1 has issys 0, and user zhang's password hash is that of "secret".
    Sql({"INSERT INTO Role (id, chs, issys) VALUES ('R1', '试验员', 0)",
         "INSERT INTO \"User\" (id, roleid, chs, zh, pwd, issys, disable) VALUES ('U1', 'R1', '张三', 'zhang', ?, 0, 0)"},
        {QuickHash("secret")});
    TestWindow& w = Window();
    QStringList offered;
    WhenModal([&](QWidget* modal) {
        auto* account = modal->findChild<QComboBox*>("cbbZH");
        for (int i = 0; i < account->count(); ++i)
            offered << account->itemText(i);
        account->setCurrentIndex(0);
        modal->findChild<QLineEdit*>("tePWD")->setText("secret");
        modal->findChild<QPushButton*>("btn3")->click();
    });
    w.FormCreate();

    // Only the listed user appears; the system account must be typed.
    EXPECT_EQ(offered, QStringList({"zhang"}));
    EXPECT_EQ(sys().UserID(), "zhang");
    EXPECT_FALSE(w.Ribbon().Button("bbtnSYSZ")->isVisible()) << "a role without issys hides the submenus";
    EXPECT_FALSE(w.Ribbon().Button("bbtnXTSD")->isVisible());
    EXPECT_TRUE(w.Ribbon().Button("bbtnLWCZ")->isVisible());
}

TEST_F(StartUp, AnOperatorsAdministrationCommandsAreDisabledAndRefusedWhateverTheTestState)
{
    Sql({"INSERT INTO Role (id, chs, issys) VALUES ('R1', '试验员', 0)",
         "INSERT INTO \"User\" (id, roleid, chs, zh, pwd, issys, disable) VALUES ('U1', 'R1', '张三', 'zhang', ?, 0, 0)"},
        {QuickHash("secret")});
    Sql({"INSERT INTO Role (id, chs, issys) VALUES ('R2', '管理员', 1)",
         "INSERT INTO \"User\" (id, roleid, chs, zh, pwd, issys, disable) VALUES ('boss', 'R2', '李四', 'boss', ?, 0, 0)"},
        {QuickHash("chief")});
    // The stored automatic login as zhang starts the window without a dialog.
    SetParam("USERID", "zhang");
    SetParam("USERAUTO", "True");
    InstallTestPlugin();
    WriteTest("T1", "一号试验", "");
    TestWindow& w = Window();
    w.FormCreate();
    ASSERT_EQ(sys().UserID(), "zhang");

    // Any window a refused command might still open is recorded and closed.
    QStringList opened;
    // Polls every 5 ms and records, then closes, any modal window that a refused command opens.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened << modal->windowTitle();
            modal->close();
        }
    });
    watch.start();

    const QStringList commands = TMainRibbon::AdministrationCommands();
    // AdministrationCommands must contain at least these seven.
    for (const char* name : {"actUser", "actRule", "actSysParam", "actButton", "actUnit", "actTestManage",
                             "actDeviceManage"})
        EXPECT_TRUE(commands.contains(name)) << name;
    // In an idle state, a run and a stop alike, each administration command is disabled and not
    // permitted, and the three submenus are hidden and disabled.
    for (TTestState state : {tsNone, tsTest, tsStop}) {
        SCOPED_TRACE(int(state));
        sys().SetTestState(state);
        for (const QString& name : commands) {
            EXPECT_FALSE(w.Actions().Action(name)->isEnabled()) << qPrintable(name);
            EXPECT_FALSE(w.Actions().IsPermitted(name)) << qPrintable(name);
        }
        for (const char* menu : {"bbtnSYSZ", "bbtnSBSD", "bbtnXTSD"}) {
            EXPECT_FALSE(w.Ribbon().Button(menu)->isVisible()) << menu;
            EXPECT_FALSE(w.Ribbon().Button(menu)->isEnabled()) << menu;
        }
    }
    EXPECT_EQ(w.Actions().Action("actNewTest")->isEnabled(), true) << "the operator's own commands follow the state";
    EXPECT_TRUE(w.Actions().Action("actDevParam")->isEnabled()) << "on the quick bar for every operator";

    dialog.calls.clear();
    // Executed directly, each command is refused with one error, so the number of calls equals the
    // number of commands and nothing opens.
    for (const QString& name : commands)
        w.Actions().Execute(name);
    // Lets pending events run, so anything a command posted would show up before opened is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, QStringList()) << "executed anyway, nothing opens";
    EXPECT_EQ(dialog.calls.size(), commands.size());
    EXPECT_TRUE(dialog.calls.contains(QString::fromUtf8("error: 没有权限:用户管理"))) << qPrintable(dialog.calls.join('\n'));

    watch.stop();

    // An administrator logs in again during a run: the rights come back,
    // combined with the state.
    dialog.calls.clear();
    // The login dialog is answered with boss and chief.
    WhenModal([](QWidget* modal) {
        auto* account = modal->findChild<QComboBox*>("cbbZH");
        account->setCurrentIndex(account->findText("boss"));
        modal->findChild<QLineEdit*>("tePWD")->setText("chief");
        modal->findChild<QPushButton*>("btn3")->click();
    });
    sys().SetTestState(tsTest);
    // Logging in again during tsTest brings the rights back: actUser is enabled and bbtnXTSD
    // visible, but bbtnXTSD stays disabled until the state is idle.
    ASSERT_TRUE(w.DoLogin(true)) << qPrintable(dialog.calls.join('\n'));
    ASSERT_EQ(sys().UserID(), "boss");
    EXPECT_TRUE(w.Actions().Action("actUser")->isEnabled());
    EXPECT_TRUE(w.Ribbon().Button("bbtnXTSD")->isVisible());
    EXPECT_FALSE(w.Ribbon().Button("bbtnXTSD")->isEnabled()) << "still in a run";
    sys().SetTestState(tsNone);
    EXPECT_TRUE(w.Ribbon().Button("bbtnXTSD")->isEnabled());
}

TEST_F(StartUp, DisabledAccountIsRefusedAutomaticallyAndByDialogAndCancelEndsTheProgram)
{
    // The account "off" has disable 1; its stored automatic login must not pass.
    Sql({"INSERT INTO \"User\" (id, roleid, chs, zh, pwd, issys, disable) VALUES ('off', 'ADMIN', '停用', 'off', ?, 1, 1)"},
        {QuickHash("pw")});
    SetParam("USERID", "off");
    SetParam("USERAUTO", "True");
    TestWindow& w = Window();
    bool dialogShown = false;
    WhenModal([&](QWidget* modal) {
        dialogShown = true;
        modal->findChild<QComboBox*>("cbbZH")->setEditText("off");
        modal->findChild<QLineEdit*>("tePWD")->setText("pw");
        modal->findChild<QPushButton*>("btn3")->click();
        // The dialog refuses the disabled account as well and stays open; btn1 then cancels it.
        EXPECT_TRUE(modal->isVisible());
        modal->findChild<QPushButton*>("btn1")->click();
    });
    w.FormCreate();

    EXPECT_TRUE(dialogShown) << "the automatic login of a disabled account falls back to the dialog";
    EXPECT_EQ(dialog.calls, QStringList({"error: 帐号或密码不对!"}));
    // Cancelling the login ends the program before the timer starts or the test menus are built.
    EXPECT_TRUE(w.Terminated()) << "cancelling the login ends the program";
    EXPECT_FALSE(w.tmr1()->isActive());
    EXPECT_EQ(w.Ribbon().CategoryMenu(0)->actions().size(), 0) << "nothing after the login ran";
}

TEST_F(StartUp, MissingAppXmlIsALoadErrorAndTheShutdownStillRunsCleanly)
{
    // Without App.xml, FormCreate reports a load error naming the path, yet the program is not
    // ended.
    ASSERT_TRUE(QFile::remove(Path("App.xml")));
    RecordDialogsEarly();
    TestWindow& w = Window();
    w.FormCreate();

    EXPECT_EQ(dialog.calls, QStringList({"error: LOAD ERROR: file not exists " + Path("App.xml")}));
    EXPECT_FALSE(w.tmr1()->isActive());
    EXPECT_FALSE(w.Terminated()) << "the program keeps running after a load error";
    w.FormDestroy();
    EXPECT_EQ(dialog.calls.size(), 1) << "a shutdown of a half start-up reports nothing more";
    // A SKINNAME count of 0 shows that the shutdown wrote nothing.
    EXPECT_EQ(Column("SELECT count(*) FROM SysParam WHERE id='SKINNAME'"), QStringList({"0"}))
        << "nothing is written without a system database connection";
}

class DamagedSysData : public StartUp
{
protected:
    QByteArray Bytes()
    {
        // The whole file is read so that later checks can compare it byte for byte.
        QFile file(Path("SysData.mdb"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    // Spoils the page of the table as a failing disk would (its page type
    // byte), and marks the file changed so that an open connection reads it again.
    void DamageTable(const QString& table)
    {
        // The page size and the table's root page come from SQLite itself. Pages are numbered from
        // 1, so root page 3 with a 4096-byte page starts at offset 8192.
        const QStringList pageSize = Column("PRAGMA page_size");
        const QStringList root = Column("SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'");
        ASSERT_EQ(root.size(), 1);
        const qint64 page = root[0].toLongLong();
        // Page 1 holds the database header, so only a later page is spoilt.
        ASSERT_GT(page, 1);
        QFile file(Path("SysData.mdb"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((page - 1) * pageSize[0].toLongLong()));
        // The first byte of the page, its page type, is overwritten with zero.
        ASSERT_EQ(file.write(QByteArray(1, '\x00')), 1);
        ASSERT_TRUE(file.seek(24)); // the file change counter
        ASSERT_EQ(file.write(QByteArray::fromHex("7fffff01")), 4);
    }
    // Closes a login window, should one open (it must not).
    void RefuseLoginWindow()
    {
        // Polls every 5 ms; any modal window sets loginShown and is closed.
        m_poll = std::make_unique<QTimer>();
        QObject::connect(m_poll.get(), &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                loginShown = true;
                modal->close();
            }
        });
        m_poll->start(5);
    }
    // Starts and stops the program on the spoilt file: one message naming the
    // file and the problem, no login window, nothing after, the file as it was.
    void ExpectNamedAndUntouched(const char* problem)
    {
        // The bytes are taken before start-up and compared after a full start and shutdown.
        const QByteArray before = Bytes();
        RefuseLoginWindow();
        TestWindow& w = Window();
        w.FormCreate();
        w.FormDestroy();

        // Exactly one message: the damage report, with nothing after it.
        ASSERT_EQ(dialog.calls.size(), 1) << dialog.calls.join(" | ").toStdString();
        const QString shown = dialog.calls[0];
        EXPECT_TRUE(shown.startsWith("error: LOAD ERROR: 系统数据库文件已损坏,未作任何改动: " + Path("SysData.mdb")))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(problem)) << shown.toStdString();
        EXPECT_FALSE(loginShown) << "no login window after the message";
        EXPECT_FALSE(w.tmr1()->isActive());
        EXPECT_TRUE(Bytes() == before) << "the file is left as it was";
    }
    bool loginShown = false;
    std::unique_ptr<QTimer> m_poll;
};

// A system database whose pages are damaged, or an empty file, is named in
// one message at the start-up; the program goes no further and writes
// nothing into the file, not even at shutdown.
TEST_F(DamagedSysData, DamagedPagesAreNamedAndNeverWritten)
{
    AutoLogin();
    DamageTable("User");
    // The expected text is the SQLite error raised for the spoilt page of the User table.
    ExpectNamedAndUntouched("btreeInitPage");
}

TEST_F(DamagedSysData, EmptyFileIsNamedAndNeverWritten)
{
    // A file of zero length.
    ASSERT_TRUE(QFile(Path("SysData.mdb")).resize(0));
    ExpectNamedAndUntouched("the file is empty");
}

// A file that is not an SQLite database at all, and one cut short (a copy
// that stopped half way): named as damaged, not as a connection that failed.
TEST_F(DamagedSysData, AFileOfOtherBytesIsNamedAndNeverWritten)
{
    QByteArray garbage(4096, '\0');
    // Fills 4096 bytes from (i*7919+13)%251, for example 13 at i=0 and 151 at i=1. The result is
    // neither all zero nor a database header.
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) % 251);
    QFile file(Path("SysData.mdb"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(garbage), garbage.size());
    file.close();
    ExpectNamedAndUntouched("file is not a database");
}

TEST_F(DamagedSysData, ATruncatedFileIsNamedAndNeverWritten)
{
    QFile file(Path("SysData.mdb"));
    // Keeps only the first half of the database.
    ASSERT_TRUE(file.resize(file.size() / 2));
    ExpectNamedAndUntouched("database disk image is malformed");
}

// A read-only file (a read-only mount) is named at the start, which goes
// on, and again with the cause when the settings cannot be saved at shutdown.
TEST_F(DamagedSysData, AReadOnlyFileIsNamedAtTheStartAndWhenItCannotBeWritten)
{
    AutoLogin();
    const QByteArray before = Bytes();
    fakes::ReadOnlyMount readOnly(Path("SysData.mdb"));
    // Where the read-only mount cannot be made, the case is skipped rather than failed.
    if (!readOnly.Mounted())
        GTEST_SKIP() << "this machine does not let the test mount the file read-only";
    TestWindow& w = Window();
    w.FormCreate();
    ASSERT_EQ(dialog.calls.size(), 1) << dialog.calls.join(" | ").toStdString();
    // The start-up warns once and goes on: the timer runs and the stored login succeeds.
    EXPECT_TRUE(dialog.calls[0].startsWith("warning: 系统数据库文件只读,任何改动都不能保存: " + Path("SysData.mdb")))
        << dialog.calls[0].toStdString();
    EXPECT_TRUE(w.tmr1()->isActive()) << "the start goes on";
    EXPECT_EQ(sys().UserID(), OSTRANA_ADMIN_ACCOUNT);

    // Changing the skin gives the shutdown something to save. Saving fails with an error naming
    // the file, and the file's bytes stay the same.
    w.Actions().Execute("actOffice2007Green");
    w.FormDestroy();
    ASSERT_EQ(dialog.calls.size(), 2) << dialog.calls.join(" | ").toStdString();
    EXPECT_TRUE(dialog.calls[1].startsWith("error: ")) << dialog.calls[1].toStdString();
    EXPECT_TRUE(dialog.calls[1].contains(Path("SysData.mdb") + ": 文件只读")) << dialog.calls[1].toStdString();
    EXPECT_TRUE(Bytes() == before);
}

// A file that goes bad while the program runs is not written at shutdown.
TEST_F(DamagedSysData, FileDamagedWhileRunningIsNotWrittenAtShutdown)
{
    AutoLogin();
    TestWindow& w = Window();
    w.FormCreate();
    ASSERT_EQ(dialog.calls, QStringList());
    // The skin is changed while the file is sound, and the table is damaged afterwards, so only
    // the shutdown can notice the damage.
    w.Actions().Execute("actOffice2007Green");
    DamageTable("User");
    const QByteArray before = Bytes();
    w.FormDestroy();

    EXPECT_TRUE(Bytes() == before) << "the skin is not saved into a damaged file";
    ASSERT_EQ(dialog.calls.size(), 1) << dialog.calls.join(" | ").toStdString();
    EXPECT_TRUE(dialog.calls[0].startsWith("error: 系统数据库文件已损坏,未作任何改动: " + Path("SysData.mdb")))
        << dialog.calls[0].toStdString();
}

// A test definition nested far deeper than any definition needs stops the
// start-up with a message naming the file (as a file that cannot be read
// does), before any parameter tree recurses into it.
TEST_F(StartUp, ADefinitionNestedTooDeepIsNamedAndReadNoFurther)
{
    InstallTestPlugin();
    AutoLogin();
    const QString file = Path("test/xml/DEEP.xml");
    QByteArray text = "<TEST key=\"DEEP\" value=\"ShellFixTest.so\">";
    // 200000 nested ITEM elements, far beyond kXmlNestingLimit. The message shows the first levels
    // of the path and then "...".
    text += QByteArray("<ITEM>").repeated(200000) + QByteArray("</ITEM>").repeated(200000) + "</TEST>";
    {
        QFile packed(file);
        ASSERT_TRUE(packed.open(QIODevice::WriteOnly));
        // Written through XTToCompressSoapPacket, so the definition is in the packed form that the
        // start-up reads from test/xml.
        packed.write(XTToCompressSoapPacket(text));
    }
    TestWindow& w = Window();
    w.FormCreate();
    EXPECT_EQ(dialog.calls, QStringList({QStringLiteral("error: LOAD ERROR: \"%1\": elements nested deeper than %2 levels "
                                                        "(TEST/ITEM/ITEM/ITEM/...); no definition needs that many")
                                             .arg(file)
                                             .arg(kXmlNestingLimit)}));
    EXPECT_FALSE(w.tmr1()->isActive());
}

// A test definition with far more items than any definition holds (one
// sibling list of them) stops the start-up with a message naming the file,
// before any parameter tree is built from it.
TEST_F(StartUp, ADefinitionWithTooManyItemsIsNamedAndReadNoFurther)
{
    InstallTestPlugin();
    AutoLogin();
    const QString file = Path("test/xml/WIDE.xml");
    constexpr int kItems = 20001; // one more than a definition may hold, with the root
    QByteArray text = "<TEST key=\"WIDE\" value=\"ShellFixTest.so\"><UITESTPARAM key=\"UITESTPARAM\"><ITEM key=\"PARAM\">";
    // 20001 sibling ITEMs inside the three container elements make 20004 elements in all.
    for (int i = 0; i < kItems; ++i)
        text += "<ITEM key=\"P" + QByteArray::number(i) + "\" value=\"1\"/>";
    text += "</ITEM></UITESTPARAM></TEST>";
    {
        QFile packed(file);
        ASSERT_TRUE(packed.open(QIODevice::WriteOnly));
        packed.write(XTToCompressSoapPacket(text));
    }
    TestWindow& w = Window();
    w.FormCreate();
    EXPECT_EQ(dialog.calls, QStringList({QStringLiteral("error: LOAD ERROR: \"%1\": more than 20000 elements "
                                                        "(TEST/UITESTPARAM/ITEM/...); no definition needs that many")
                                             .arg(file)}));
    EXPECT_FALSE(w.tmr1()->isActive());
}

TEST_F(StartUp, AppXmlOfAnEarlierInstallationGetsTheDisplayPartsAndStarts)
{
    // An App.xml made before the display windows: no display parts, its own tick.
    pugi::xml_document old;
    ASSERT_TRUE(LoadXMLFile(old, Path("App.xml")));
    pugi::xml_node root = old.document_element();
    // Removing these three parts and setting TIME to 0.5 makes a file of the older layout.
    for (const char* name : {"EXPORTCHANNEL", "KDVUI", "DISPLAYBACKGROUND"})
        root.remove_child(name);
    FindNodeByAttr(root.child("APPCONFIG"), "key", "TIME").attribute("value").set_value("0.5");
    ASSERT_TRUE(SaveXMLFile(old, Path("App.xml")));

    AutoLogin();
    TestWindow& w = Window();
    w.FormCreate();

    EXPECT_EQ(dialog.calls, QStringList()) << "the start-up reports nothing";
    EXPECT_TRUE(w.tmr1()->isActive());
    EXPECT_EQ(w.tmr1()->interval(), 500) << "the installation's own settings stay";
    // The APP.TIME channel exists after the upgrade.
    EXPECT_NE(sys().ChannelManager()->IndexOf("APP.TIME"), -1);
    pugi::xml_document upgraded;
    ASSERT_TRUE(LoadXMLFile(upgraded, Path("App.xml")));
    root = upgraded.document_element();
    EXPECT_TRUE(FindNodeByAttr(root.child("EXPORTCHANNEL"), "key", "TIME"));
    EXPECT_TRUE(FindNodeByAttr(root.child("KDVUI"), "key", "UIDISPLAYV"));
    // The file is written back with eight DISPLAYBACKGROUND entries, while its own TIME of 0.5 is
    // kept.
    EXPECT_EQ(std::distance(root.child("DISPLAYBACKGROUND").begin(), root.child("DISPLAYBACKGROUND").end()), 8)
        << "the file is saved with the parts added";
    EXPECT_STREQ(FindNodeByAttr(root.child("APPCONFIG"), "key", "TIME").attribute("value").value(), "0.5");
}

TEST_F(StartUp, TestMenusFollowTheCategoriesAndTheLastTestIsSelectedAgain)
{
    InstallTestPlugin();
    // Lowercase tc02 places T1 in menu 2, uncategorised T2 in menu 0 and TC01 places T3 in menu 1.
    WriteTest("T1", "一号试验", "tc02");
    WriteTest("T2", "二号试验", "");
    WriteTest("T3", "三号试验", "TC01");
    AutoLogin();
    // The stored "t1" in lower case still selects T1, so the last test is matched without letter
    // case.
    SetParam("LASTTEST", "t1");
    TestWindow& w = Window();
    w.FormCreate();

    EXPECT_EQ(Hints(w.Ribbon().CategoryMenu(0)), QStringList({"T2"}));
    EXPECT_EQ(Hints(w.Ribbon().CategoryMenu(1)), QStringList({"T3"}));
    EXPECT_EQ(Hints(w.Ribbon().CategoryMenu(2)), QStringList({"T1"})) << "category compared without letter case";
    EXPECT_EQ(w.Ribbon().CategoryMenu(2)->actions().first()->text(), "一号试验");
    EXPECT_EQ(CurrentTest(), "T1") << "the stored last test, not the first of menu 0";
    EXPECT_TRUE(w.grpMain()->isVisibleTo(&w));
}

TEST_F(StartUp, UnknownLastTestFallsBackToTheFirstNonEmptyMenu)
{
    InstallTestPlugin();
    WriteTest("T1", "一号试验", "tc02");
    WriteTest("T3", "三号试验", "TC01");
    AutoLogin();
    // GONE matches no test, and menu 0 is empty, so the first test of menu 1, T3, is loaded.
    SetParam("LASTTEST", "GONE");
    Window().FormCreate();
    EXPECT_EQ(CurrentTest(), "T3") << "menu 0 is empty: the first test of menu 1";
}

TEST_F(StartUp, TickRunsTheTestStepThenTheListenersThenTheDeviceCheck)
{
    InstallTestPlugin();
    WriteTest("T1", "一号试验", "");
    AutoLogin();
    TestWindow& w = Window();
    w.FormCreate();
    ASSERT_EQ(CurrentTest(), "T1");
    TakeLog();

    // Each tick advances SampleIndex before the step runs. With before = N, the log reads Execute
    // N+1, OnTime N+1, Execute N+2, OnTime N+2.
    const qint32 before = sys().SampleIndex();
    ASSERT_TRUE(Ticks(2));
    EXPECT_EQ(TakeLog(), QStringList({QString("Execute %1 T1").arg(before + 1), QString("OnTime %1 T1").arg(before + 1),
                                      QString("Execute %1 T1").arg(before + 2), QString("OnTime %1 T1").arg(before + 2)}))
        << "a new sample index, then the test's step, then the timer listeners";
    EXPECT_EQ(w.StatusPanels().PanelText(1), "联机状态:设备未配置") << "the device check comes last in the tick";
}

TEST_F(StartUp, TicksUnderADialogOfTheTestsStepGoOnWithoutEnteringTheStepAgain)
{
    InstallTestPlugin();
    // "execute ask" makes the fixture step ask a question on each call.
    WriteTest("T1", "一号试验", "", {{"execute", "ask"}});
    AutoLogin();
    TestWindow& w = Window();
    w.FormCreate();
    ASSERT_EQ(CurrentTest(), "T1");
    TakeLog();

    // The first question stays open, its event loop turning as a modal
    // box's does, until two more ticks came or two seconds passed.
    struct Ticked : IOnTime
    {
        int count = 0;
        void OnTime(QObject*) override { ++count; }
    } ticked;
    // This local Ticked hides the fixture's member of the same name; it counts ticks only for this
    // case.
    TRegistration listening = AppendOnTime(sys().OnTimeManager(), &ticked);
    int questions = 0;
    int ticksUnder = -1;
    // The first question is held in a nested loop until two more ticks pass or 2000 ms elapse;
    // later questions return at once.
    dialog.whileAsked = [&](const QString&) {
        if (questions++ > 0)
            return;
        const int before = ticked.count;
        QEventLoop box;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &box, [&] {
            if (ticked.count - before >= 2)
                box.quit();
        });
        look.start(5);
        QTimer::singleShot(2000, &box, &QEventLoop::quit);
        box.exec();
        ticksUnder = ticked.count - before;
    };
    const qint32 n = sys().SampleIndex();
    // Ticks until the first question has been asked, waiting at most 10000 ms.
    ASSERT_TRUE(TicksUntil([&questions] { return questions > 0; }, 10000));
    EXPECT_EQ(ticksUnder, 2) << "the timer went on ticking under the question";
    // Step n+1 asks, and ticks n+2 and n+3 run only the listeners. The asking tick's own OnTime
    // runs after the question closes, when the index is already n+3, which gives the second OnTime
    // n+3.
    EXPECT_EQ(TakeLog(), QStringList({QString("Execute %1 T1").arg(n + 1), QString("OnTime %1 T1").arg(n + 2),
                                      QString("OnTime %1 T1").arg(n + 3), QString("OnTime %1 T1").arg(n + 3)}))
        << "the listeners go on under the question; the step that asked is not entered again";
    ASSERT_TRUE(Ticks(1));
    EXPECT_EQ(TakeLog(), QStringList({QString("Execute %1 T1").arg(n + 4), QString("OnTime %1 T1").arg(n + 4)}))
        << "once answered, the next tick runs the step again";
    // Two questions: the one held under the loop and the one from step n+4.
    EXPECT_EQ(dialog.calls.size(), 2);
}

TEST_F(StartUp, TickErrorIsReportedOncePerDistinctMessageAndTheTimerGoesOn)
{
    InstallTestPlugin();
    // "execute raise" makes the step fail on every tick; three ticks with the same text give a
    // single report.
    WriteTest("T1", "一号试验", "", {{"execute", "raise"}});
    AutoLogin();
    TestWindow& w = Window();
    w.FormCreate();
    ASSERT_EQ(CurrentTest(), "T1");
    ASSERT_TRUE(Ticks(3));
    EXPECT_EQ(dialog.calls, QStringList({"error: step failed"}));
    EXPECT_TRUE(w.tmr1()->isActive());
}

TEST_F(StartUp, ErrorsOfAStepFailingOnAlternateTicksOpenOneBoxAtATimeTheNewestShownAfterIt)
{
    // An empty message list gives numbered texts; the first failure's box is held while the timer
    // goes on.
    ASSERT_NO_FATAL_FAILURE(HoldFirstErrorBox({}));
    // Steps 2 to 6 ran under the first box: 3 and 5 failed.
    ASSERT_TRUE(TicksUntil([this] { return !dialog.calls.isEmpty(); }, 10000));
    EXPECT_EQ(mostOpen, 1) << "no box inside the box";
    EXPECT_EQ(dialog.calls, QStringList({"error: step failed 1", "error: step failed 5"}))
        << "of the errors that came under the box, the newest is shown once it closed";
    // The box was released after the third tick under it. Of the errors that queued meanwhile,
    // only the newest, step 5's, is shown, and not step 3's.
    EXPECT_EQ(ticked.count, 3);
    EXPECT_TRUE(Window().tmr1()->isActive());
}

// The error in the box went, another came, and the first came back: the
// one shown after the box is the newest, though it reads as the one shown
// in it, and not the other, which no longer holds.
TEST_F(StartUp, AnErrorThatCameBackUnderItsOwnBoxIsTheNewestAndIsShownAfterIt)
{
    // The first text, a different one, then the first again: the error shown after the box reads
    // like the one shown in it.
    ASSERT_NO_FATAL_FAILURE(HoldFirstErrorBox({"通道1超出标定表", "控制器未应答", "通道1超出标定表"}));
    ASSERT_TRUE(TicksUntil([this] { return !dialog.calls.isEmpty(); }, 10000));
    ASSERT_TRUE(Ticks(2));
    EXPECT_EQ(mostOpen, 1);
    EXPECT_EQ(dialog.calls, QStringList({"error: 通道1超出标定表", "error: 通道1超出标定表"}));
}

// Told to end while an error box is open (the login failed): the error that
// came under the box is not shown once it closed.
TEST_F(StartUp, NoErrorBoxFollowsOnceTheProgramWasToldToEnd)
{
    // Ends the program from under the box on its second tick, while step 3's error is queued.
    ASSERT_NO_FATAL_FAILURE(HoldFirstErrorBox({}, [this](int ticks) {
        if (ticks == 2) // after step 4: step 3's error waits
            Window().Terminate();
    }));
    ASSERT_TRUE(TicksUntil([this] { return !dialog.calls.isEmpty(); }, 10000));
    ASSERT_TRUE(Window().Terminated());
    // Once the program was told to end, the queued error is dropped and only the first box's text
    // remains.
    EXPECT_EQ(dialog.calls, QStringList({"error: step failed 1"}));
    EXPECT_EQ(ticked.count, 3) << "the box was held open until the third tick under it";
}

TEST_F(StartUp, ShutdownSavesTheSkinAndTheLastTestAndUnloadsInOrder)
{
    InstallTestPlugin();
    WriteTest("T1", "一号试验", "");
    AutoLogin();
    TestWindow& w = Window();
    w.FormCreate();
    w.Actions().Execute("actOffice2007Green");
    EXPECT_EQ(w.Skin().SkinName(), "Office2007Green");
    TakeLog();

    w.FormDestroy();
    // Shutdown closes T1 only once, then stores SKINNAME and LASTTEST. Afterwards TestManager
    // throws EGetSpecifyIntfException, since the services are gone.
    EXPECT_EQ(TakeLog(), QStringList({"close T1"}));
    EXPECT_EQ(Column("SELECT chs || '|' || value FROM SysParam WHERE id IN ('SKINNAME', 'LASTTEST') ORDER BY id"),
              QStringList({"LASTTEST|T1", "SKINNAME|Office2007Green"}));
    EXPECT_THROW(sys().TestManager(), EGetSpecifyIntfException) << "the services ended";
    EXPECT_EQ(dialog.calls, QStringList());
}

TEST_F(StartUp, StoredSkinIsRestoredAndLastTestKeptWithoutATest)
{
    AutoLogin();
    // The stored skin is applied at start-up, palette included.
    SetParam("SKINNAME", "Office2007Pink");
    SetParam("LASTTEST", "OLD");
    TestWindow& w = Window();
    w.FormCreate();
    EXPECT_EQ(w.Skin().SkinName(), "Office2007Pink");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), TSkinController::Palette("Office2007Pink").color(QPalette::Window));
    w.FormDestroy();
    // With no test loaded, shutdown leaves the stored LASTTEST as it was.
    EXPECT_EQ(Column("SELECT value FROM SysParam WHERE id='LASTTEST'"), QStringList({"OLD"}))
        << "no test loaded: LASTTEST keeps its value";
}

class NetworkStartUp : public StartUp
{
protected:
    // Network mode: the exchange database (with a stale acceptance) and the login program.
    void MakeNetwork(bool withProgram = true)
    {
        // Creates the Network folder and an exchange database whose Login table holds a stale
        // accepted row.
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("Network"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("exchange"));
        db.setDatabaseName(Path("Network/TransDataDB.mdb"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec("CREATE TABLE Login (loginok INTEGER, loginId TEXT)"));
        EXPECT_TRUE(q.exec("INSERT INTO Login VALUES (1, 'stale')"));
        db.close();
        // The handle is released before removeDatabase, because Qt warns about removing a
        // connection that is still referenced.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("exchange"));
        if (withProgram) {
            // Copies the fixture login program; withProgram false leaves it missing.
            ASSERT_TRUE(QFile::copy(QStringLiteral(SHELL_FIXTURES "/Network/Login.exe"), Path("Network/Login.exe")));
        }
    }
    void TearDown() override
    {
        // Unsets the fake account so it cannot carry over into the next case.
        qunsetenv("FAKE_LOGIN_ACCOUNT");
        StartUp::TearDown();
    }
};

TEST_F(NetworkStartUp, OutsideProgramLogsTheOperatorInAfterEarlierAcceptancesWereReset)
{
    MakeNetwork();
    // The fake login program accepts zhang. Its log line "found 0 accepted" shows that the stale
    // acceptance was reset before it ran.
    qputenv("FAKE_LOGIN_ACCOUNT", "zhang");
    TestWindow& w = Window();
    w.FormCreate();
    EXPECT_TRUE(w.NetworkMode());
    EXPECT_FALSE(w.Terminated());
    EXPECT_EQ(TakeLog(), QStringList({"Login.exe found 0 accepted"}));
    EXPECT_EQ(sys().UserID(), "zhang");
    // In network mode the operator panel keeps its default text instead of the account.
    EXPECT_EQ(w.StatusPanels().PanelText(0), "操作人员") << "network mode leaves the operator panel";
    EXPECT_TRUE(w.Ribbon().Button("bbtnSYSZ")->isVisible());
    EXPECT_TRUE(w.tmr1()->isActive());
}

TEST_F(NetworkStartUp, NobodyAcceptedEndsTheProgramWithoutMessage)
{
    // No FAKE_LOGIN_ACCOUNT is set, so nobody is accepted: the login fails and the program ends
    // without a message.
    MakeNetwork();
    TestWindow& w = Window();
    w.FormCreate();
    EXPECT_TRUE(w.LoginFailed());
    EXPECT_TRUE(w.Terminated());
    EXPECT_EQ(dialog.calls, QStringList());
}

TEST_F(NetworkStartUp, MissingLoginProgramIsReportedAndEndsTheProgram)
{
    MakeNetwork(false);
    TestWindow& w = Window();
    w.FormCreate();
    EXPECT_TRUE(w.Terminated());
    // Without Login.exe the program ends, and an error names the missing path.
    EXPECT_EQ(dialog.calls, QStringList({"error: file not exists " + Path("Network/Login.exe")}));
}

TEST_F(StartUp, DoubleClickOnTheOperatorPanelLogsInAgainAndCancelKeepsTheOperator)
{
    AutoLogin();
    TestWindow& w = Window();
    w.FormCreate();
    bool shown = false;
    WhenModal([&](QWidget* modal) {
        shown = true;
        modal->findChild<QPushButton*>("btn1")->click();
    });
    // A double-click at (5,5), sent straight to status panel 0.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w.StatusPanels().Panel(0), &click);
    // The dialog opens despite the stored automatic login. Cancelling it keeps the current
    // operator and the program.
    EXPECT_TRUE(shown) << "a new login never takes the stored automatic login";
    EXPECT_FALSE(w.Terminated());
    EXPECT_EQ(sys().UserID(), OSTRANA_ADMIN_ACCOUNT);
    EXPECT_EQ(w.StatusPanels().PanelText(0), OSTRANA_ADMIN_ACCOUNT);
}

TEST_F(StartUp, PlugInsReachTheWindowsServicesThroughTheRegistry)
{
    AutoLogin();
    TestWindow& w = Window();
    w.FormCreate();
    // Plug-ins reach the window itself as the main-form service through the registry.
    EXPECT_EQ(sys().MainForm(), static_cast<IMainForm*>(&w));
    // Asked as "time", the configuration finds App.xml's TIME setting.
    EXPECT_EQ(sys().AppConfig()->GetValue("time"), "0.2");
    QStringList categories;
    EXPECT_TRUE(sys().AppConfig()->GetList("TESTCATEGORY", categories));
    EXPECT_EQ(categories.first(), "TC00=弹性模量");
    EXPECT_EQ(sys().SysForm()->Reserved2(), 0);
    // ShowWait returns an id; the window counts one wait form until CloseWait is called with that
    // id.
    const quint32 id = sys().WaitForm()->ShowWait("等待", 2);
    EXPECT_EQ(w.WaitForms().Count(), 1);
    sys().WaitForm()->CloseWait(id);
    EXPECT_EQ(sys().PrintReport(), static_cast<IPrintReport*>(&w)) << "the window's print service";
    QString error;
    // With no online module loaded, UpLoadParam writes its error text into error.
    sys().OnLine()->UpLoadParam(etOnSingle, {}, false, error);
    EXPECT_EQ(error, "没有加载在线模块!");
}
