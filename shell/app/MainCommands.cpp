/*
 * Installs the handlers of the main window's commands in its TMainActions when constructed, and
 * carries out the commands that need the window: loading a test or a calibration run, running,
 * exiting, toggling the timer and opening dialogs. Handlers look up the loaded test through
 * sys().Test() each time they run, so installing them needs no test. Failures are raised rather
 * than shown, and the guard in TMainActions::Execute reports them.
 */
#include "shell/app/MainCommands.h"

#include "shell/admin/AdminCommands.h"
#include "shell/admin/login/NetworkLogin.h"
#include "shell/admin/TfrmAbout.h"
#include "shell/admin/login/TfrmLogin.h"
#include "shell/admin/TfrmUIContainer.h"
#include "shell/admin/users/TfrmRole.h"
#include "shell/admin/users/TfrmUser.h"
#include "shell/app/MainActions.h"
#include "shell/app/SkinController.h"
#include "shell/app/TfrmChannelJZ.h"
#include "shell/app/TfrmMain.h"
#include "shell/display/DisplayManage.h"
#include "shell/screen/TfrmUILayoutSettings.h"

#include "package/files/SysFunction.h"
#include "package/intf/DeviceIntf.h"
#include "package/intf/ManagerIntf.h"
#include "package/registry/Sys.h"

#include <QAction>
#include <QFrame>

TMainCommands::TMainCommands(TfrmMain& window)
    : m_window(window)
{
    Install();
}

void TMainCommands::Install()
{
    TMainActions& actions = m_window.Actions();
    actions.SetHandler(QStringLiteral("actSelectTest"), [this](QAction* sender) { SelectTest(sender); });
    Forward("actNewTest", [](ITest& t) { t.NewTest(); });
    Forward("actReportSettings", [](ITest& t) { t.ReportSettings(); });
    Forward("actStop", [](ITest& t) { t.Stop(); });
    Forward("actUp", [](ITest& t) { t.Up(); });
    Forward("actPosi", [](ITest& t) { t.Position(); });
    Forward("actEnd", [](ITest& t) { t.EndTest(); });
    Forward("actEndGroup", [](ITest& t) { t.EndGroup(); });
    Forward("actReport", [](ITest& t) { t.QueryReport(); });
    Forward("actPrint", [](ITest& t) { t.PrintReport(); });
    Forward("actOnlineLink", [](ITest& t) { t.OnLineLink(); });
    Forward("actOnlineUpload", [](ITest& t) { t.OnLineUpload(); });
    actions.SetHandler(QStringLiteral("actRun"), [this](QAction*) { Run(); });
    actions.SetHandler(QStringLiteral("actChannelJZ"), [this](QAction* sender) { ChannelCalibration(sender); });
    actions.SetHandler(QStringLiteral("actReset"), [](QAction*) {
        // Every controller is told; those that failed are named together.
        const QStringList failures = sys().Reset();
        // Throwing lets the Execute guard report every failure in one message, one per line.
        if (!failures.isEmpty())
            throw Exception(failures.join(QLatin1Char('\n')));
    });
    actions.SetHandler(QStringLiteral("actDispManage"), [this](QAction* sender) {
        m_window.DisplayManage().ShowDispManage(&m_window, sender ? sender->text() : QStringLiteral("示窗管理"),
                                                m_window.GetEvent(2));
    });
    actions.SetHandler(QStringLiteral("actUISettings"), [this](QAction* sender) {
        // The layout of the loaded test's screen; used when the screen is next built.
        if (ITest* test = sys().Test()) {
            TfrmUILayoutSettings dialog(&m_window);
            if (sender)
                dialog.setWindowTitle(sender->text());
            dialog.ShowFile(test->GetFileName());
        }
    });
    actions.SetHandler(QStringLiteral("actNext"), [this](QAction*) { ToggleTimer(); });
    actions.SetHandler(QStringLiteral("actCHS"), [this](QAction*) { ToggleTimer(); });
    actions.SetHandler(QStringLiteral("actExit"), [this](QAction*) { Exit(); });
    actions.SetHandler(QStringLiteral("actTestParam"), [this](QAction*) {
        // Only this panel shows an error when it is missing; for the other, an empty text makes
        // HostPanel return silently.
        HostPanel("actTestParam", &ITest::GetTestParamUI, QStringLiteral("找不到可视化窗体:TestParamList"));
    });
    actions.SetHandler(QStringLiteral("actCustomParam"),
                       [this](QAction*) { HostPanel("actCustomParam", &ITest::GetCustomParamUI, QString()); });
    actions.SetHandler(QStringLiteral("actAbout"), [this](QAction*) { ShowAbout(); });
    actions.SetHandler(QStringLiteral("actUser"), [this](QAction*) { OpenDialog<TfrmUser>("actUser"); });
    actions.SetHandler(QStringLiteral("actRule"), [this](QAction*) { OpenDialog<TfrmRole>("actRule"); });
    AdminCommands::Install(m_window);
    // This loop runs after every other handler is set. Any action with a non-empty hint, the skin
    // commands among them, therefore ends up with the skin handler, even if an earlier line gave
    // it another.
    for (const QString& name : actions.ActionNames()) {
        if (!TMainActions::Hint(actions.Action(name)).isEmpty())
            actions.SetHandler(name, [this](QAction* sender) { SelectSkin(sender); });
    }
}

void TMainCommands::Forward(const char* command, const std::function<void(ITest&)>& call)
{
    // The function is captured by copy, because the one passed in is a temporary of the Forward
    // call.
    m_window.Actions().SetHandler(QString::fromLatin1(command), [call](QAction*) {
        if (ITest* test = sys().Test())
            call(*test);
    });
}

