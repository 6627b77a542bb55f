#pragma once

#include "package/intf/MainFormIntf.h"
#include "package/intf/TestIntf.h"
#include "package/model/DelegateEvent.h"
#include "shell/services/MainServices.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QTimer;
class IDialog;
class TDataSet;
class TDisplayManage;
class TMainActions;
class TMainCommands;
class TMainRibbon;
class TSkinController;
class TStatusPanels;
class TUserLogin;
class TfrmShowState;
class TfrmUILayoutShow;

// The main window of Ostrana: the clock of the whole system and the owner of
// the start-up and the shutdown. It answers the six interfaces the plug-ins
// reach it by: IMainForm itself, the other five through TMainServices.
//
// main() makes the window, shows it minimised, runs FormCreate (the start-up),
// runs the event loop unless the start-up ended the program, then runs
// FormDestroy (the shutdown) and frees the system object.
class TfrmMain : public QMainWindow, public TMainServices, public virtual IMainForm
{
    Q_OBJECT
public:
    static constexpr int kDefaultInterval = 200; // ms, until TIME of App.xml is applied

    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // ---- start-up and shutdown
    // The start-up sequence; an exception in a step is shown as "LOAD ERROR: %s"
    // and the remaining steps are skipped. A failed login ends the program.
    void FormCreate();
    // The shutdown; each step runs even when an earlier one failed. Runs once.
    void FormDestroy();
    // What must happen when the process ends through exit() while this window
    // lives (the display lost): the tick stops, a run stops the machine and
    // the system parameters are saved. No window is torn down: exit() may
    // come from inside a modal dialog's loop, and that dialog may live on a
    // stack that never unwinds. Does nothing after FormDestroy.
    void StopOnExit();
    // True once the program was told to end (a failed login).
    bool Terminated() const { return m_terminated; }

    // ---- IMainForm
    void Initialize() override;
    void Reserved1(int a, int b, int c, int d) override;
    int Reserved2() override; // IMainForm's and ISysForm's
    // Panels 0..5; Bold shows bold maroon; a changed text of panel 5 is logged
    // in the test-process window.
    void ShowStatus(int panel, const QString& text, bool bold) override;
    // Kind 2: the display-refresh event; kind 3: the second event; else nullptr. Owned by the window.
    IDelegateEvent* GetEvent(int kind) override;

    // ---- what the start-up, the commands and the tick use
    void BuildTestMenus();
    void BuildDeviceMenus();
    // Timer interval, window size and category captions from the configuration.
    void ApplyAppParams();
    // Shows or hides the quick-bar buttons from their SysParam rows (the
    // rows of dataSet, or a query of its own when none is given).
    void ApplyButtonVisibility(TDataSet* dataSet = nullptr);
    // True when the current test may be replaced: no test, or one not in a
    // run (which is then stopped and set to tsNone). Refuses with "请先停止试验!".
    bool CheckTestStopped();
    bool DoLogin(bool force);
    // The slot of the timer: one tick of the system clock (sample index, the
    // test's step, the timer listeners, the device check), with a timer of
    // the next level running while it lasts, so that the ticks go on under a
    // modal dialog it opens. Such a tick skips only the test's step when the
    // step is what waits for the dialog. Errors are reported once per
    // distinct message, in one box at a time: an error that comes while the
    // box is open waits, and the newest of them is shown once it closed.
    void tmr1Timer();
    // The timer as the commands see it: on or off; with an interval of 0 it is
    // on but never fires.
    bool TimerEnabled() const { return m_timerOn; }
    void SetTimerEnabled(bool enabled);
    int TimerInterval() const { return m_interval; }
    // Reports a message through the dialog service as an error.
    void ReportError(const QString& message);
    // Minimises the window and ends the event loop.
    void Terminate();
    // True while the loaded test is in a run that the stop check refuses to
    // replace (tsEntry, tsTest, tsFinally).
    static bool RunInProgress();
    // True while the loaded test may have the machine moving: every state
    // from tsPrepare to tsFinally. The tick is never switched off then, and
    // closing the program stops the machine.
    static bool MachineMayMove();
    // The dialog service; before the services are registered, a box of its own.
    static std::shared_ptr<IDialog> Dialogs();

