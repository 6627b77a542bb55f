#include "shell/app/TfrmMain.h"

#include "shell/admin/devices/DeviceCommands.h"
#include "shell/admin/settings/DispButtonEditor.h"
#include "shell/admin/login/UserLogin.h"
#include "shell/app/AppParams.h"
#include "shell/app/MainActions.h"
#include "shell/app/MainCommands.h"
#include "shell/app/MainRibbon.h"
#include "shell/app/SkinController.h"
#include "shell/app/StartupSteps.h"
#include "shell/display/DisplayManage.h"
#include "shell/screen/TfrmUILayoutShow.h"
#include "shell/services/AppConfig.h"
#include "shell/services/StatusPanels.h"
#include "shell/services/TfrmShowState.h"
#include "shell/services/WaitForms.h"

#include "package/db/DB.h"
#include "package/db/DataSet.h"
#include "package/db/SysData.h"
#include "package/files/SysFunction.h"
#include "package/registry/IntfObj.h"
#include "package/registry/Sys.h"
#include "package/startup/Startup.h"
#include "package/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent)
    , TMainServices(this)
    , m_display(std::make_unique<TDisplayManage>())
    , m_skin(std::make_unique<TSkinController>())
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QCoreApplication::applicationName());
    m_processWindow = new TfrmShowState(this);
    m_processWindow->setWindowTitle(QStringLiteral("试验过程"));

    m_actions = new TMainActions(this, [this](const QString& message) { ReportError(message); });
    m_ribbon = new TMainRibbon(this, m_actions);
    m_status = new TStatusPanels(this);
    setStatusBar(m_status);
    connect(m_status, &TStatusPanels::PanelDoubleClicked, this, &TfrmMain::StatusDoubleClicked);

    m_grpMain = new QFrame(this);
    m_grpMain->setObjectName(QStringLiteral("grpMain"));
    m_grpMain->setFrameShape(QFrame::StyledPanel);
    m_grpMain->setFrameShadow(QFrame::Sunken);
    new QVBoxLayout(m_grpMain);
    setCentralWidget(m_grpMain);

    m_tmr1 = new QTimer(this);
    m_tmr1->setObjectName(QStringLiteral("tmr1"));
    m_tmr1->setInterval(kDefaultInterval);
    connect(m_tmr1, &QTimer::timeout, this, &TfrmMain::tmr1Timer);

    m_commands = std::make_unique<TMainCommands>(*this);
    m_login = std::make_unique<TUserLogin>(TUserLogin::THost{
        [this](const QString& account) { ShowStatus(0, account, false); },
        [this](bool visible) { ShowAdminMenus(visible); },
        [this](QString& account, bool& autoLogin) { return m_commands->RunLoginDialog(account, autoLogin); },
        [this] { Terminate(); },
    });

    resize(1024, 768);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmMain::~TfrmMain()
{
    FormDestroy();
}

std::shared_ptr<IDialog> TfrmMain::Dialogs()
{
    if (sys().IsRegistered(QString::fromLatin1(IDialog::IID)))
        return sys().Dialogs();
    return std::make_shared<TDialogs>();
}

void TfrmMain::ReportError(const QString& message)
{
    try {
        Dialogs()->ShowError(message);
    } catch (const std::exception& e) {
        qWarning("%s (%s)", qUtf8Printable(message), e.what());
    }
}

void TfrmMain::Terminate()
{
    m_terminated = true;
    setWindowState(windowState() | Qt::WindowMinimized);
    QCoreApplication::quit();
}

// ---- the start-up ------------------------------------------------------------------------

void TfrmMain::FormCreate()
{
    try {
        LoadAppConfig();
        LoadPackages();
        ConnectSysDB();
        LoadSkin();
        m_loginFailed = false;
        if (m_networkMode) {
            NetworkLogin();
            if (m_loginFailed) {
                Terminate();
                return;
            }
        } else if (!DoLogin(false)) {
            Terminate();
            return;
        }
        ApplyButtonVisibility();
        ConnectDevices();
        BuildDeviceMenus();
        BuildTestMenus();
        SelectLastTest();
        SetTimerEnabled(true);
        ApplyAppParams();
    } catch (const std::exception& e) {
        try {
            Dialogs()->ShowErrorFmt(QStringLiteral("LOAD ERROR: %s"), {ExceptionMessage(e)});
        } catch (const std::exception& shown) {
            qWarning("LOAD ERROR: %s (%s)", qUtf8Printable(ExceptionMessage(e)), shown.what());
        }
    }
}

