#pragma once

// The windows of the device plug-in as its widget-free parts see them. The
// windows live in the plug-in's ui/ part, which fills these makers
// (StandardVekForms); the device type, the devices and the calibration runs
// only call them, so that they build and run without widgets. An empty maker
// makes nothing: the call answers nullptr (or does nothing), which is what
// the tests that need no windows get.

#include <QString>

#include <functional>

class IKeyDisplayValue;
class IUI;
class IVekTestView;
class TController;
class TSampleParam;
class TVekDevice;
class TVekParamCheck;
class TVekTest;

struct TVekForms
{
    // ---- the device type
    // The editor of a device definition file, its owner the device type;
    // loaded. Raises, with no editor left behind, when the file cannot be read.
    std::function<IUI*(IKeyDisplayValue* deviceType, const QString& fileName)> DeviceSettings;

    // ---- a device
    // The all-parameters panel.
    std::function<IUI*(TVekDevice& device)> DeviceParams;
    // The connection panel.
    std::function<IUI*(TVekDevice& device)> Connect;
    // The bar panel; it adds itself to the device's bars.
    std::function<IUI*(TVekDevice& device)> Bar;
    // The editor of a channel: of its group named by group (CTRL, MASTER,
    // CALI, PID; letter case ignored) or of the whole channel when group is
    // empty; nullptr for any other group.
    std::function<IUI*(TSampleParam& channel, const QString& group)> Channel;
    // The monitor window of the controller.
    std::function<IUI*(TController& controller)> Controller;
    // Shows the reconciliation window modally over a reconciliation.
    std::function<void(TVekParamCheck& check)> CheckParam;

    // ---- a calibration run
    // The procedure panel; it tells the run when it goes (TVekTestWindows::PanelGone).
    std::function<IVekTestView*(TVekTest& run)> Procedure;
    // A run-parameter panel (IUI: the host closes it, it frees itself).
    std::function<IUI*(TVekTest& run)> TestParamList;
    // A chart window of the run's samples; it enrols itself with the run's ticks (TVekCaliRun).
    std::function<IUI*(TVekTest& run)> Chart;
    // The report query window over the run's records, shown modally until it closes.
    std::function<void(TVekTest& run)> PrintQuery;
};
