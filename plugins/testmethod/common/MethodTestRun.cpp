// The commands of TMethodTest's run: the start checks, the stop, the end of
// a block and of a group. The ticks between them (the wait for the entry
// force, the loading, the automatic start of the next block) are TBlockRun's.
#include "plugins/testmethod/common/MethodTest.h"

#include "plugins/testmethod/common/definition/NumberText.h"
#include "plugins/testmethod/common/storage/TestStorage.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/files/Format.h"
#include "package/files/KeyCompare.h"
#include "package/files/SysFunction.h"
#include "package/files/XmlAttribute.h"
#include "package/registry/Sys.h"

#include <algorithm>

namespace TestMethod {

namespace {
constexpr int kIdleProtection = 1;
constexpr float kAskToKeepAfter = 5.0f; // s of loading after which a stopped block may be kept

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

bool TMethodTest::StopFor(const QString& reason)
{
    StopTest(reason);
    const TTestState state = sys().TestState();
    if (state != tsNone && state != tsFinally)
        sys().SetTestState(tsStop);
    return true;
}

bool TMethodTest::Execute()
{
    m_run->StepTest();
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
    const int ks = StrToIntAt(ValueAt("PARAM", QStringLiteral("KS")), GetParamValue(QStringLiteral("KS")));
    if (SameKey(key, QStringLiteral("KS")))
        return m_blockCount < 1;
    // The group's blocks are stored under the record code its key values
    // make: a key value changed while the group is half done would put the
    // rest of its blocks into another group.
    if (IsRecordKey(key))
        return m_blockCount < 1 || m_blockCount == ks;
    return true;
}

bool TMethodTest::IsRecordKey(const QString& key) const
{
    if (SameKey(key, QStringLiteral("ZH")))
        return true;
    const TParamAttrItem* item = ParamItem(key);
    return item && XmlBoolean(item->GetAttrValue(QStringLiteral("pk")));
}

std::vector<std::pair<QString, QString>> TMethodTest::KeyValues() const
{
    std::vector<std::pair<QString, QString>> values;
    TParamAttrItem* params = ParamGroup(QStringLiteral("PARAM"));
    for (int i = 0; params && i < params->Count(); ++i) {
        const TParamAttrItem* item = params->GetChild(i);
        if (IsRecordKey(item->GetKey()))
            values.emplace_back(item->GetKey(), item->GetValue());
    }
    return values;
}

QString TMethodTest::GroupCode() const
{
    if (m_blockCount < 1 || m_groupKeys.empty())
        return m_store->GroupPrimaryKey();
    return RecordCode([this](TParamAttrItem* item) {
        for (const auto& [key, value] : m_groupKeys)
            if (key == item->GetKey())
                return value;
        return item->GetValue();
    });
}

bool TMethodTest::GroupKeysChanged() const
{
    return m_blockCount > 0 && !m_groupKeys.empty() && KeyValues() != m_groupKeys;
}

void TMethodTest::RestoreGroupKeys()
{
    for (const auto& [key, value] : m_groupKeys)
        if (TParamAttrItem* item = ParamItem(key))
            item->SetValue(value);
}

// ---- start -----------------------------------------------------------------------------------

bool TMethodTest::StartTest()
{
    if (!CheckRunPanel() || !CheckInputs() || !CheckDevices())
        return false;
    const QString code = m_store->GroupPrimaryKey();
    if (m_blockCount == 0 && m_store->GroupExists(code)) {
        sys().Dialogs()->ShowMessage(Utf8("组号 ") + code + Utf8(" 已存在!"));
        return false;
    }
    if (m_blockCount >= BlockTarget()) {
        if (m_store->GroupExists(code) && !AskNewGroup(code))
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
    m_run->Begin();
    const double waitLimit =
        StrToFloatAt(ValueAt("TESTPARAMLIST", QStringLiteral("TP21")), TestParamValue(QStringLiteral("TP21")));
    const double tp20 =
        StrToFloatAt(ValueAt("TESTPARAMLIST", QStringLiteral("TP20")), TestParamValue(QStringLiteral("TP20")));
    const float chartStart = float(tp20);
    m_run->ArmEntry(waitLimit, float(tp20 * k), TextToInt(TestParamValue(QStringLiteral("TP23")), 0));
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

QString TMethodTest::LoadingText()
{
    return Utf8("试验加载中 找不到步骤信息");
}

// ---- stop and the end of a block -------------------------------------------------------------

void TMethodTest::StopTest(const QString& reason)
{
    TSys& s = sys();
    const QString failure = StopMachine();
    if (m_riseForm)
        m_riseForm->ClosePrompt();
    m_run->Cancel();
    const TTestState before = s.TestState();
    ShowStatus(5, Utf8("试验停止"));
    if (before != tsNone && before != tsStop)
        s.SetTestState(tsStop);
    // Why the run ended comes first: the questions below follow from it.
    if (!reason.isEmpty()) {
        ShowStatus(5, reason);
        ShowError(reason);
    }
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
    m_run->Cancel();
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
    const int delay = TextToInt(GetParamValue(QStringLiteral("LX")), 0);
    // A block that was not stored starts no next one by itself: the operator
    // has read why before the next specimen is loaded.
    m_run->SetRestart(stored && m_blockCount < ks ? delay : 0);
}

bool TMethodTest::StoreFinishedBlock(int n, bool* groupStored)
{
    // The rows are written as block n + 1; the block counts (and enters the
    // group) only once they are stored, so a lost block leaves no gap in the
    // block numbers and no trace in the group result.
    m_blockCount = n + 1;
    const TBlockSave save = m_store->StoreBlockRecords(true);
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
    m_groupKeys = KeyValues();
    if (m_runPanel)
        m_runPanel->SetBlockResult(n, block.Text1, block.Text2);
    for (const QString& failure : save.Failures)
        ShowError(failure);
    return true;
}

void TMethodTest::CompleteGroup(int from)
{
    ShowCompletedGroup(from, m_store->CalcAndSaveInfo());
}

void TMethodTest::ShowCompletedGroup(int from, bool stored)
{
    if (!stored)
        ShowError(m_store->WithCause(Utf8("CalcAndSaveInfo数据保存失败!")));
    else
        ShowGroupResult(from, std::max(from, BlockTarget()));
    // Only a stored group result is handed on: the upload reads the stored rows.
    if (stored)
        m_online->UploadCompletedGroup();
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
            m_store->SaveMissingParam(b);
        if (m_store->CalcAndSaveInfo()) {
            transaction.Commit();
            stored = true;
        }
    } catch (const std::exception&) {
        stored = false;
    }
    if (!stored) {
        RestoreGroupState(before);
        ShowError(m_store->WithCause(Utf8("CalcAndSaveInfo数据保存失败!")) + QLatin1Char('\n') + Utf8("本组试验未结束."));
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