void TfrmMain::LoadAppConfig()
{
    const QString folder = TSysRootIntfObj::ProgramFolder();
    m_networkMode = QFileInfo(folder + QStringLiteral("Network/TransDataDB.mdb")).isFile();
    AppConfig().LoadFromFile(folder + QStringLiteral("App.xml"));
}

void TfrmMain::LoadPackages()
{
    m_packagesLoading = true;
    AfterLoadPackage(this);
}

void TfrmMain::ConnectSysDB()
{
    const QString file = sys().SysRoot()->AppPath() + QStringLiteral("SysData.mdb");
    const QString connection = GetAccessStrConn(file);
    IDB& db = *sys().SysDB();
    if (!db.Connect(connection)) {
        // A file that is there but does not open is damaged: named as such, never written.
        const QString damaged = SysDataOpenProblem(file);
        if (!damaged.isEmpty())
            throw Exception(damaged);
        // The password part of the connection string stays off the screen.
        QString shown = connection;
        shown.replace(QRegularExpression(QStringLiteral("(Password=)[^;]*")), QStringLiteral("\\1***"));
        // With the cause when the file is there (unreadable, say).
        const QString problem = QFileInfo(file).isFile() ? DatabaseFileProblem(file) : QString();
        if (!problem.isEmpty())
            shown += QStringLiteral(" (") + problem + u')';
        throw Exception(Format(QStringLiteral("db conn err: %s"), {shown}));
    }
    // A damaged or empty file is neither used nor written (not even at shutdown).
    const QString problem = SysDataProblem(db, file);
    if (!problem.isEmpty()) {
        db.DisConnect();
        throw Exception(problem);
    }
    m_sysDBConnected = true;
    // The program runs on a file it can only read (a read-only medium or
    // mount), but nothing it changes can be saved: the operator is told now.
    if (DatabaseReadOnly(db.ADOConnection()))
        Dialogs()->Warning(SysDataReadOnlyText(file));
}

void TfrmMain::LoadSkin()
{
    QString skin;
    if (GetSysParam(QStringLiteral("SKINNAME"), skin))
        m_skin->SetSkinName(skin);
    else
        m_skin->SetSkinName(m_skin->SkinName());
}

