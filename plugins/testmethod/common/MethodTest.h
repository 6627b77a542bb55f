#pragma once

#include "plugins/testmethod/common/chart/AxisList.h"
#include "plugins/testmethod/common/run/BlockRun.h"
#include "plugins/testmethod/common/channels/ControlChannelStrength.h"
#include "plugins/testmethod/common/storage/CurveBlob.h"
#include "plugins/testmethod/common/storage/GroupStore.h"
#include "plugins/testmethod/common/print/PrintDataFields.h"
#include "plugins/testmethod/common/run/RunParamRows.h"
#include "plugins/testmethod/common/run/SampleRecord.h"
#include "plugins/testmethod/common/channels/StrengthChannel.h"
#include "plugins/testmethod/common/TestPanels.h"
#include "plugins/testmethod/common/definition/TestParams.h"
#include "plugins/testmethod/common/online/TestOnline.h"
#include "plugins/testmethod/common/run/TestSample.h"

#include "package/channels/ExportChannelTestTime.h"
#include "package/db/SysDataRows.h"
#include "package/intf/ManagerIntf.h"
#include "package/intf/TestIntf.h"
#include "package/model/KeyDisplayValue.h"
#include "package/registry/Registration.h"

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class IDB;
class TPrintData;
class TDataSet;

