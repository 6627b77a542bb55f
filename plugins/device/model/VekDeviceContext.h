#pragma once

#include <QString>

class IExportControlChannel;
class IUI;
class IWaitForm;
class TController;
class TSampleParam;

// What the controller object and the channel parameters need of the device
// that owns them. The device object implements it; it outlives both.
class IVekDeviceContext
{
public:
    virtual ~IVekDeviceContext() = default;
    // The device's connected flag (IDeviceConnect::IsConnected).
    virtual bool IsConnected() = 0;
    // The channel parameters bound to one of the device's control channels;
    // nullptr when the channel is none or not one of the device's.
    virtual TSampleParam* SampleParamOf(IExportControlChannel* channel) = 0;
    // The device's definition file (a packed XML file).
    virtual QString DefinitionFile() const = 0;
    // The device's controller; nullptr while it has none.
    virtual TController* Controller() = 0;
    // The main program's wait window; nullptr when none is there.
    virtual IWaitForm* WaitForm() = 0;
    // A new editor panel for the channel: of its group named by group, or of
    // the whole channel when group is empty; nullptr when there is none. The
    // panels are widgets, which the device supplies; the model has none.
    virtual IUI* ChannelUI(TSampleParam& channel, const QString& group)
    {
        (void)channel;
        (void)group;
        return nullptr;
    }
    // A new monitor window of the controller; nullptr when there is none.
    virtual IUI* ControllerUI(TController& controller)
    {
        (void)controller;
        return nullptr;
    }
};