void TMainCommands::SelectTest(QAction* sender)
{
    if (!m_window.CheckTestStopped())
        return;
    LoadTest(TMainActions::Hint(sender));
}

void TMainCommands::LoadTest(const QString& key)
{
    QFrame* host = m_window.grpMain();
    // The host frame stays hidden while the old screen is freed and the new one built, and is
    // shown again on both paths. The catch rethrows so that the guard still reports the failure.
    host->setVisible(false);
    try {
        m_window.FreeTestScreen();
        m_window.UnloadTest();
        sys().RunTest(key);
        m_window.BuildTestScreen();
    } catch (...) {
        host->setVisible(true);
        throw;
    }
    host->setVisible(true);
}

namespace {

// The one channel of the one device; empty when there are more or none.
QString OnlyChannelKey()
{
    IDeviceManager* devices = sys().DeviceManager();
    if (devices->Count() != 1)
        return {};
    IDevice* device = devices->GetDevice(0);
    IUIList* samples = device ? device->GetSampleList() : nullptr;
    if (!samples || samples->Count() != 1)
        return {};
    // Joins the device and channel keys with AddParam, as the ribbon does for the hints of its
    // channel menus, so both paths hand LoadTest the same kind of key.
    return AddParam(device->GetKey(), samples->GetItem(0)->GetKey());
}

} // namespace

void TMainCommands::ChannelCalibration(QAction* sender)
{
    if (!m_window.CheckTestStopped())
        return;
    // A channel's entry of the device menu names its channel.
    QString key = TMainActions::Hint(sender);
    // The key comes from the sender's hint first, then the only channel, then the user's pick. A
    // cancelled chooser or an empty pick ends the command.
    if (key.isEmpty())
        key = OnlyChannelKey();
    if (key.isEmpty()) {
        TfrmChannelJZ chooser(&m_window);
        if (chooser.exec() != QDialog::Accepted || chooser.ChosenKey().isEmpty())
            return;
        key = chooser.ChosenKey();
    }
    RunCalibration(key);
}

void TMainCommands::RunCalibration(const QString& key)
{
    LoadTest(key);
}

void TMainCommands::Run()
{
    // With no devices at all the check passes; it is repeated after the connection command, which
    // may leave devices unconnected.
    auto allConnected = [] {
        IDeviceManager* devices = sys().DeviceManager();
        for (int i = 0; i < devices->Count(); ++i) {
            IDevice* device = devices->GetDevice(i);
            IDeviceConnect* link = device ? device->GetConnect() : nullptr;
            if (!link || !link->IsConnected())
                return false;
        }
        return true;
    };
    if (!allConnected()) {
        // Execute applies the rights and enabled state of actDeviceConn, so a refused or disabled
        // connection command leads straight to the second check.
        m_window.Actions().Execute(QStringLiteral("actDeviceConn"));
        if (!allConnected())
            return;
    }
    if (ITest* test = sys().Test())
        test->Run();
}

void TMainCommands::Exit()
{
    if (!m_window.CheckTestStopped())
        return;
    // Stop runs through Execute: it is skipped when actStop is disabled, denied or without
    // handler, and a failure is reported without preventing the close.
    m_window.Actions().Execute(QStringLiteral("actStop"));
    m_window.close();
}

void TMainCommands::ToggleTimer()
{
    // The tick supervises the loading machine: it never stops while the
    // machine may be moving.
    if (m_window.TimerEnabled() && TfrmMain::MachineMayMove())
        return;
    // Turning the timer on is always allowed; only turning it off can be blocked.
    m_window.SetTimerEnabled(!m_window.TimerEnabled());
}

void TMainCommands::HostPanel(const char* command, IUI* (ITest::*panel)(), const QString& missingError)
{
    ITest* test = sys().Test();
    if (!test)
        return;
    // The member pointer picks which of the test's panels to host. Both callers pass commands from
    // the action table, so the caption lookup below finds an action.
    IUI* ui = (test->*panel)();
    if (!ui) {
        if (!missingError.isEmpty())
            sys().Dialogs()->ShowError(missingError);
        return;
    }
    TfrmUIContainer::Execute(ui, m_window.Actions().Action(QString::fromLatin1(command))->text(), &m_window);
}

void TMainCommands::ShowAbout()
{
    TfrmAbout about(TAfterSalesContact::FromSysParam(), &m_window);
    about.setWindowTitle(m_window.Actions().Action(QStringLiteral("actAbout"))->text());
    about.exec();
}

template <class TDialog>
void TMainCommands::OpenDialog(const char* command)
{
    // The dialog gets the system database connection from sys() and the window as parent, and runs
    // modally.
    TDialog dialog(*sys().SysDB(), &m_window);
    dialog.setWindowTitle(m_window.Actions().Action(QString::fromLatin1(command))->text());
    dialog.exec();
}

void TMainCommands::SelectSkin(QAction* sender)
{
    m_window.Skin().SetSkinName(TMainActions::Hint(sender));
}

bool TMainCommands::RunLoginDialog(QString& account, bool& autoLogin)
{
    // The window becomes the parent only when visible and not minimised; otherwise the dialog
    // opens on its own.
    TfrmLogin dialog(*sys().SysData(), sys().UserID(), m_window.isVisible() && !m_window.isMinimized() ? &m_window : nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The outputs are written only on acceptance.
    account = dialog.Account();
    autoLogin = dialog.AutoLogin();
    return true;
}

bool TMainCommands::RunNetworkLogin(QString& account)
{
    return TNetworkLogin::Run(sys().SysRoot()->AppPath(), account);
}
