#pragma once

#include "plugins/device/calibration/VekProcedure.h"
#include "plugins/device/calibration/VekRecordStore.h"
#include "package/channels/FrameWatch.h"
#include "package/intf/TestIntf.h"
#include "plugins/device/model/AxisList.h"
#include "package/model/KeyDisplayValue.h"
#include "plugins/device/model/VekForms.h"
#include "package/registry/Registration.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class IDB;
class IVekChartListener;
class IVekTestView;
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
// the machine after the last one. Its procedure (parameters, points,
// measured values) lives in a TVekProcedure the run owns, which the
// procedure panel shows. Its windows come from the forms it is given.
class TVekTest : public TKeyDisplayValue,
                 public virtual IExportChannelQuery,
                 public virtual IUIQuery,
                 public virtual IOnTime,
                 public virtual ITest
{
public:
    // Samples are stored in blocks of this many records.
    static constexpr int kSampleBlock = 1024;
    // Captures are at least this far apart, ms.
    static constexpr quint32 kCaptureSpacingMs = 2000;
    // The hold of a calibration load step: until stopped, s.
    static constexpr int kHoldUntilStopped = 65535;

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
    bool SendProtect(const QString&) override { return SendProtectLimits(); }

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

    // The panel's capture command: the raw code of the newest record for the
    // next point (only in tsTest, captures 2000 ms apart).
    void CapturePoint();
    // One load step towards target at speed (both base units); false when
    // the controller refused it (status panel 5 says so).
    bool SendLoadStepText(double speed, double target);
    // The panel's fast (or slow) command: one step at the procedure's fast
    // (slow) speed towards 1.1 x the last check point; false when the
    // controller refused it. A last check value that is not a number raises
    // before anything is sent.
    bool ManualStep(bool fast);
    // Damping of the speed channel near base (the channel's SPEED group).
    void ApplySpeedOpen(bool enabled, double base);
    bool ApplySpeedCustom(bool enabled);
    // The channel's PROTECT limits to the controller; ProtectSent := its answer.
    bool SendProtectLimits();
    // Validates the procedure and, with newCode, settles the record code:
    // the group number when no record has it, else a new one, which the
    // group number then shows.
    bool PrepareRecord(bool newCode);
    // The report job of one record over db (the run owns the job and refills it).
    std::shared_ptr<TPrintData> PrintRun(IDB* db, const QString& code);
    // The channel's record files (open once the run is loaded).
    TVekRecordStore& Store() { return *m_store; }

    // The charts showing the run's samples.
    void EnrolChart(IVekChartListener* chart) { m_charts.push_back(chart); }
    void LeaveChart(IVekChartListener* chart) { std::erase(m_charts, chart); }
    // Called by the procedure panel as it goes.
    void PanelGone(IVekTestView* panel);
    TVekProcedure& Procedure() { return *m_procedure; }
    TVekDevice* Device() const { return m_device; }
    TSampleParam* Channel() const { return m_channel; }
    TKeyDisplayValue& Descriptor() { return m_descriptor; }
    TAxisList* AxisList() const { return m_axisList.get(); }
    TExportChannelTestTime* TestTime() const { return m_testTime.get(); }

    // The stored samples of the current run, oldest first.
    std::vector<TTestData> StoredSamples() const;
    int Capacity() const { return int(m_samples.size()); }
    int PointIndex() const { return m_pointIndex; }
    const TTestJudge& Judge() const { return m_judge; }
    bool ProtectSent() const { return m_protectSent; }
    // Records saved since the run was loaded.
    int SavedRecords() const { return m_savedRecords; }

private:
    // Frees the panels and charts still open.
    void FreeForms();
    void CreateParts();
    void RegisterParts();
    void BindChannels();
    void BindSpeedChannel();
    void SetupAxes();
    void ResetSamples();
    bool RunPrecheck();
    void ApplyTimeFactor();
    void StartRun();
    void NextPoint();
    void WaitEntry();
    bool WindowRising(float load);
    void EntryReached();
    // A sample of the tick when the force channel has a fresh reading.
    void RecordSample();
    // A sample of the reading taken last.
    void AddReading();
    void AddSample(const TTestData& sample);
    void StopRun();
    void SaveRunResults();
    // The reason why the run's link counts as lost (not connected, no frame
    // for the lost-contact time, commands unconfirmed as long); empty when it does not.
    QString LinkLost();
    void TestStateChanged(QObject* sender);
    void ProtectEventHandler(QObject* sender);
    void ReleaseChannels();
    int DataIndex() const;
    float UnitFactor() const;
    quint32 NowMs() const;
    // The device clock's ms, never wrapping.
    qint64 ClockMs();
    void ShowStatus5(const QString& text);
    QString SpeedSetting(const QString& key) const;

    QString m_fileName;
    TKeyDisplayValue m_descriptor;
    TVekDevice* m_device = nullptr;
    TSampleParam* m_channel = nullptr;
    std::unique_ptr<TVekProcedure> m_procedure;
    std::unique_ptr<TVekRecordStore> m_store;
    std::shared_ptr<TPrintData> m_printData;
    TVekForms m_forms;
    IVekTestView* m_view = nullptr;  // the procedure panel: frees itself on closing; freed with the run otherwise
    std::vector<QPointer<QObject>> m_paramLists;  // run-parameter panels handed out
    std::vector<QPointer<QObject>> m_chartForms;  // charts handed out
    std::vector<IVekChartListener*> m_charts;     // enrolled, borrowed
    std::unique_ptr<TExportChannelTestTime> m_testTime;
    IExportChannel* m_loadChannel = nullptr;
    IExportChannel* m_valveChannel = nullptr;
    IExportChannel* m_speedChannel = nullptr;
    std::unique_ptr<TAxisList> m_axisList;
    std::unique_ptr<TKeyDisplayValue> m_testParamKDV;
    std::unique_ptr<TKeyDisplayValue> m_chartKDV;
    bool m_protectSent = false;
    std::vector<TTestData> m_samples;  // size() is the capacity
    int m_lastIndex = -1;
    TTestJudge m_judge;
    TFrameWatch m_watch;        // the force channel's readings of the run
    TCodeHold m_unconfirmed;     // how long the controller has not confirmed the commands
    qint64 m_runStart = 0;       // ClockMs() at the start of the run
    quint32 m_clockReading = 0;  // for ClockMs
    qint64 m_clockMs = 0;
    std::vector<float> m_points;
    TTestData m_lastSample;
    quint32 m_lastCaptureTick = 0;
    int m_pointIndex = 0;
    bool m_slowPending = false;
    double m_switchAt = 0;
    int m_savedRecords = 0;
    bool m_lastStopFailed = false;
    std::vector<TRegistration> m_registrations;  // in the order made
};