namespace TestMethod {

struct TGroupRow;
struct TGroupResult;
struct TGroupRuleSettings;

// One configured test of a test-method plug-in, loaded from its definition
// file test/xml/<key>.xml: its parameter trees, its three channels, its
// panels' descriptors, its sample record and its bindings to the loading
// machine. The plug-ins' tests (TLumoTest, TKeltTest) derive from it and
// supply their own load program and block result.
//
// Lifecycle: made by its type, LoadTestFile (parts made, definition read,
// registered under keys dotted with the test key, activated: databases
// open, channels bound, state tsNone), runs, CloseTest (unbound,
// databases closed, unregistered, parts freed), freed by its type. Its
// interface pointers are not counted: the type owns it.
//
// Three concerns with their own state are classes the test owns and
// delegates to: the ticks of a block's run and their timers (TBlockRun,
// BlockRun()), the storage of blocks and groups (TGroupStore, Store()) and
// the online upload (TTestOnline, Online()). The test's own operations are
// spread over files by topic: MethodTest.cpp (definition, registration,
// commands), MethodTestActivate.cpp (activation and bindings),
// MethodTestSample.cpp (parameter values, area, samples), MethodTestRun.cpp
// (start, stop, the end of a block and a group), MethodTestPrint.cpp
// (reports). The windows come from the plug-in (TTestForms).
class TMethodTest : public TKeyDisplayValue,
                    public virtual IExportControlChannelQuery,
                    public virtual IExportChannelQuery,
                    public virtual IUIQuery,
                    public virtual IOnTime,
                    public virtual ITest
{
public:
    explicit TMethodTest(TTestForms forms = {});
    ~TMethodTest() override;

    // ---- ITest
    // LoadTestFile; true, or the exception.
    bool LoadFromFile(const QString& fileName) override;
    // DisconnectTest, UnregisterTest and FreeParts, each even when an earlier
    // one raised; false when any did.
    bool CloseTest() override;
    QString GetFileName() const override { return m_fileName; }
    void Reserved1() override {}
    // The environment-parameter form, embedded (the host closes it); nullptr without one.
    IUI* GetCustomParamUI() override { return m_forms.CustomParam ? m_forms.CustomParam(*this) : nullptr; }
    // A new test-parameter list panel; nullptr without one.
    IUI* GetTestParamUI() override { return m_forms.TestParamList ? m_forms.TestParamList(*this) : nullptr; }
    // Ends an unfinished group (asking first); false when the operator
    // declines. Then the new-group dialog; on its OK a new group (ResetGroup)
    // with the panel refreshed. True, also after its cancel.
    bool NewTest() override;
    // StartTest.
    bool Run() override;
    // EndGroup asking first.
    bool EndGroup() override { return EndGroup(true); }
    // StopTest; then tsStop unless the state is tsNone or tsFinally; true.
    bool Stop() override { return StopFor(QString()); }
    // Stop with the reason the run ended (a lost link): the operator reads
    // it once the machine is stopped, before any question of the stop.
    bool StopFor(const QString& reason);
    // In tsNone with a load device: its controller's Up / Position on the
    // load channel; otherwise false.
    bool Up() override;
    bool Position() override;
    // Stops every controller; true.
    bool EndTest() override;
    // One step of the run state machine (TBlockRun::StepTest); true unless the state is tsNone after it.
    bool Execute() override;
    // The report query window over the test, modal (through the forms'
    // maker; nothing without one); true.
    bool QueryReport() override;
    // CheckRunPanel (false when it fails), then the current group's report
    // (GroupPrimaryKey over TSys::DBData) previewed when "TP12" reads true
    // (the default), else printed; true.
    bool PrintReport() override;
    // CheckRunPanel, then the current group's report in the template editor; true.
    bool ReportSettings() override;
    // Sends the init record: "联网成功" and true, or "联网失败:" with the
    // module's error and false; without a configuration "未设置联网", false.
    bool OnLineLink() override;
    // The manual upload window, modal (true); without a configuration "未设置联网", false.
    bool OnLineUpload() override;
    // SendProtection when a load device is bound, else false (the key is not used).
    bool SendProtect(const QString& deviceKey) override;

    // ---- the queries the managers ask with a dotted key
    // The run panel's or chart's descriptor, a channel or the control channel by its dotted key.
    IKeyDisplayValue* GetKDV(const QString& key) override;
    // For the run panel's key a new run panel (the information
    // "只能创建1个FrmUITestParam" and nullptr while one exists); for the
    // chart's key a new chart window (through the forms' maker); nullptr for other keys.
    IUI* GetUI(const QString& key) override;
    IKeyDisplayValue* GetOwner() override { return this; }
    IExportChannel* GetChannel(const QString& key) override;
    IExportControlChannel* GetControlChannel(const QString& key) override;
    // Each tick after the state machine: the load device's status panels;
    // "显示" in status panel 2 without a control device.
    void OnTime(QObject* sender) override;

    // ---- definition file
    // Stores the name, makes the parts, reads the packed file ("file not
    // exists %s" when missing), LoadFrom, RegisterTest, ActivateTest.
    // Exceptions reach the caller; the caller releases the test (CloseTest).
    void LoadTestFile(const QString& fileName);
    // The root's attributes, then every part from its element; false when
    // anything raised (the parts read so far stay).
    bool LoadFrom(pugi::xml_node root) override;
    // The root's attributes, UITESTPARAM, TESTPARAMLIST and the three
    // channels into their elements; the other elements stay as they are.
    bool SaveTo(pugi::xml_node root) override;
    // Writes the list into TESTPARAMLIST of the file (empty: the test's own,
    // after ReadNoControlFlag); the element is added when missing.
    void SaveTestParamList(TTestParamList& list, const QString& fileName);
    // Writes the tree's group of that key into the same group of the file's
    // UITESTPARAM (empty: the test's own). A group the file or the tree lacks
    // raises, and the file is left as it was.
    void SaveParamGroup(TParamAttrItem& tree, const QString& groupKey, const QString& fileName);
    // NoControlDevice := the Boolean value of "TP01" (false when it is none).
    void ReadNoControlFlag();

    // ---- parts
    const QString& FileName() const { return m_fileName; }
    TUITestParam* UITestParam() const { return m_uiTestParam.get(); }
    TTestParamList* TestParamList() const { return m_testParamList.get(); }
    // The first TESTPARAMLIST item, holder of the TP keys; nullptr when there is none.
    TTestParam* TestParams() const;
    TKeyDisplayValue* TestParamKDV() const { return m_testParamKDV.get(); }
    TKeyDisplayValue* ChartKDV() const { return m_chartKDV.get(); }
    TExportChannelTestTime* TimeChannel() const { return m_timeChannel.get(); }
    TExportChannelStrength* StrengthChannel() const { return m_strengthChannel.get(); }
    TExportControlChannelStrength* ControlChannel() const { return m_controlChannel.get(); }
    TAxisList* AxisList() const { return m_axisList.get(); }
    TParamAttrList* SysParams() const { return m_sysParams.get(); }
    IRisePrompt* RiseForm() const { return m_riseForm.get(); }
    // The force unit of the definition ("S00" unit type, "S01" unit), looked
    // up once in the system database's unit list; raises "UNIT ERROR" when
    // it is not there. Its k converts the display unit to N.
    TUnitListItem& UnitItem();

    // Chart windows fed with the samples (borrowed; each leaves before it goes).
    void AddChartListener(ITestChart* chart);
    void RemoveChartListener(ITestChart* chart);
    // The run panel (it sets nullptr when it goes; one still there when the
    // parts go is freed with them).
    void SetRunPanel(ITestRunPanel* panel) { m_runPanel = panel; }
    ITestRunPanel* RunPanel() const { return m_runPanel; }
    // The run panel's CheckData; without a panel the error "找不到" + the
    // panel descriptor's display text, and false.
    bool CheckRunPanel();

    // ---- bindings (ActivateTest); all borrowed from their publishers
    IExportChannel* LoadChannel() const { return m_loadChannel; }
    IExportControlChannel* ControlSource() const { return m_controlSource; }
    IDevice* LoadDevice() const { return m_loadDevice; }
    int LoadChannelIndex() const { return m_loadChannelIndex; }
    IDevice* ControlDevice() const { return m_controlDevice; }
    // The speed channels bound by FindSpeedChannels, as the channel manager
    // holds them now (nullptr once their publisher took them back): the
    // display manager frees its speed channels before the test is closed.
    IExportChannel* LoadSpeedChannel() const;
    IExportChannel* StrengthSpeedChannel() const;
    bool ProtectSent() const { return m_protectSent; }
    bool NoControlDevice() const { return m_noControlDevice; }

    // ---- registration and activation
    // Registers the descriptors, channels and control channel under dotted
    // keys, the main window's events 2 and 3, TestChangedState and the
    // on-time listener, in this order. Raises when a registration fails;
    // what was registered so far stays until UnregisterTest.
    void RegisterTest();
    // Undoes every registration of RegisterTest, last first.
    void UnregisterTest();
    // Databases, channel binding, axis units, a reset group, speed channels,
    // the newest group's parameters, the next group number, tsNone, online.
    void ActivateTest();
    void BindChannels();
    void SetAxisUnits();
    // The "used" PARAM items take their values from the newest stored group.
    void RestoreParams();
    // The machine stopped when a run is under way, tsNone, the speed
    // channels back to their defaults and dropped, the channels unbound,
    // the databases this test opened disconnected.
    void DisconnectTest();

    // ---- run support used on activation and by the load program
    // A new group: no block done, an empty record of at least 1024 samples,
    // the charts cleared.
    void ResetGroup();
    // Binds the speed channels of the load channel and of the strength
    // channel (their keys + "@SPEED") where unbound, then SetSpeedRing(true).
    void FindSpeedChannels();
    // SPEED "P00".."P02" (strict) to each bound speed channel, enabled only with use.
    void SetSpeedRing(bool use);
    // Damping (SPEED "P03".."P05") around base (N/s) for the load speed
    // channel, and base and band over the area for the strength speed channel.
    void SetSpeedDamping(bool use, double base);
    // PROTECT "P00".."P02" × k to the load device's controller; ProtectSent := the answer.
    bool SendProtection();
    // The rows of the run panel's parameter grid (a plug-in may lay out its own).
    virtual std::vector<TRunParamRow> RunPanelRows() const { return RunParamRows(ParamGroup(QStringLiteral("PARAM"))); }
    // The group numbers the online module listed for the run panel's group
    // box, and whether other numbers are accepted too; false without online.
    virtual bool OnlineGroupNumbers(QStringList& numbers, bool& open) const;

    // ---- online upload
    // The ONLINE element, the online state and the uploads (TestOnline.h).
    TTestOnline& Online() const { return *m_online; }

    // ---- parameter values
    // The PARAM item with that key; nullptr when there is none.
    TParamAttrItem* ParamItem(const QString& key) const;
    // A group of UITESTPARAM; nullptr when there is none.
    TParamAttrItem* ParamGroup(const QString& key) const;
    // A run parameter's text ("TP20"); empty when there is none.
    QString TestParamValue(const QString& key) const;
    // The item's text: the key of the child holding the value for
    // valuetype "key", multiplied by the attribute "k" when it has one
    // (strict: a malformed text or factor raises EConvertError).
    QString ParamItemValue(TParamAttrItem* item) const;
    // As ParamItemValue, with text in place of the item's value.
    QString ParamItemValue(TParamAttrItem* item, const QString& text) const;
    // The record code of a group: the PARAM items marked "pk", in item
    // order, each read as ParamItemValue from textOf(item), with "@" before
    // a value wherever the code so far is not empty. The test's own code
    // (GroupPrimaryKey) and the new-group dialog's both come from here.
    QString RecordCode(const std::function<QString(TParamAttrItem*)>& textOf) const;
    // Where a value of the definition stands, as a message names it: the
    // definition file, the group and the key ("/p/test/xml/LUMO01.xml: PARAM/KS").
    // The strict readings of the definition's values raise with it
    // (StrToFloatAt, StrToIntAt, StrToBoolAt of NumberText.h).
    QString ValueAt(const char* group, const QString& key) const;
    // ParamItemValue of the PARAM item; for "SD" and "MB" given in MPa (the
    // display text and value contain "MPA") the value × the area.
    QString GetParamValue(const QString& key) const;
    // GetParamValue("SD") as a number (strict), N/s.
    double GetSpeed() const;
    // True when the item's display text and value, upper-cased, contain "MPA".
    static bool IsStressItem(const TParamAttrItem* item);

    // ---- specimen area and samples
    // The area from the chosen shape's formula when "SS" is used, else from
    // "GG"; a formula that fails, and an area not above 0, give 0. Stored in
    // the strength channel and the STRENGTH axis.
    void UpdateArea();
    // The specimen area, mm², as last computed.
    float Area() const;
    // Sets "spv<index>" (0..2) of the chosen shape when it differs and recomputes the area.
    void SetShapeValue(int index, const QString& text);
    // The record and break settings from the run parameters "TP20".."TP37"
    // (strict: an empty or malformed text raises EConvertError).
    TBreakSettings ReadBreakSettings();
    // Before a block: the record emptied with these settings, the chart threshold (s).
    void InitRecord(const TBreakSettings& settings, float chartStart);
    // One sample (time s, load N) of a loading block: recorded unless before
    // the record start, the load program advanced, the break detectors run
    // while the program is on its last step, the charts fed.
    void ProcessSample(float time, float load);
    const TSampleRecord& Record() const { return m_record; }

    // ---- block results
    // Block n's (0-based) two result texts from the record (the plug-in's rule).
    virtual void CalcBlockResult(int n) = 0;
    // The last block computed again after its inputs changed (the plug-in's rule).
    virtual void RecalcLastBlock() {}
    // May the PARAM item of that key change now? "KS" only before the first
    // block; "ZH" and every other key of the record code ("pk") only before
    // the first block or once the group is complete; any other always. KS
    // is read strictly (a non-integer raises).
    bool CanEditParam(const QString& key) const;
    // True for "ZH" and for a PARAM item marked "pk" (its value is part of the record code).
    bool IsRecordKey(const QString& key) const;
    // The record code the group's blocks are stored under: that of the key
    // values they were stored with (the values now while the group has no
    // block). A complete group may take the next group's key values before
    // the next block runs; what is still done to it (its last block deleted)
    // is done under its own code.
    QString GroupCode() const;
    // True when a key of the record code no longer holds the value the
    // group's blocks were stored with.
    bool GroupKeysChanged() const;
    // The key values the group's blocks were stored with, back in their items.
    void RestoreGroupKeys();
    const TQDData& Block(int n) const { return m_blocks.at(size_t(n)); }
    int BlockCount() const { return m_blockCount; }

    // ---- per-test storage (index and data databases)
    // The record code, the rows of blocks and groups, the group result
    // stored, the last block removed (GroupStore.h).
    TGroupStore& Store() const { return *m_store; }
    const QString& GroupText1() const { return m_groupText1; }
    const QString& GroupText2() const { return m_groupText2; }

    // ---- report of a stored group
    // The test's report job, made on first use and refilled on each call
    // (BuildPrintData of PrintDataBuilder.h): the template
    // test/prt/<key>.fr3, the captions of PrintFieldLists and, when "TP10"
    // reads true, the curves of blocks 1.."TP11". Raises "UNIT ERROR" when
    // curves are asked for and the unit is unknown, and what the build raises.
    std::shared_ptr<TPrintData> BuildPrintData(IDB* db, const QString& code);
    // How long the definition lets a block's run last: the maximum-force
    // protection ("PROTECT" "P00" × k, N), the loading speed (N/s) and the
    // load program's travels and holds (LoadProgramSpan).
    TRunLimit CurveRunLimit();
    // The captions of the report's 主信息表 and 参数表, read afresh from
    // test/xml/<key>.xml; a test class with other result columns gives its own.
    virtual TPrintFieldLists PrintFieldLists();

    // ---- the run of a block (one tick of the main window drives it)
    // The checks, the record code, a new group when the last is complete,
    // InitRunParams and the load program (or the rise prompt); true when
    // the block was started. Conversion errors of the run parameters raise.
    bool StartTest();
    // The machine stopped, the prompt closed, no pending wait or restart,
    // tsStop; a reason given shown (status line 5 and an error); a loading
    // block of 5 s or more is kept when the operator says so, a broken
    // block always.
    void StopTest(const QString& reason = QString());
    // The block counted, its result computed, shown and stored (one
    // transaction per database), the group computed when complete, the
    // idle protection cleared, the automatic restart armed.
    void FinishBlock();
    // Only for an unfinished group with blocks: asks first when askFirst
    // ("确定结束本组试验?"; no: false), stores "--" for the blocks never
    // run and the group result in one transaction per database, shows the
    // result; true. When the writes fail nothing is stored, the group stays
    // open, the operator is told, and false.
    bool EndGroup(bool askFirst);
    // Each input check in turn, with its error; false at the first failure.
    bool CheckInputs();
    // The load device, its readiness and channel, the control device and
    // the protection limits; false (with the message) at the first failure.
    bool CheckDevices();
    // Before every block: the run parameters read (strict where the run
    // rules say so), the entry wait armed, the record emptied, the area and
    // the block clock started.
    void InitRunParams();
    // For every connected device with idle protection (error code 1): ClearError.
    void ClearIdleProtection(bool sendClear, bool reconnect);
    // KS as an integer (0 when not a number).
    int BlockTarget() const;
    // The group result computed, stored and shown on the run panel's last row.
    void CompleteGroup(int from);
    // A completed group's result shown (and handed on) when it was stored,
    // else the error "CalcAndSaveInfo数据保存失败!".
    void ShowCompletedGroup(int from, bool stored);
    // Block n (0-based, its result computed) stored as block n + 1 and then
    // counted and shown; when its rows were not stored it stays uncounted
    // and the operator is told so. A block that completes its group is
    // stored with the group result (groupStored: whether that went in).
    // True when the block was stored.
    bool StoreFinishedBlock(int n, bool* groupStored = nullptr);
    // The ticks of a block's run (each Execute steps it), its timers and
    // the readings it takes (BlockRun.h).
    TBlockRun& BlockRun() const { return *m_run; }

    // ---- load program (the plug-in's own) and piston rise
    // Sends the load program; the plug-in's own rule.
    virtual void SendSteps() = 0;
    // Up; shown prompt on success, else the error "发送上升指令出错!".
    void SendRise();
    // Runs the sending of the load program or the rise; when it raises, every
    // controller is told to stop before the exception goes on.
    void StartMachine(const std::function<void()>& send);
    // The prompt's callback: the load channel zeroed, then SendSteps.
    void RiseConfirmed();

    // ---- event handlers
    // Editable in tsNone, tsAfter, tsStop (and for no sender): the run panel
    // follows; when editable the speed channels lose their damping.
    virtual void TestStateChanged(QObject* sender);
    // Main-window event 3: SendProtection; a failure shows "保护参数发送失败!".
    void ProtectEventHandler(QObject* sender);
    // Main-window event 2: nothing.
    void DisplayRefreshed(QObject* sender);

protected:
    // Makes the parts that are not there yet; the plug-in adds its own.
    virtual void CreateParts();
    // Frees every part; the plug-in frees its own too.
    virtual void FreeParts();
    // Forgets the bindings (the plug-in drops what it keeps of them).
    virtual void DropBindings();
    // The group rule over the blocks done (Rule, Lz, Qd and KS from the
    // definition); the plug-in may read a rule its own way.
    virtual TGroupResult GroupResult(const TGroupRuleSettings& settings, std::span<TQDData> blocks);
    // The PARAM keys whose values the info row keeps as program values
    // (lower-cased columns): "P04".."P07" of the modulus.
    virtual QStringList InfoProgramKeys() const;
    // The loadings and unloadings of the load program and its holds (s) as
    // the definition sets them, for the bound on a stored curve
    // (CurveRunLimit): here one loading and the "BC" hold when one is entered.
    virtual void LoadProgramSpan(int& travels, double& holds) const;
    // Advances the plug-in's load program by one sample; true while the
    // program is on its last step, when the break detectors work.
    virtual bool AdvanceProgram() = 0;
    // The status text when the loading begins: "试验加载中 " with the
    // current step, or "试验加载中 找不到步骤信息" without one.
    virtual QString LoadingText();
    // The online state of this plug-in (a derived one may keep more).
    virtual std::unique_ptr<TOnlineData> MakeOnlineData();
    // "ZH" from the online group numbers (after InitOnline fetched them).
    virtual void TakeOnlineGroupNumber();
    // After the run parameters of a block are read, before its load program
    // (or the piston rise); nothing here.
    virtual void BeforeLoadProgram() {}
    // Before the record of one stored block is built in UploadGroup (the
    // data set stands on the block's param row); nothing here. An error
    // returned (naming the block) keeps the block's record from being sent.
    virtual QString BeforeOnlineBlock(const TDataSet& row, bool overwrite);
    // The new-group dialog of a complete group whose record exists: true
    // when the operator confirmed a new group. Without the dialog the record
    // code is reported as existing and no run starts.
    virtual bool AskNewGroup(const QString& code);

    // Writes a status panel of the main window, when there is one.
    static void ShowStatus(int panel, const QString& text);
    // Tells every controller to stop, each even when another fails; the
    // failures' text, empty when every controller stopped. Callers set their
    // own state first and then report it (ReportStopFailure).
    static QString StopMachine();
    static void ReportStopFailure(const QString& failure);
    // The break: the machine stopped, tsFinally, the text in status panel 5.
    void DeclareBreak(const QString& text);
    TQDData& BlockData(int n) { return m_blocks.at(size_t(n)); }
    void SetBlockCount(int count) { m_blockCount = count; }

private:
    // The upload calls the online hooks above; the store the group rule
    // and writes the group's results; the run shows its status, stops the
    // machine and asks the plug-in for its loading text.
    friend class TTestOnline;
    friend class TGroupStore;
    friend class TBlockRun;

    template <class Manager, class Query>
    void RegKey(Manager* manager, const QString& key, Query* query);
    void RegEvent(IDelegateEvent* event, const TNotifyEvent& handler);
    void FeedCharts(const TTestSample& sample);
    void ResetSpeedChannel(IExportChannel* channel);
    // The results of the blocks done and of the group, as memory holds
    // them: taken before a write, put back when it fails.
    struct TGroupState
    {
        std::vector<TQDData> Blocks;
        QString Text1;
        QString Text2;
    };
    TGroupState GroupState() const;
    void RestoreGroupState(const TGroupState& state);
    // On the run panel: every block done with its texts ("*" before the
    // second of an excluded one), then the group row from..to.
    void ShowGroupResult(int from, int to);
    bool RateIsNumber() const;
    IDevice* FindDevice(const QString& key) const;

    TTestForms m_forms;
    QString m_fileName;
    std::unique_ptr<TUITestParam> m_uiTestParam;
    std::unique_ptr<TTestParamList> m_testParamList;
    std::unique_ptr<TKeyDisplayValue> m_testParamKDV;
    std::unique_ptr<TKeyDisplayValue> m_chartKDV;
    std::unique_ptr<TExportChannelTestTime> m_timeChannel;
    std::unique_ptr<TExportChannelStrength> m_strengthChannel;
    std::unique_ptr<TExportControlChannelStrength> m_controlChannel;
    std::unique_ptr<TAxisList> m_axisList;
    std::unique_ptr<TTestOnline> m_online;
    std::unique_ptr<TGroupStore> m_store;
    std::unique_ptr<TParamAttrList> m_sysParams;
    std::unique_ptr<TUnitListItem> m_unitItem;
    std::unique_ptr<IRisePrompt> m_riseForm;
    std::vector<ITestChart*> m_chartListeners;
    std::shared_ptr<TPrintData> m_printData;
    ITestRunPanel* m_runPanel = nullptr;

    IExportChannel* m_loadChannel = nullptr;
    IExportControlChannel* m_controlSource = nullptr;
    IDevice* m_loadDevice = nullptr;
    int m_loadChannelIndex = -1;
    IDevice* m_controlDevice = nullptr;
    QString m_loadSpeedKey;     // key of the bound load speed channel; empty: unbound
    QString m_strengthSpeedKey; // key of the bound strength speed channel; empty: unbound
    bool m_protectSent = false;
    bool m_noControlDevice = false;

    TSampleRecord m_record;
    float m_chartStart = 0; // s: samples after it reach the charts
    std::array<TQDData, kMaxBlocks> m_blocks;
    int m_blockCount = 0;
    // Each key of the record code with the value the group's blocks were
    // stored with; set with every block stored, cleared with a new group.
    std::vector<std::pair<QString, QString>> m_groupKeys;
    std::vector<std::pair<QString, QString>> KeyValues() const;
    QString m_groupText1;
    QString m_groupText2;

    std::unique_ptr<TBlockRun> m_run;
    bool m_useRise = false; // the block begins with the piston rise ("TP24")

    // Declared last: the registrations go first when the test goes.
    std::vector<TRegistration> m_registrations;
};

} // namespace TestMethod
