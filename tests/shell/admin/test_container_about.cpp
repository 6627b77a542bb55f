// The container dialog that hosts a settings panel (sizing, OK only on valid
// data, the save after OK, the panel closed in every case) and the
// after-sales window with the installation's contact.
#include "tests/support/ShellFixture.h"

#include "shell/admin/TfrmAbout.h"
#include "shell/admin/TfrmUIContainer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include "tests/support/Screenshot.h"

using namespace shelltest;

namespace {

// What a panel was asked, kept outside the panel: it frees itself when closed.
struct TPanelLog
{
    // Kept by the fixture because the panel deletes itself after close. The log is the only record
    // left to check.
    QStringList calls;
    bool checkAnswer = true;
    bool saveAnswer = true;
    bool loadRaises = false;
    bool saveRaises = false;
};

class TLoggedPanel : public TfrmBaseForm, public virtual IUI
{
public:
    // The 360x180 size is what the container is expected to fit. The line edit gives the panel a
    // child to find inside the dialog.
    explicit TLoggedPanel(TPanelLog& log) : m_log(log)
    {
        SetFreeOnClose(true);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLineEdit(QStringLiteral("300")));
        resize(360, 180);
    }
    // "freed" appears only once the deferred deletion has run.
    ~TLoggedPanel() override { m_log.calls << "freed"; }
    IKeyDisplayValue* GetKDV() override { return nullptr; }
    QWidget* GetControl() override { return this; }
    bool LoadData() override
    {
        m_log.calls << "load";
        // The test uses this throw to check that the container still closes the panel when loading
        // fails.
        if (m_log.loadRaises)
            throw Exception(QStringLiteral("参数文件损坏"));
        return true;
    }
    bool SaveData() override
    {
        m_log.calls << "save";
        if (m_log.saveRaises)
            throw EFCreateError(QStringLiteral("/p/test/xml/T1.xml: 磁盘已满 (No space left on device)"));
        return m_log.saveAnswer;
    }
    bool CheckData() override
    {
        m_log.calls << "check";
        return m_log.checkAnswer;
    }
    bool IsDisplay() override { return false; }
    void CloseUI() override
    {
        m_log.calls << "close";
        close();
    }

private:
    TPanelLog& m_log;
};

// The freed panel is deleted later by Qt; let that happen.
void FlushDeletes()
{
    // deleteLater posts DeferredDelete events. With a null receiver, all pending ones are
    // delivered now, so the destructor logs "freed".
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class UIContainer : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Routes error messages to dialog.calls. The registration is released before the base
        // teardown.
        m_reg = RegUser<IDialog>(sys(), &dialog);
    }
    void TearDown() override
    {
        m_reg.Release();
        ShellTest::TearDown();
    }
    TPanelLog log;
    TRegistration m_reg;
};

