// The run of TMethodTest: the start checks, the wait for the entry force,
// the loading, the stop, the end of a block and of a group, and the
// automatic start of the next block. Everything runs on the main window's
// tick and command handlers; times come from the system's clock.
#include "plugins/testmethod/common/MethodTest.h"

#include "plugins/testmethod/common/definition/NumberText.h"
#include "plugins/testmethod/common/storage/TestStorage.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/files/Format.h"
#include "package/files/KeyCompare.h"
#include "package/files/SysFunction.h"
#include "package/registry/Sys.h"

#include <algorithm>

namespace TestMethod {

namespace {
constexpr int kStatusContactLost = 255;     // a controller that stopped answering
constexpr int kStatusCommandMismatch = 254; // a controller that does not confirm the commands
constexpr int kIdleProtection = 1;
constexpr float kAskToKeepAfter = 5.0f; // s of loading after which a stopped block may be kept

qint64 NowMs()
{
    return sys().Clock().Milliseconds();
}

double SecondsSince(qint64 tick)
{
    return double(NowMs() - tick) * 0.001;
}

bool Loading(TTestState state)
{
    return state == tsPrepare || state == tsBefore || state == tsEntry || state == tsTest;
}

void ShowError(const QString& text)
{
    sys().Dialogs()->ShowError(text);
}

} // namespace

// ---- commands --------------------------------------------------------------------------------

bool TMethodTest::Run()
{
    return StartTest();
}

bool TMethodTest::Stop()
{
    StopTest();
    const TTestState state = sys().TestState();
    if (state != tsNone && state != tsFinally)
        sys().SetTestState(tsStop);
    return true;
}

bool TMethodTest::Execute()
{
    StepTest();
    return sys().TestState() != tsNone;
}

bool TMethodTest::NewTest()
{
    if (!EndGroup(true))
        return false;
    CheckRunPanel();
    if (m_forms.NewGroup && m_forms.NewGroup(*this)) {
        ResetGroup();
        if (m_runPanel) {
            m_runPanel->ClearResults();
            m_runPanel->RefreshParams();
        }
    }
    return true;
}

int TMethodTest::BlockTarget() const
{
    return TextToInt(GetParamValue(QStringLiteral("KS")), 0);
}

bool TMethodTest::CanEditParam(const QString& key) const
{
    const int ks = StrToInt(GetParamValue(QStringLiteral("KS")));
    if (SameKey(key, QStringLiteral("ZH")))
        return m_blockCount < 1 || m_blockCount == ks;
    if (SameKey(key, QStringLiteral("KS")))
        return m_blockCount < 1;
    return true;
}

// ---- start -----------------------------------------------------------------------------------

bool TMethodTest::StartTest()
{
    if (!CheckRunPanel() || !CheckInputs() || !CheckDevices())
        return false;
    const QString code = GroupPrimaryKey();
    if (m_blockCount == 0 && GroupExists(code)) {
        sys().Dialogs()->ShowMessage(Utf8("组号 ") + code + Utf8(" 已存在!"));
        return false;
    }
    if (m_blockCount >= BlockTarget()) {
        if (GroupExists(code) && !AskNewGroup(code))
            return false;
        m_blockCount = 0;
        if (m_runPanel)
            m_runPanel->ClearResults();
    }
    for (ITestChart* chart : std::vector<ITestChart*>(m_chartListeners))
        chart->ClearChart();
    InitRunParams();
    BeforeLoadProgram();
    StartMachine([this] {
        if (m_useRise)
            SendRise();
        else
            SendSteps();
    });
    return true;
}

void TMethodTest::StartMachine(const std::function<void()>& send)
{
    try {
        send();
    } catch (...) {
        // A command may have reached the controller before the failure: the
        // machine is never left moving by a run that did not start.
        ReportStopFailure(StopMachine());
        throw;
    }
}

bool TMethodTest::AskNewGroup(const QString& code)
{
    if (m_forms.NewGroup) {
        if (!m_forms.NewGroup(*this))
            return false;
        if (m_runPanel)
            m_runPanel->RefreshParams();
        return true;
    }
    sys().Dialogs()->ShowMessage(Utf8("组号 ") + code + Utf8(" 已存在!"));
    return false;
}

bool TMethodTest::RateIsNumber() const
{
    // The entered rate itself must be a number too: a rate in MPa/s that
    // is not one would otherwise read as 0 N/s once multiplied by the area.
    try {
        return IsFloat(ParamItemValue(ParamItem(QStringLiteral("SD")))) && IsFloat(GetParamValue(QStringLiteral("SD")));
    } catch (const std::exception&) {
        return false;
    }
}

bool TMethodTest::CheckInputs()
{
    if (m_runPanel)
        m_runPanel->CommitEdit();
    TParamAttrItem* zh = ParamItem(QStringLiteral("ZH"));
    QString error;
    UpdateArea();
    if (!zh || zh->GetValue().isEmpty())
        error = Utf8("组号不能为空!");
    else if (Area() <= 0)
        error = Utf8("面积输入有误!");
    else if (!RateIsNumber())
        error = Utf8("速度输入有误!");
    else if (BlockTarget() < 1 || BlockTarget() > kMaxBlocks)
        error = Utf8("试验块数输入有误(块数范围1~100)!");
    if (error.isEmpty())
        return true;
    ShowError(error);
    return false;
}

bool TMethodTest::CheckDevices()
{
    if (!m_loadDevice) {
        ShowError(Utf8("找不到载荷设备!"));
        return false;
    }
    if (!m_loadDevice->CheckReady() || !m_loadDevice->CheckChannel(m_loadChannelIndex))
        return false;
    if (!m_noControlDevice) {
        if (!m_controlSource || !m_controlDevice) {
            ShowError(Utf8("找不到控制设备!"));
            return false;
        }
        if (!SameKey(m_controlDevice->GetKey(), m_loadDevice->GetKey()) && !m_controlDevice->CheckReady())
            return false;
    }
    if (!m_protectSent && !SendProtection()) {
        ShowError(Utf8("保护参数发送失败!"));
        return false;
    }
    return true;
}

void TMethodTest::InitRunParams()
{
    const double k = UnitItem().k;
    m_restartPending = false;
    m_waitPending = true;
    m_waitTick = NowMs();
    m_runStart = m_waitTick;
    m_watch.Bind(m_loadChannel);
    m_watch.Start(m_runStart);
    for (TCodeHold& hold : m_unconfirmed)
        hold.Reset();
    const QString tp20 = TestParamValue(QStringLiteral("TP20"));
    m_waitLimit = StrToFloat(TestParamValue(QStringLiteral("TP21")));
    const float chartStart = float(StrToFloat(tp20));
    m_entry.Reset(float(StrToFloat(tp20) * k), TextToInt(TestParamValue(QStringLiteral("TP23")), 0));
    m_useRise = TextToBool(TestParamValue(QStringLiteral("TP24")), false);
    InitRecord(ReadBreakSettings(), chartStart);
    TParamAttrItem* speed = ParamGroup(QStringLiteral("SPEED"));
    const auto speedValue = [speed](const char* key) {
        return speed ? speed->GetChildValue(QString::fromLatin1(key)) : QString();
    };
    m_timeChannel->Factor = TextToBool(speedValue("P06"), false) ? TextToFloat(speedValue("P07"), 0) : 0;
    UpdateArea();
    // A clock channel published after the test was activated is found now.
    if (!m_timeChannel->Source())
        m_timeChannel->Bind(nullptr);
    m_timeChannel->Start();
}

// ---- ticks -----------------------------------------------------------------------------------

void TMethodTest::StepTest()
{
    TSys& s = sys();
    QString why;
    if (Loading(s.TestState()) && LinkLost(why)) {
        Stop();
        ShowStatus(5, why);
        ShowError(why);
        return;
    }
    try {
        RunTick();
    } catch (...) {
        // A failing step never leaves the machine loading on its own.
        if (Loading(s.TestState()) || s.TestState() == tsFinally) {
            ReportStopFailure(StopMachine());
            m_restartPending = false;
            m_waitPending = false;
            s.SetTestState(tsStop);
        }
        throw;
    }
}

void TMethodTest::RunTick()
{
    TSys& s = sys();
    switch (s.TestState()) {
    case tsNone:
        RestartCountdown();
        break;
    case tsPrepare:
        s.SetTestState(tsBefore);
        WaitEntry();
        break;
    case tsBefore:
        WaitEntry();
        break;
    case tsEntry:
        s.SetTestState(tsTest);
        [[fallthrough]];
    case tsTest:
        // Without a new frame the tick records nothing.
        if (TakeReading())
            RecordReading();
        break;
    case tsFinally:
        s.SetTestState(tsAfter);
        FinishBlock();
        s.SetTestState(tsNone);
        break;
    case tsAfter:
    case tsStop:
        s.SetTestState(tsNone);
        break;
    }
}

void TMethodTest::WaitEntry()
{
    // Only a reading of a new frame counts towards the entry: a tick faster
    // than the frames, or a stalled link, would offer one frame again and again.
    if (TakeReading() && m_entry.Offer(RunSeconds(), float(m_watch.Frame().Value))) {
        ShowStatus(5, Utf8("进入入口力"));
        BeginLoading();
    } else {
        EntryCountdown();
    }
}

bool TMethodTest::TakeReading()
{
    return m_watch.Take(NowMs());
}

float TMethodTest::RunSeconds() const
{
    return float(double(NowMs() - m_runStart) * 0.001);
}

void TMethodTest::RecordReading()
{
    const float time = float(m_timeChannel->CurrValue());
    const TChannelFrame& frame = m_watch.Frame();
    const TChannelFrame& peak = m_watch.Peak();
    const int last = m_record.LastSample();
    // A frame of this tick higher than its newest one and than the block so
    // far: the peak a late tick would lose, recorded at its own time.
    if (last >= 0 && peak.Value > frame.Value && float(peak.Value) > m_record.PeakLoad()) {
        const float before = m_record.Sample(last).Time;
        float at = time - float(frame.Time - peak.Time);
        if (!(at > before && at < time))
            at = before + (time - before) / 2;
        if (at > before && at < time) {
            ProcessSample(at, float(peak.Value));
            if (sys().TestState() == tsFinally)
                return;
        }
    }
    ProcessSample(time, float(frame.Value));
}

void TMethodTest::EntryCountdown()
{
    if (!m_waitPending)
        return;
    const double remaining = m_waitLimit - SecondsSince(m_waitTick);
    if (remaining >= 0) {
        ShowStatus(5, Format(Utf8("运行等待时间还剩余:%.fs"), {remaining}));
        return;
    }
    m_waitPending = false;
    Stop();
    ShowStatus(5, Utf8("超出运行等待时间,试验停止!"));
}

void TMethodTest::BeginLoading()
{
    const QString fault = DeviceErrorText();
    if (!fault.isEmpty()) {
        Stop();
        ShowStatus(5, fault);
        ShowError(fault);
        return;
    }
    ShowStatus(5, LoadingText());
    m_timeChannel->Start();
    sys().SetTestState(tsEntry);
    const int kept = m_entry.Kept();
    if (m_entry.RiseSamples() < 1) {
        RecordReading();
    } else if (kept > 0) {
        const float first = m_entry.Reading(0).Time;
        for (int i = 0; i < kept; ++i)
            ProcessSample(m_entry.Reading(i).Time - first, m_entry.Reading(i).Load);
        m_timeChannel->ShiftStart(m_timeChannel->StartTime() - double(m_entry.Reading(kept - 1).Time - first));
    }
    m_waitPending = false;
}

QString TMethodTest::LoadingText()
{
    return Utf8("试验加载中 找不到步骤信息");
}

QString TMethodTest::DeviceErrorText()
{
    if (!m_loadDevice)
        return Utf8("找不到载荷设备");
    IDeviceConnect* link = m_loadDevice->GetConnect();
    if (link && link->GetErrorCode() != 0)
        return Utf8("载荷设备存在错误");
    if (m_noControlDevice)
        return QString();
    if (!m_controlDevice)
        return Utf8("找不到控制设备");
    link = m_controlDevice->GetConnect();
    if (link && link->GetErrorCode() != 0)
        return Utf8("控制设备存在错误");
    return QString();
}

bool TMethodTest::LinkLost(QString& text)
{
    const qint64 now = NowMs();
    size_t slot = 0;
    for (IDevice* device : {m_loadDevice, m_noControlDevice ? nullptr : m_controlDevice}) {
        TCodeHold& unconfirmed = m_unconfirmed[slot++];
        IDeviceConnect* link = device ? device->GetConnect() : nullptr;
        if (!link) {
            unconfirmed.Reset();
            continue;
        }
        const bool connected = link->IsConnected();
        const int code = connected ? link->GetErrorCode() : kStatusContactLost;
        const qint64 held = unconfirmed.Note(code, kStatusCommandMismatch, now);
        const bool silent = device == m_loadDevice && m_watch.Silent(now);
        if (code != kStatusContactLost && !silent && held < m_watch.LostContactMs())
            continue;
        const QString reason = link->GetErrorText(kStatusContactLost);
        text = Utf8("试验停止:") + device->GetDisplay() + QLatin1Char(' ')
            + (reason.isEmpty() ? Utf8("与控制器失去联系") : reason);
        if (code == kStatusCommandMismatch && !silent)
            text += QStringLiteral(" (") + link->GetErrorText(kStatusCommandMismatch) + QLatin1Char(')');
        return true;
    }
    return false;
}

void TMethodTest::RestartCountdown()
{
    if (!m_restartPending)
        return;
    const double remaining = m_restartDelay - SecondsSince(m_restartTick);
    if (remaining >= 0) {
        ShowStatus(5, Format(Utf8("等待运行剩余时间:%.fs"), {remaining}));
        return;
    }
    m_restartPending = false;
    StartTest();
}

// ---- stop and the end of a block -------------------------------------------------------------

void TMethodTest::StopTest()
{
    TSys& s = sys();
    const QString failure = StopMachine();
    if (m_riseForm)
        m_riseForm->ClosePrompt();
    m_restartPending = false;
    m_waitPending = false;
    const TTestState before = s.TestState();
    ShowStatus(5, Utf8("试验停止"));
    if (before != tsNone && before != tsStop)
        s.SetTestState(tsStop);
    ReportStopFailure(failure);
    const int last = m_record.LastSample();
    if (before == tsTest && last >= 0 && m_record.Sample(last).Time >= kAskToKeepAfter) {
        if (s.Dialogs()->Ask(Utf8("提示"), Utf8("是否保存试验数据?")))
            FinishBlock();
    } else if (before == tsFinally) {
        FinishBlock();
    }
    // A stopped run never starts the next block by itself: the block kept
    // here schedules no automatic start.
    m_restartPending = false;
}

void TMethodTest::FinishBlock()
{
    const int n = m_blockCount;
    if (n >= kMaxBlocks)
        return;
    TQDData& block = m_blocks[size_t(n)];
    block = TQDData();
    block.Text1 = block.Text2 = QStringLiteral("--");
    CalcBlockResult(n);
    bool groupStored = false;
    const bool stored = StoreFinishedBlock(n, &groupStored);
    const int ks = BlockTarget();
    if (stored && ks == m_blockCount)
        ShowCompletedGroup(m_blockCount, groupStored);
    if (m_riseForm)
        m_riseForm->ClosePrompt();
    if (m_runPanel)
        m_runPanel->SetEditState(true, false);
    ClearIdleProtection(true, false);
    m_restartDelay = TextToInt(GetParamValue(QStringLiteral("LX")), 0);
    // A block that was not stored starts no next one by itself: the operator
    // has read why before the next specimen is loaded.
    m_restartPending = stored && m_blockCount < ks && m_restartDelay > 0;
    if (m_restartPending)
        m_restartTick = NowMs();
}

bool TMethodTest::StoreFinishedBlock(int n, bool* groupStored)
{
    // The rows are written as block n + 1; the block counts (and enters the
    // group) only once they are stored, so a lost block leaves no gap in the
    // block numbers and no trace in the group result.
    m_blockCount = n + 1;
    const TBlockSave save = StoreBlockRecords(true);
    if (groupStored)
        *groupStored = save.GroupStored;
    const TQDData& block = m_blocks[size_t(n)];
    if (!save.Stored) {
        m_blockCount = n;
        QStringList lines = save.Failures;
        lines << Format(Utf8("第%d块试验数据未保存(结果: %s / %s), 不计入本组, 请重做该块!"),
                        {n + 1, block.Text1, block.Text2});
        ShowError(lines.join(QLatin1Char('\n')));
        return false;
    }
    if (m_runPanel)
        m_runPanel->SetBlockResult(n, block.Text1, block.Text2);
    for (const QString& failure : save.Failures)
        ShowError(failure);
    return true;
}

void TMethodTest::CompleteGroup(int from)
{
    ShowCompletedGroup(from, CalcAndSaveInfo());
}

void TMethodTest::ShowCompletedGroup(int from, bool stored)
{
    if (!stored)
        ShowError(Utf8("CalcAndSaveInfo数据保存失败!"));
    else
        ShowGroupResult(from, std::max(from, BlockTarget()));
    // Only a stored group result is handed on: the upload reads the stored rows.
    if (stored)
        UploadCompletedGroup();
}

bool TMethodTest::EndGroup(bool askFirst)
{
    const int ks = BlockTarget();
    if (m_blockCount <= 0 || m_blockCount >= ks)
        return true;
    if (askFirst && !sys().Dialogs()->Ask(Utf8("提示"), Utf8("确定结束本组试验?")))
        return false;
    // The "--" rows of the blocks never run and the group result go in
    // together or not at all; the group stays open when they fail.
    const TGroupState before = GroupState();
    bool stored = false;
    try {
        TTestTransaction transaction(sys().DBIndex(), sys().DBData());
        for (int b = m_blockCount + 1; b <= ks; ++b)
            SaveMissingParam(b);
        if (CalcAndSaveInfo()) {
            transaction.Commit();
            stored = true;
        }
    } catch (const std::exception&) {
        stored = false;
    }
    if (!stored) {
        RestoreGroupState(before);
        ShowError(Utf8("CalcAndSaveInfo数据保存失败!") + QLatin1Char('\n') + Utf8("本组试验未结束."));
        return false;
    }
    ShowGroupResult(m_blockCount, ks);
    if (m_runPanel)
        m_runPanel->SetEditState(true, false);
    m_blockCount = ks;
    return true;
}

void TMethodTest::ClearIdleProtection(bool sendClear, bool reconnect)
{
    IDeviceManager* devices = sys().DeviceManager();
    for (int i = 0; devices && i < devices->Count(); ++i) {
        IDevice* device = devices->GetDevice(i);
        IDeviceConnect* link = device ? device->GetConnect() : nullptr;
        if (link && link->IsConnected() && link->GetErrorCode() == kIdleProtection)
            link->ClearError(sendClear, reconnect);
    }
}

} // namespace TestMethod
