#pragma once

#include "package/intf/DeviceIntf.h"
#include "plugins/device/model/DeviceSettings.h"
#include "package/model/KeyDisplayValue.h"
#include "plugins/device/model/SampleList.h"
#include "plugins/device/model/VekDeviceContext.h"
#include "plugins/device/model/VekDeviceLink.h"
#include "plugins/device/model/VekExportChannels.h"
#include "plugins/device/model/VekForms.h"
#include "package/registry/Registration.h"

#include <functional>
#include <memory>
#include <vector>

class IVekClock;
class TController;
class TVekParamCheck;
class TVekTest;

// What a device takes from outside besides the system object. Empty members
// take the system's: its transport loader, the machine's clock, the program
// folder. Forms makes the windows of the type, the device and its
// calibration run (the plug-in supplies them; without them none is made).
struct TVekDeviceEnv
{
    ICommunication* Communication = nullptr;
    IVekClock* Clock = nullptr;
    QString AppPath;
    TVekForms Forms;
};

// An open bar panel of a device as the device sees it: ticked with the
// device, told when the device goes first.
class IVekBarPanel
{
public:
    virtual ~IVekBarPanel() = default;
    virtual void DeviceTick() = 0;
    virtual void DeviceGone() = 0;
};

// One loading machine, described by one device definition file: its
// controller, settings and channel parameters, the two force channels, the
// valve channel and the two control channels. It publishes its bar panel,
// force channels, control channels and itself as timer listener with the
// managers of sys() while it is loaded, connects and reconciles the
// controller, and turns the real-time record into channel values and
// status-line texts on every tick. Its link to the controller (connecting,
// reconciling, the checks before a run, the record of every poll) is a
// TVekDeviceLink it owns and delegates to.
class TVekDevice : public TKeyDisplayValue,
                   public virtual IDevice,
                   public virtual IDeviceConnect,
                   public virtual IUIQuery,
                   public virtual IExportChannelQuery,
                   public virtual IExportControlChannelQuery,
                   public virtual IOnTime,
                   public IVekDeviceContext
{
public:
    explicit TVekDevice(TVekDeviceEnv env = {});
    // Withdraws the registrations (timer listener, control channels, force
    // channels, bar, in this order), then frees the controller and the parts.
    ~TVekDevice() override;

    // ---- IDevice
    bool CheckReady() override { return m_link.CheckReady(); }
    bool CheckChannel(int channel) override;
    // Reads the definition, registers with the managers and applies the
    // timing. Raises "file not exists %s", the reading's errors and a timing
    // that is missing or out of range; a failure after the registrations
    // withdraws them again.
    bool LoadFromFile(const QString& fileName) override;
    void Reserved1() override {}
    IUIList* GetSampleList() override { return &m_samples; }
    // A new all-parameters panel (TVekForms::DeviceParams).
    IUI* GetParamUI() override;
    IDeviceConnect* GetConnect() override { return this; }
    IController* GetController() override;
    // The calibration run, made and loaded on the first call for the channel
    // the key names ("VEK01@SP00"), the same run on later calls. Raises what
    // the run's loading raises (no run is kept then).
    ITest* GetTest(const QString& key) override;
    // Closes and frees the calibration run; false when there is none.
    bool UnloadTest(const QString& key) override;
    void Backup() override {}
    void Restore() override {}
    int Reserved2() override { return 0; }
    void ShowStatus(int channel) override;
    // -10 Status, -2 Valve, -1 Time in s, 0 Code0, 1 Code1 of the last record.
    bool GetChannelValue(int code, double& value) override { return m_link.GetChannelValue(code, value); }

    // ---- IDeviceConnect
    bool Connect(const QString& link, int port, const QString& settings) override
    {
        return m_link.Connect(link, port, settings);
    }
    QString GetVersion() override;
    bool CheckParam() override { return m_link.CheckParam(); }
    // A new connection panel (TVekForms::Connect).
    IUI* GetConnectUI() override;
    bool IsConnected() override { return m_link.IsConnected(); }
    int GetErrorCode() override;
    bool ClearError(bool sendClear, bool reconnect) override { return m_link.ClearError(sendClear, reconnect); }
    // VekStatusText; 253 names the channels whose readings lie beyond their
    // tables, 254 names them beside it (a stop still due hides 253), and
    // both name a protection the controller reports meanwhile in brackets.
    QString GetErrorText(int code) override;
    int GetLostTime() override;

    // ---- IUIQuery, IExportChannelQuery, IExportControlChannelQuery: the
    // descriptor of the bar, a force channel or a control channel by its
    // full key ("VEK01.EC00"), letter case ignored; nullptr otherwise.
    IKeyDisplayValue* GetKDV(const QString& key) override;
    // A new bar panel (TVekForms::Bar) for the bar's key, letter case ignored; else nullptr.
    IUI* GetUI(const QString& key) override;
    IKeyDisplayValue* GetOwner() override { return this; }
    IExportChannel* GetChannel(const QString& key) override;
    IExportControlChannel* GetControlChannel(const QString& key) override;

    // ---- IOnTime: poll the controller, copy its record.
    void OnTime(QObject* sender) override;

    // ---- IVekDeviceContext
    TSampleParam* SampleParamOf(IExportControlChannel* channel) override;
    QString DefinitionFile() const override { return m_fileName; }
    TController* Controller() override { return m_controller.get(); }
    IWaitForm* WaitForm() override;
    // The channel's panel or one of its group editors (TVekForms::Channel).
    IUI* ChannelUI(TSampleParam& channel, const QString& group) override;
    // A new controller monitor (TVekForms::Controller).
    IUI* ControllerUI(TController& controller) override;

    // ---- inside the plug-in
    TDeviceSettings& GetSettings() { return m_settings; }
    TSampleList& Samples() { return m_samples; }
    TController& ControllerObject() { return *m_controller; }
    TExportChannelLoad& LoadChannel(int index) { return index == 0 ? m_ec00 : m_ec01; }
    TExportChannelValve& ValveChannel() { return m_valve; }
    TVekExportControlChannel& ControlChannel(int index) { return index == 0 ? m_ecc00 : m_ecc01; }
    // EC00/EC01 whose value is the text, else the valve channel for "VALVE", else nullptr.
    IExportChannel* FindChannelByValue(const QString& text);
    IExportControlChannel* FindControlChannelByValue(const QString& text);
    // The own control channel whose key is the channel's key (ECC00 first).
    TVekExportControlChannel* FindControlChannel(IExportControlChannel* channel);

    // The link to the controller: connection, reconciliation, readiness, the record.
    TVekDeviceLink& Link() { return m_link; }
    // Writes the device into a definition document's root element: its own
    // attributes, settings, channel parameters, force and control channels
    // (the other parts of the document stay). False on any error.
    bool SaveTo(pugi::xml_node root) override;
    // The machine's millisecond clock (borrowed, outlives the device).
    IVekClock& Clock() { return *m_clock; }
    // The calibration run while one exists.
    TVekTest* CalibrationRun() const { return m_test.get(); }
    // The controller now holds this zero code for the channel of dataindex:
    // the force channels bound to it take it.
    void ZeroCodeSent(int dataIndex, qint32 code);
    // Shows an error through the dialog service.
    void ShowError(const QString& text);
    // The open bar panels (borrowed): each adds itself when made and
    // removes itself when it goes; they are ticked with the device.
    void AddBar(IVekBarPanel* bar);
    void RemoveBar(IVekBarPanel* bar);
    int BarCount() const { return int(m_bars.size()); }

private:
    void LoadParts(pugi::xml_node root);
    void RegisterWithManagers();
    void ReleaseRegistrations();

    TVekDeviceEnv m_env;
    IVekClock* m_clock = nullptr;
    QString m_appPath;
    std::unique_ptr<TController> m_controller;
    TKeyDisplayValue m_bar;
    TDeviceSettings m_settings;
    TSampleList m_samples;
    TExportChannelLoad m_ec00;
    TExportChannelLoad m_ec01;
    TExportChannelValve m_valve;
    TVekExportControlChannel m_ecc00;
    TVekExportControlChannel m_ecc01;

    QString m_fileName;
    TVekDeviceLink m_link;
    std::vector<TRegistration> m_registrations;  // in the order made
    std::unique_ptr<TVekTest> m_test;
    std::vector<IVekBarPanel*> m_bars;
};

// The text of a device status code: the controller's 1 .. 7, 253, 254 and
// 255; empty for 0 and any other code. The device's GetErrorText names the
// channels for 253 and beside 254.
QString VekStatusText(int code);