void TfrmMain::SelectLastTest()
{
    QString last;
    if (GetSysParam(QStringLiteral("LASTTEST"), last)) {
        for (int i = 0; i < 3 && !sys().Test(); ++i) {
            for (QAction* item : m_ribbon->CategoryMenu(i)->actions()) {
                if (TMainActions::Hint(item).compare(last, Qt::CaseInsensitive) == 0) {
                    m_commands->SelectTest(item);
                    break;
                }
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        const QList<QAction*> items = m_ribbon->CategoryMenu(i)->actions();
        if (!sys().Test() && !items.isEmpty())
            m_commands->SelectTest(items.first());
    }
}

bool TfrmMain::DoLogin(bool force)
{
    return m_login->DoLogin(force);
}

void TfrmMain::NetworkLogin()
{
    try {
        QString account;
        if (!m_commands->RunNetworkLogin(account)) {
            m_loginFailed = true;
            return;
        }
        sys().SetUserID(account);
    } catch (const std::exception& e) {
        m_loginFailed = true;
        ReportError(ExceptionMessage(e));
    }
}

void TfrmMain::ShowAdminMenus(bool visible)
{
    m_ribbon->ApplyAdministrationRights(visible);
}

void TfrmMain::ApplyButtonVisibility(TDataSet* dataSet)
{
    if (dataSet) {
        m_ribbon->ApplyButtonVisibility(*dataSet);
        return;
    }
    const TDispButtonEditor stored(*sys().SysDB());
    m_ribbon->ApplyButtonVisibility(stored.Rows());
}

void TfrmMain::ConnectDevices()
{
    IDeviceManager& devices = *sys().DeviceManager();
    ::ConnectDevices(devices, [this, &devices](int failed) {
        return DeviceCommands::RunConnectDialog(devices, m_actions->Action(QStringLiteral("actDeviceConn"))->text(),
                                                failed, this);
    });
}

void TfrmMain::BuildTestMenus()
{
    m_ribbon->BuildTestMenus(*sys().TestManager());
}

void TfrmMain::BuildDeviceMenus()
{
    m_ribbon->BuildDeviceMenus(*sys().DeviceManager());
}

void TfrmMain::ApplyAppParams()
{
    m_interval = AppParams::TimerInterval(AppConfig().GetValue(QStringLiteral("TIME")));
    SetTimerEnabled(m_timerOn);

    const AppParams::TWindowSize size = AppParams::WindowSize(AppConfig().GetValue(QStringLiteral("WINDOW")));
    if (size.maximised) {
        showMaximized();
    } else {
        showNormal();
        resize(size.width, size.height);
        if (QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }

    QStringList categories;
    AppConfig().GetList(QStringLiteral("TESTCATEGORY"), categories);
    const auto captions = AppParams::CategoryCaptions(categories);
    for (int i = 0; i < 3; ++i)
        m_ribbon->Button(QStringLiteral("bbtnTestCategory%1").arg(i))->setText(captions[size_t(i)]);
    m_ribbon->FitCategoryButtons();
}

void TfrmMain::SetTimerEnabled(bool enabled)
{
    m_timerOn = enabled;
    // Qt fires a zero interval continuously; here it means a timer that never fires.
    if (enabled && m_interval > 0) {
        m_tmr1->start(m_interval);
    } else {
        m_tmr1->stop();
        for (QTimer* under : m_underTimers)
            under->stop();
    }
}

// ---- the tick --------------------------------------------------------------------------------

QTimer* TfrmMain::UnderTimer(size_t depth)
{
    while (m_underTimers.size() <= depth) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QStringLiteral("tmrUnderDialog%1").arg(m_underTimers.size()));
        connect(timer, &QTimer::timeout, this, &TfrmMain::tmr1Timer);
        m_underTimers.push_back(timer);
    }
    return m_underTimers[depth];
}

void TfrmMain::tmr1Timer()
{
    // Qt never delivers a timer's next timeout while that timer's own slot
    // is still running. A modal dialog opened inside a tick (the question
    // after a stop, a lost link's error, the calibration-table correction)
    // runs its event loop inside this slot, so the timer that started the
    // tick stays silent until the dialog closes. Each tick therefore keeps a
    // timer of the next level running for as long as it lasts: under such a
    // dialog that timer ticks at the same pace (devices polled, keep-alives
    // sent, displays updated), and a dialog opened by one of its ticks gets
    // a timer one level further down. A tick that opens no dialog returns
    // before the event loop runs again, so that timer never fires. The
    // test's state machine, still waiting for its dialog, is not entered
    // again (m_inStep), nor is a timer listener still inside its own OnTime
    // (the on-time manager skips it).
    const size_t depth = m_tickDepth++;
    QTimer* under = m_timerOn && m_interval > 0 ? UnderTimer(depth) : nullptr;
    if (under)
        under->start(m_interval);
    const auto leave = qScopeGuard([this, under] {
        if (under)
            under->stop();
        --m_tickDepth;
    });
    Tick();
}

void TfrmMain::Tick()
{
    try {
        TSys& s = sys();
        s.RefreshSampleIndex();
        if (ITest* test = s.Test(); test && !m_inStep) {
            m_inStep = true;
            const auto stepDone = qScopeGuard([this] { m_inStep = false; });
            test->Execute();
        }
        s.OnTimeManager()->OnTime(nullptr);
        if (s.DeviceManager()->Count() == 0)
            ShowStatus(1, QStringLiteral("设备未配置"), false);
        m_lastTickError.clear();
    } catch (const std::exception& e) {
        ReportTickError(ExceptionMessage(e));
    } catch (...) {
        ReportTickError(QStringLiteral("unknown exception"));
    }
}

void TfrmMain::ReportTickError(const QString& message)
{
    // A fault that repeats on every tick is shown once, not five times a second.
    if (message == m_lastTickError)
        return;
    m_lastTickError = message;
    // The ticks go on under the box, and one that goes through clears the
    // fault: a fault that comes and goes, or whose message changes, would
    // open a box inside the box at its next failing tick, each with a timer
    // of its own for the ticks under it, without end. So one box at a time:
    // an error that comes while it is open waits, and the newest of them is
    // shown once it closed, even when it reads as the one in the box: that
    // one went (a tick went through, or another error came) and came back
    // since, and an older error waiting would tell of what no longer holds.
    if (m_tickErrorOpen) {
        m_tickErrorNext = message;
        return;
    }
    m_tickErrorOpen = true;
    const auto closed = qScopeGuard([this] {
        m_tickErrorOpen = false;
        m_tickErrorNext.reset();
    });
    std::optional<QString> next = message;
    do {
        m_tickErrorNext.reset();
        ReportError(*next);
        next = std::exchange(m_tickErrorNext, std::nullopt);
    } while (next && !m_terminated && !m_destroyed);
}

// ---- test state and test events ----------------------------------------------------------

bool TfrmMain::RunInProgress()
{
    const TTestState state = sys().TestState();
    return sys().Test() && (state == tsEntry || state == tsTest || state == tsFinally);
}

bool TfrmMain::MachineMayMove()
{
    // tsPrepare counts: a run being prepared may already have sent its
    // first load command, and nothing tells whether it has.
    const TTestState state = sys().TestState();
    return sys().Test() && state != tsNone && state != tsAfter && state != tsStop;
}

void TfrmMain::TestStateChanged(QObject* sender)
{
    auto* change = qobject_cast<TTCState*>(sender);
    if (!change)
        return;
    const TTestState state = change->NewState;
    m_ribbon->ApplyTestState(state);
    m_display->TestStateChanged(change->OldState, state);
    if (change->OldState == tsNone && state == tsBefore)
        m_processWindow->ClearLines();
}

void TfrmMain::AfterTestLoaded(QObject*)
{
    m_displayTypesPending = false; // loading the types clears those of a test unloaded before
    ITest* test = sys().Test();
    m_ribbon->ShowCurrentTest(test ? test->GetKey() : QString());
    m_display->OnTestLoaded();
    m_refreshEvent.Exec(nullptr);
}

void TfrmMain::BeforeTestUnloaded(QObject*)
{
    // The test borrows channels among the display types (the speed channels
    // its load steps set up) until it is closed: they go once it has been
    // unloaded (UnloadTest), never before.
    m_displayTypesPending = true;
    m_ribbon->ShowCurrentTest(QString());
}

void TfrmMain::UnloadTest()
{
    const auto clearTypes = qScopeGuard([this] {
        if (!m_displayTypesPending)
            return;
        m_displayTypesPending = false;
        m_display->OnTestUnloaded();
        m_refreshEvent.Exec(nullptr);
    });
    sys().UnRunTest();
}

bool TfrmMain::CheckTestStopped()
{
    if (!sys().Test())
        return true;
    if (RunInProgress()) {
        Dialogs()->ShowMessage(QStringLiteral("请先停止试验!"));
        return false;
    }
    m_actions->Execute(QStringLiteral("actStop"));
    sys().SetTestState(tsNone);
    return true;
}

void TfrmMain::FreeTestScreen()
{
    m_testScreen.reset();
}

void TfrmMain::BuildTestScreen()
{
    FreeTestScreen();
    ITest* test = sys().Test();
    if (!test)
        return;
    m_testScreen = std::make_unique<TfrmUILayoutShow>(this);
    m_testScreen->ShowLayout(test->GetFileName(), m_grpMain);
    m_testScreen->LoadUIs();
}

// ---- IMainForm ------------------------------------------------------------------------------

void TfrmMain::Initialize()
{
    m_display->LoadFromFile(sys().SysRoot()->AppPath() + QStringLiteral("App.xml"));
    m_stateConnection = AppendHandler(sys().TestChangedState(), TNotifyEvent(this, &TfrmMain::TestStateChanged));
    m_afterLoadConnection = AppendHandler(sys().AfterLoadTest(), TNotifyEvent(this, &TfrmMain::AfterTestLoaded));
    m_beforeUnloadConnection =
        AppendHandler(sys().BeforeUnLoadTest(), TNotifyEvent(this, &TfrmMain::BeforeTestUnloaded));
}

void TfrmMain::Reserved1(int, int, int, int) {}

int TfrmMain::Reserved2()
{
    return 0;
}

void TfrmMain::ShowStatus(int panel, const QString& text, bool bold)
{
    if (!m_status->ShowStatus(panel, text, bold) || panel != 5)
        return;
    m_processWindow->AddLine(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(':'));
    m_processWindow->AddLine(text);
}

IDelegateEvent* TfrmMain::GetEvent(int kind)
{
    if (kind == 2)
        return &m_refreshEvent;
    if (kind == 3)
        return &m_secondEvent;
    return nullptr;
}

void TfrmMain::StatusDoubleClicked(int panel)
{
    try {
        if (panel == 0)
            DoLogin(true);
        else if (panel == 1)
            DeviceCommands::ShowDeviceStatus(*this);
        else if (panel == 5)
            m_processWindow->ShowCentred();
    } catch (const std::exception& e) {
        ReportError(ExceptionMessage(e));
    }
}

TfrmShowState& TfrmMain::StateWindow()
{
    if (!m_stateWindow) {
        m_stateWindow = new TfrmShowState(this);
        m_stateWindow->setWindowTitle(QStringLiteral("联机状态"));
        QAction* clear = m_actions->Action(QStringLiteral("actClearError"));
        m_stateWindow->SetOKAction(clear->text(), [this](QObject*) { m_actions->Execute(QStringLiteral("actClearError")); });
    }
    return *m_stateWindow;
}

// ---- closing and the shutdown ------------------------------------------------------------

void TfrmMain::closeEvent(QCloseEvent* event)
{
    bool close = false;
    try {
        close = Dialogs()->Ask(QStringLiteral("提示"), QStringLiteral("确定退出系统？"));
    } catch (const std::exception& e) {
        ReportError(ExceptionMessage(e));
        close = true;
    }
    if (!close) {
        event->ignore();
        return;
    }
    // The loading machine is never left loading while the program ends.
    StopRun();
    event->accept();
}

void TfrmMain::StopRun()
{
    if (!m_packagesLoading || m_runStopped || !MachineMayMove())
        return;
    m_runStopped = true;
    try {
        const QStringList failures = sys().Stop();
        if (!failures.isEmpty())
            ReportError(failures.join(QLatin1Char('\n')));
    } catch (const std::exception& e) {
        ReportError(ExceptionMessage(e));
    }
}

void TfrmMain::ShutdownStep(const char* name, const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        ReportError(ExceptionMessage(e));
    } catch (...) {
        ReportError(QStringLiteral("%1: unknown exception").arg(QString::fromLatin1(name)));
    }
}

