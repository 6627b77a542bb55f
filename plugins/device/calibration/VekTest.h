#pragma once

#include "plugins/device/calibration/VekCaliRun.h"
#include "plugins/device/calibration/VekProcedure.h"
#include "plugins/device/calibration/VekRecordStore.h"
#include "plugins/device/calibration/VekRunChannels.h"
#include "plugins/device/calibration/VekTestWindows.h"
#include "package/intf/TestIntf.h"
#include "plugins/device/model/AxisList.h"
#include "package/model/KeyDisplayValue.h"
#include "plugins/device/model/VekForms.h"
#include "package/registry/Registration.h"

#include <QObject>

#include <memory>
#include <vector>

class IDB;
class TPrintData;
class TExportChannelTestTime;
class TSampleParam;
class TVekDevice;

// The calibration run of one force channel: the test the device supplies
// under the key device key + "@" + channel key. It loads its parts from the
// device definition, publishes its two panels and its elapsed-time channel,
// and on every tick of the main window's timer walks the test state: waits
// for the entry force, records the load curve, loads towards each check
// point (automatic mode), captures the measured code of each point and stops
// the machine after the last one. It owns and delegates to: the procedure
// (parameters, points, measured values; TVekProcedure), which the procedure
// panel shows, the channel's record files (TVekRecordStore), the channels it
// binds (TVekRunChannels), the ticks of a run (TVekCaliRun) and the windows
// it hands out, which come from the forms it is given (TVekTestWindows). It
// keeps its parts, registrations and commands.
class TVekTest : public TKeyDisplayValue,
                 public virtual IExportChannelQuery,
                 public virtual IUIQuery,
                 public virtual IOnTime,
                 public virtual ITest
{
public:
    explicit TVekTest(TVekForms forms = {});
    ~TVekTest() override;

    // Binds to the device and to the channel the key names ("VEK01@SP00").
    // Raises when the device has no such channel or its data index is not 0 or 1.
    void InitTest(TVekDevice& device, const QString& key);

    // ---- ITest
    bool LoadFromFile(const QString& fileName) override;
    bool CloseTest() override;
    QString GetFileName() const override { return m_fileName; }
    void Reserved1() override {}
    IUI* GetCustomParamUI() override { return nullptr; }
    // A new run-parameter panel (TVekForms::TestParamList) for the caller to
    // host; it frees itself on closing, and goes with the run otherwise.
    IUI* GetTestParamUI() override;
    bool NewTest() override { return false; }
    bool Run() override;
    bool Stop() override;
    bool Up() override;
    bool Position() override;
    bool EndTest() override { return false; }
    bool EndGroup() override { return false; }
    bool Execute() override;
    // The report query window over the channel's records, modal; true.
    bool QueryReport() override;
    // The record of the panel's group number, previewed or designed through
    // the report service; false when the procedure's inputs are invalid.
    bool PrintReport() override;
    bool ReportSettings() override;
    bool OnLineLink() override { return false; }
    bool OnLineUpload() override { return false; }
    bool SendProtect(const QString&) override { return m_channels->SendProtectLimits(); }

    // ---- IUIQuery, IExportChannelQuery
    IKeyDisplayValue* GetKDV(const QString& key) override;
    // A new procedure panel under KDVUITESTPARAM while none is open (else
    // the information "只能创建1个VekUITestParam" and nullptr), a new chart
    // under KDVUICHART; nullptr for any other key.
    IUI* GetUI(const QString& key) override;
    IKeyDisplayValue* GetOwner() override { return this; }
    IExportChannel* GetChannel(const QString& key) override;

    // ---- IOnTime: the device's status into the main window's status line.
    void OnTime(QObject* sender) override;

    // ---- inside the plug-in
    bool LoadFrom(pugi::xml_node element) override;
    bool SaveTo(pugi::xml_node element) override;

    // The panel's fast (or slow) command: one step at the procedure's fast
    // (slow) speed towards 1.1 x the last check point; false when the
    // controller refused it. A last check value that is not a number raises
    // before anything is sent.
    bool ManualStep(bool fast);
    // Validates the procedure and, with newCode, settles the record code:
    // the group number when no record has it, else a new one, which the
    // group number then shows.
    bool PrepareRecord(bool newCode);
    // The report job of one record over db (the run owns the job and refills it).
    std::shared_ptr<TPrintData> PrintRun(IDB* db, const QString& code);
    // The channel's record files (open once the run is loaded).
    TVekRecordStore& Store() { return *m_store; }
    // What the windows ask of the run, whichever part answers it: the
    // panel's capture command (only in tsTest, see TVekCaliRun::Capture),
    // the charts of the run's samples, the speed settings applied anew, and
    // the procedure panel withdrawing as it goes.
    void Capture() { m_run->Capture(); }
    void EnrolChart(IVekChartListener* chart) { m_run->EnrolChart(chart); }
    void LeaveChart(IVekChartListener* chart) { m_run->LeaveChart(chart); }
    // The stored samples of the current run, oldest first.
    std::vector<TTestData> StoredSamples() const { return m_run->StoredSamples(); }
    bool ApplySpeedSettings() { return m_channels->ApplySpeedCustom(true); }
    void PanelGone(IVekTestView* panel) { m_windows->PanelGone(panel); }

    // A run is in progress in this state (not idle, ending or stopped).
    static bool Running(TTestState state);
    // The run's text on the main window's status panel 5.
    static void ShowRunStatus(const QString& text);

    // The ticks of the run: its states, samples, captures and record.
    TVekCaliRun& CaliRun() { return *m_run; }
    // The channels the run binds and what it sets through them.
    TVekRunChannels& RunChannels() { return *m_channels; }

    // The windows handed out: the procedure panel, parameter lists, charts.
    TVekTestWindows& Windows() { return *m_windows; }
    TVekProcedure& Procedure() { return *m_procedure; }
    TVekDevice* Device() const { return m_device; }
    TSampleParam* Channel() const { return m_channel; }
    TKeyDisplayValue& Descriptor() { return m_descriptor; }
    TAxisList* AxisList() const { return m_axisList.get(); }
    TExportChannelTestTime* TestTime() const { return m_testTime.get(); }

private:
    void CreateParts();
    void RegisterParts();
    void SetupAxes();
    bool RunPrecheck();
    void TestStateChanged(QObject* sender);
    void ProtectEventHandler(QObject* sender);
    int DataIndex() const;

    QString m_fileName;
    TKeyDisplayValue m_descriptor;
    TVekDevice* m_device = nullptr;
    TSampleParam* m_channel = nullptr;
    std::unique_ptr<TVekProcedure> m_procedure;
    std::unique_ptr<TVekRecordStore> m_store;
    std::unique_ptr<TVekRunChannels> m_channels;
    std::unique_ptr<TVekCaliRun> m_run;
    std::shared_ptr<TPrintData> m_printData;
    std::unique_ptr<TVekTestWindows> m_windows;
    std::unique_ptr<TExportChannelTestTime> m_testTime;
    std::unique_ptr<TAxisList> m_axisList;
    std::unique_ptr<TKeyDisplayValue> m_testParamKDV;
    std::unique_ptr<TKeyDisplayValue> m_chartKDV;
    std::vector<TRegistration> m_registrations;  // in the order made
};