    TMainActions& Actions() const { return *m_actions; }
    TMainRibbon& Ribbon() const { return *m_ribbon; }
    TStatusPanels& StatusPanels() const { return *m_status; }
    TSkinController& Skin() const { return *m_skin; }
    TDisplayManage& DisplayManage() const { return *m_display; }
    TfrmShowState* ProcessWindow() const { return m_processWindow; }
    // The device-status window "联机状态", made on first use; its OK button
    // runs actClearError under that command's caption.
    TfrmShowState& StateWindow();
    // The test screen: closed before a test is unloaded, built from the
    // loaded test's layout into grpMain after it is loaded.
    void FreeTestScreen();
    void BuildTestScreen();
    // The loaded test unloaded (TSys::UnRunTest), then the display types it
    // may still have used freed and the display-refresh event executed.
    void UnloadTest();
    TfrmUILayoutShow* TestScreen() const { return m_testScreen.get(); }
    QFrame* grpMain() const { return m_grpMain; }
    QTimer* tmr1() const { return m_tmr1; }
    bool NetworkMode() const { return m_networkMode; }
    bool LoginFailed() const { return m_loginFailed; }

protected:
    // The close question "确定退出系统？"; closing during a run stops the machine.
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadAppConfig();
    void LoadPackages();
    void ConnectSysDB();
    void LoadSkin();
    void SelectLastTest();
    void ConnectDevices();
    void NetworkLogin();
    void SaveSysParams();
    void ShowAdminMenus(bool visible);
    void StatusDoubleClicked(int panel);
    void TestStateChanged(QObject* sender);
    void AfterTestLoaded(QObject* sender);
    void BeforeTestUnloaded(QObject* sender);
    void StopRun();
    void Tick();
    // The timer that ticks under a dialog opened by a tick at this depth (0:
    // a tick of tmr1), made on first use.
    QTimer* UnderTimer(size_t depth);
    void ReportTickError(const QString& message);
    void ShutdownStep(const char* name, const std::function<void()>& step);

    TDelegateEvent m_refreshEvent;
    TDelegateEvent m_secondEvent;
    TfrmShowState* m_stateWindow = nullptr;   // the device-status window, made on first use
    TfrmShowState* m_processWindow = nullptr; // "试验过程"
    bool m_loginFailed = false;
    bool m_networkMode = false;
    std::unique_ptr<TDisplayManage> m_display;
    std::unique_ptr<TfrmUILayoutShow> m_testScreen;
    std::unique_ptr<TSkinController> m_skin;

    TMainActions* m_actions = nullptr;
    TMainRibbon* m_ribbon = nullptr;
    TStatusPanels* m_status = nullptr;
    QFrame* m_grpMain = nullptr;
    QTimer* m_tmr1 = nullptr;
    std::vector<QTimer*> m_underTimers; // children of the window; [d] runs while a tick at depth d lasts
    size_t m_tickDepth = 0;             // ticks running, one inside the other under dialogs
    std::unique_ptr<TMainCommands> m_commands;
    std::unique_ptr<TUserLogin> m_login;

    TRegistration m_stateConnection;
    TRegistration m_afterLoadConnection;
    TRegistration m_beforeUnloadConnection;

    int m_interval = kDefaultInterval; // ms
    bool m_timerOn = false;
    bool m_displayTypesPending = false; // a test was unloaded: its display types go after it
    bool m_inStep = false; // the test's step is running (a dialog it opened may tick under it)
    QString m_lastTickError;                 // the fault of the ticks, until one goes through
    bool m_tickErrorOpen = false;            // a tick's error box is open
    std::optional<QString> m_tickErrorNext;  // the newest error that came while it was open
    bool m_packagesLoading = false; // AfterLoadPackage was called
    bool m_sysDBConnected = false;
    bool m_terminated = false;
    bool m_runStopped = false; // the machine was stopped for the end of the program
    bool m_destroyed = false;
};
