/*
 * Binds the main window's administration actions to their commands. Install looks up each named
 * action in the window's action list and gives it a handler that holds the window by pointer, so
 * the window must outlive those handlers. Each settings command opens its editor modally, titled
 * with its action's own text. Only some commands act on the result: accepted parameters are saved
 * to file and reapplied, accepted buttons update visibility, and a changed test set rebuilds the
 * test menus. Device commands are passed to DeviceCommands, and two of them also get the
 * triggering action's hint.
 */
#include "shell/admin/AdminCommands.h"

#include "shell/admin/devices/DeviceCommands.h"
#include "shell/admin/settings/TfrmAPPParamSettings.h"
#include "shell/admin/devices/TfrmDeviceManage.h"
#include "shell/admin/settings/TfrmDispButton.h"
#include "shell/admin/tests/TfrmTestManage.h"
#include "shell/admin/units/TfrmUnitSettings.h"
#include "shell/app/MainActions.h"
#include "shell/app/TfrmMain.h"
#include "shell/services/AppConfig.h"

#include "package/registry/Sys.h"

#include <QAction>

namespace {

// The named action's text becomes the dialog title; Action's result is dereferenced unchecked, so
// the name must be one the action list holds.
QString Caption(TfrmMain& window, const char* command)
{
    return window.Actions().Action(QString::fromLatin1(command))->text();
}

void EditAppParams(TfrmMain& window)
{
    TfrmAPPParamSettings dialog(window.AppConfig().GetTree(), *sys().SysDB(), &window);
    dialog.setWindowTitle(Caption(window, "actSysParam"));
    // On cancel nothing is written to file and the window keeps the parameters it already applied.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The file is written first, then the window takes its parameters from the same tree.
    window.AppConfig().SaveToFile();
    window.ApplyAppParams();
}

void EditButtons(TfrmMain& window)
{
    TfrmDispButton dialog(*sys().SysDB(), &window);
    dialog.setWindowTitle(Caption(window, "actButton"));
    // The editor's rows are passed by address and used while the dialog is still in scope.
    if (dialog.exec() == QDialog::Accepted)
        window.ApplyButtonVisibility(&dialog.Editor().Rows());
}

void EditUnits(TfrmMain& window)
{
    TfrmUnitSettings dialog(*sys().SysDB(), &window);
    dialog.setWindowTitle(Caption(window, "actUnit"));
    // The result is not checked; whatever the editor did stands.
    dialog.exec();
}

void ManageTests(TfrmMain& window)
{
    bool changed = false;
    {
        // The inner block ends the dialog's life before the menus are rebuilt, and Changed is read
        // while the dialog still exists.
        TfrmTestManage dialog(&window);
        dialog.setWindowTitle(Caption(window, "actTestManage"));
        dialog.exec();
        changed = dialog.Changed();
    }
    // The menus follow once the dialog and its panels are gone.
    if (changed)
        window.BuildTestMenus();
}

void ManageDevices(TfrmMain& window)
{
    TfrmDeviceManage dialog(&window);
    dialog.setWindowTitle(Caption(window, "actDeviceManage"));
    dialog.exec();
}

} // namespace

namespace AdminCommands {

void Install(TfrmMain& window)
{
    TMainActions& actions = window.Actions();
    // Captured by pointer, so every handler acts on this window when it is triggered.
    TfrmMain* w = &window;
    actions.SetHandler(QStringLiteral("actSysParam"), [w](QAction*) { EditAppParams(*w); });
    actions.SetHandler(QStringLiteral("actButton"), [w](QAction*) { EditButtons(*w); });
    actions.SetHandler(QStringLiteral("actUnit"), [w](QAction*) { EditUnits(*w); });
    actions.SetHandler(QStringLiteral("actTestManage"), [w](QAction*) { ManageTests(*w); });
    actions.SetHandler(QStringLiteral("actDeviceManage"), [w](QAction*) { ManageDevices(*w); });
    actions.SetHandler(QStringLiteral("actDeviceConn"), [w](QAction*) { DeviceCommands::DeviceConn(*w); });
    actions.SetHandler(QStringLiteral("actDevParam"), [w](QAction*) { DeviceCommands::DevParam(*w); });
    // Hint(sender) passes the triggering action's hint on as the channel key.
    actions.SetHandler(QStringLiteral("actChannelParam"),
                       [w](QAction* sender) { DeviceCommands::ChannelParam(*w, TMainActions::Hint(sender)); });
    // Here the hint names the device whose monitor opens.
    actions.SetHandler(QStringLiteral("actDevData"),
                       [w](QAction* sender) { DeviceCommands::DevData(*w, TMainActions::Hint(sender)); });
    // This handler needs no window; it works on the device manager directly.
    actions.SetHandler(QStringLiteral("actClearError"),
                       [](QAction*) { DeviceCommands::ClearErrors(*sys().DeviceManager()); });
    actions.SetHandler(QStringLiteral("actVersion"), [w](QAction*) { DeviceCommands::ShowVersion(*w); });
}

} // namespace AdminCommands