TEST_F(UIContainer, TheDialogTakesThePanelsSizeAndFont)
{
    auto* panel = new TLoggedPanel(log);
    QWidget centre;
    centre.setGeometry(100, 100, 1000, 700);
    // The callback replaces exec. Its int return is the dialog's result, and Rejected makes
    // Execute return false.
    const bool result = TfrmUIContainer::Execute(panel, "试验设置", &centre, [&](QDialog& d) {
        auto& container = static_cast<TfrmUIContainer&>(d);
        EXPECT_EQ(container.windowTitle(), "试验设置");
        EXPECT_EQ(log.calls, QStringList{"load"}) << "the data are loaded before the dialog shows";
        auto* buttons = container.findChild<QWidget*>("pnlButtons");
        // The dialog is 2 pixels wider than the 360-pixel panel. Its height is the panel's 180
        // plus 2 plus the button panel.
        EXPECT_EQ(container.width(), 362);
        EXPECT_EQ(container.height(), buttons->sizeHint().height() + 182);
        // QRect::center rounds down with right = left + width − 1. For (100, 100, 1000, 700) that
        // is (599, 449), and 2 pixels absorbs the rounding.
        EXPECT_LE((container.geometry().center() - QRect(100, 100, 1000, 700).center()).manhattanLength(), 2)
            << "centred on the main window";
        EXPECT_TRUE(panel->isAncestorOf(panel->findChild<QLineEdit*>()));
        EXPECT_TRUE(container.isAncestorOf(panel)) << "the panel form sits in the dialog";
        EXPECT_FALSE(panel->isWindow());
        EXPECT_EQ(panel->font(), container.font());
        SaveScreenshot(container, QStringLiteral("container"));
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(result);
    FlushDeletes();
    EXPECT_EQ(log.calls, QStringList({"load", "close", "freed"})) << "cancel saves nothing";
}

// In each case the first OK meets CheckData false and does nothing more. The second OK checks,
// saves and closes. A false or throwing SaveData is reported, yet the dialog still ends accepted.
TEST_F(UIContainer, OkClosesOnlyOnValidDataAndAFailedSaveIsReported)
{
    struct TCase
    {
        const char* name;
        bool saves;
        bool raises;
        bool result;
        QStringList errors;
    };
    const TCase cases[] = {
        {"saved", true, false, true, {}},
        {"save fails", false, false, true, {"error: 保存参数时失败!"}}, // closed with OK all the same
        {"save raises", true, true, true, {"error: 保存参数时失败!\n/p/test/xml/T1.xml: 磁盘已满 (No space left on device)"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh log and empty messages, so its calls and errors are
        // compared alone.
        log = TPanelLog{};
        log.checkAnswer = false;
        log.saveAnswer = c.saves;
        log.saveRaises = c.raises;
        dialog.calls.clear();
        auto* panel = new TLoggedPanel(log);
        const bool result = TfrmUIContainer::Execute(panel, "试验信息", nullptr, [&](QDialog& d) {
            auto* ok = d.findChild<QPushButton*>("btn3");
            ok->click();
            EXPECT_EQ(d.result(), QDialog::Rejected) << "CheckData false keeps the dialog open";
            EXPECT_FALSE(log.calls.contains("save"));
            log.checkAnswer = true;
            ok->click();
            // After the second click the dialog has been accepted, and this result becomes
            // Execute's return.
            return d.result();
        });
        EXPECT_EQ(result, c.result);
        FlushDeletes();
        EXPECT_EQ(log.calls, QStringList({"load", "check", "check", "save", "close", "freed"}));
        EXPECT_EQ(dialog.calls, c.errors);
    }
}

// The exception leaves Execute before the callback runs, yet the panel is still closed and freed.
TEST_F(UIContainer, APanelThatFailsToLoadIsStillClosed)
{
    log.loadRaises = true;
    auto* panel = new TLoggedPanel(log);
    bool shown = false;
    EXPECT_THROW(TfrmUIContainer::Execute(panel, "试验设置", nullptr,
                                          [&](QDialog&) {
                                              shown = true;
                                              return int(QDialog::Accepted);
                                          }),
                 Exception);
    EXPECT_FALSE(shown);
    FlushDeletes();
    EXPECT_EQ(log.calls, QStringList({"load", "close", "freed"}));
}

class AfterSales : public ShellTest
{
};

// A new installation holds placeholders. SetParam runs before login, so FromSysParam reads the new
// values from the two rows.
TEST_F(AfterSales, TheContactComesFromTheInstallationsSysParamRows)
{
    EXPECT_EQ(Column("SELECT value FROM SysParam WHERE id IN ('AFTERSALEQQ', 'AFTERSALETEL') ORDER BY id"),
              QStringList({"(请填写售后QQ)", "(请填写售后电话)"}))
        << "a new installation has placeholders";
    SetParam("AFTERSALETEL", "0571-12345678");
    SetParam("AFTERSALEQQ", "800012345");
    AutoLogin();
    Window().FormCreate();
    TfrmAbout about(TAfterSalesContact::FromSysParam(), &Window());
    EXPECT_EQ(about.Tel(), "0571-12345678");
    EXPECT_EQ(about.QQ(), "800012345");
    for (auto* field : about.findChildren<QLineEdit*>())
        EXPECT_TRUE(field->isReadOnly()) << field->objectName().toStdString();
    SaveScreenshot(about, QStringLiteral("about"));
    // Registered before exec, which blocks until btnClose accepts the dialog.
    WhenModal([](QWidget* modal) { modal->findChild<QPushButton*>("btnClose")->click(); });
    EXPECT_EQ(about.exec(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}
