#pragma once

#include <QString>

#include <functional>

class QAction;
class ITest;
class IUI;
class TfrmMain;

// The handlers of the main window's commands, installed in its action list
// at construction. Test commands forward to the loaded test (with no test
// loaded they do nothing); the others open the shell's dialogs or act on
// the window. The action list runs every handler inside its error guard.
class TMainCommands
{
public:
    explicit TMainCommands(TfrmMain& window);

    // Loads the test named by the hint of the button that fired the command,
    // after the stop check; the host panel is hidden meanwhile and shown
    // again afterwards, also on failure. Raises what loading the test raises.
    void SelectTest(QAction* sender);
    // The calibration of a device channel as the current test: after the stop
    // check, the channel the sender names, the only one there is, or the
    // one chosen in TfrmChannelJZ; then RunCalibration.
    void ChannelCalibration(QAction* sender);
    // Loads the device's calibration run for the device-and-channel key like
    // a test (host panel hidden meanwhile).
    void RunCalibration(const QString& key);
    // The modal login dialog; false when cancelled.
    bool RunLoginDialog(QString& account, bool& autoLogin);
    // The outside login program; false when it accepted nobody.
    bool RunNetworkLogin(QString& account);

private:
    void Install();
    void LoadTest(const QString& key);
    void Forward(const char* command, const std::function<void(ITest&)>& call);
    void Run();
    void Exit();
    void ToggleTimer();
    void SelectSkin(QAction* sender);
    // The loaded test's panel in the container dialog, captioned with the
    // command; missingError: what to show when the test offers no panel.
    void HostPanel(const char* command, IUI* (ITest::*panel)(), const QString& missingError);
    void ShowAbout();
    // A dialog of the shell, captioned with its command and shown modally.
    template <class TDialog>
    void OpenDialog(const char* command);

    TfrmMain& m_window;
};
