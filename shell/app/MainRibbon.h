#pragma once

#include "package/intf/TestIntf.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <array>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class TDataSet;
class TMainActions;
class IDeviceManager;
class ITestManager;

// The ribbon bm1 of the main window: the main menu "主菜单" with its
// submenus, the quick bar "快捷菜单" of large buttons, the three test-category
// buttons with their drop-down menus, and the device and channel submenus
// that the start-up fills. Buttons are found by their component names.
class TMainRibbon : public QObject
{
    Q_OBJECT
public:
    // The ribbon is made inside the window, over the window's action list (borrowed).
    TMainRibbon(QMainWindow* window, TMainActions* actions);

    // A button of the ribbon ("bbtnExit", "bbtnTestCategory0", a submenu's
    // action "bbtnSYSZ"); nullptr when there is none.
    QAction* Button(const QString& name) const;
    // A submenu or drop-down menu ("bbtnSYSZ", "pmTestCategory1", "bbtnDevData").
    QMenu* Menu(const QString& name) const;
    QToolBar* QuickBar() const { return m_quickBar; }
    QMenu* CategoryMenu(int index) const { return m_categoryMenus.at(size_t(index)); }
    // Widens the three category buttons to their captions and the drop-down
    // arrow beside them (run again after a caption changed).
    void FitCategoryButtons();

    // The three category menus, emptied and filled with one button per test
    // definition (bound to actSelectTest, tag its position, hint its key):
    // category "TC01" and "TC02" (letter case ignored) go to menus 1 and 2,
    // anything else to menu 0. A category without tests is disabled, its tip
    // saying so.
    void BuildTestMenus(ITestManager& tests);
    // Checks the category button whose menu holds the test of that key
    // (letter case ignored) and unchecks the others; an empty key (no test,
    // or the device's calibration run) checks none.
    void ShowCurrentTest(const QString& testKey);
    // The device and channel submenus, emptied and filled per device entry
    // and per channel of its sample list; the large device buttons take the
    // first device's key.
    void BuildDeviceMenus(IDeviceManager& devices);

    // Shows a quick-bar button when its row is in the data set with a value
    // that reads as true; hides it otherwise.
    void ApplyButtonVisibility(TDataSet& rows);
    // Enables the commands and buttons that follow the test state: up and
    // position only in tsNone; the category buttons (those with tests), the
    // idle commands and the four submenus in tsNone, tsAfter and tsStop.
    // What the account has no right to stays disabled.
    void ApplyTestState(TTestState state);

    // The rights of the logged-in account: an administrator sees the
    // submenus "试验功能", "设备功能" and "系统功能" and may run the commands
    // reached only through them (AdministrationCommands); for anyone else
    // the submenus are hidden and disabled and those commands disabled and
    // refused.
    void ApplyAdministrationRights(bool administrator);
    // The commands placed only in the three administration submenus. The
    // test and device settings and the calibration are also on the quick
    // bar, and the run command opens the connection dialog, for every
    // operator: they are not among them.
    static const QStringList& AdministrationCommands();
    // Buttons of the quick bar that look hovered with the pointer elsewhere
    // look plain again (run when the window is activated again, when a
    // category menu closes and when the pointer leaves the bar).
    void RefreshHover();

    // The quick-bar buttons in the order of their show/hide rows
    // (DISPLAYBUTTON_01TC0..2, 02..14).
    static const std::array<const char*, 16>& QuickButtonNames();
    static const std::array<const char*, 16>& QuickButtonRows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMainMenu(QMainWindow* window);
    void BuildQuickBar(QMainWindow* window);
    void MakeHiddenMenus(QMainWindow* window);
    QMenu* AddMenu(QMenu* parent, const QString& name, const QString& title);
    QAction* AddButton(const QString& name, const QString& command, const QString& caption = QString());
    void AddCommand(QMenu* menu, const QString& command);
    static void ClearMenu(QMenu* menu);
    // Enabled while idle and not empty, with the tip of an empty one; checked as the current test's.
    void ApplyCategoryStates();

    TMainActions* m_actions;
    QToolBar* m_quickBar = nullptr;
    QHash<QString, QAction*> m_buttons;
    QHash<QString, QMenu*> m_menus;
    std::array<QMenu*, 3> m_categoryMenus{};
    QString m_currentTest;       // the loaded test's key, empty when none
    bool m_administrator = true; // the account may use the administration submenus
    bool m_idle = true;          // the last test state applied was an idle one
};