void TfrmMain::SaveSysParams()
{
    // A file that went bad since the start-up is left as it is.
    const QString problem = SysDataProblem(*sys().SysDB(), sys().SysRoot()->AppPath() + QStringLiteral("SysData.mdb"));
    if (!problem.isEmpty())
        throw Exception(problem);
    UpdateSysParamRow(QStringLiteral("SKINNAME"), m_skin->SkinName());
    if (ITest* test = sys().Test())
        UpdateSysParamRow(QStringLiteral("LASTTEST"), test->GetKey());
}

void TfrmMain::StopOnExit()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    ShutdownStep("timer", [this] {
        SetTimerEnabled(false);
        StopRun();
    });
    if (m_sysDBConnected)
        ShutdownStep("SaveSysParams", [this] { SaveSysParams(); });
}

void TfrmMain::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    ShutdownStep("timer", [this] {
        SetTimerEnabled(false);
        setWindowState(windowState() | Qt::WindowMinimized);
        StopRun();
        m_skin->SetUseSkins(false);
    });
    if (m_sysDBConnected)
        ShutdownStep("SaveSysParams", [this] { SaveSysParams(); });
    ShutdownStep("windows", [this] {
        FreeTestScreen();
        DeviceCommands::CloseDeviceWindows(*this);
        delete m_stateWindow;
        m_stateWindow = nullptr;
        WaitForms().Clear();
    });
    if (m_packagesLoading)
        ShutdownStep("UnRunTest", [this] { UnloadTest(); });
    ShutdownStep("events", [this] {
        m_stateConnection.Release();
        m_afterLoadConnection.Release();
        m_beforeUnloadConnection.Release();
    });
    ShutdownStep("DisplayManage", [this] { m_display.reset(); });
    if (m_packagesLoading)
        ShutdownStep("UnloadPackages", [] { BeforeUnLoadPackage(); });
}
