/*
 * TMethodTest is the central object of a test method. It loads the definition file into its parts,
 * registers itself with the UI, channel and control-channel managers and with events, and answers
 * their queries by key. It also passes operator commands to the load device's controller and
 * delegates to TTestOnline, TGroupStore and TBlockRun, which are each built with a reference to
 * this object. LoadTestFile runs CreateParts, LoadFrom, the key-column check, RegisterTest and
 * ActivateTest in that order. CloseTest disconnects, unregisters and frees the parts. Every
 * registration is kept in m_registrations and released last-first.
 */
#include "plugins/testmethod/common/MethodTest.h"

#include "plugins/testmethod/common/run/GroupRules.h"
#include "plugins/testmethod/common/definition/NumberText.h"
#include "plugins/testmethod/common/storage/TestStorage.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/files/KeyCompare.h"
#include "package/files/SysFunction.h"
#include "package/registry/Sys.h"
#include "package/startup/OnTimeManager.h"
#include "package/startup/QueryManagers.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace TestMethod {

namespace {
const char* const kUITestParam = "UITESTPARAM";
const char* const kTestParamList = "TESTPARAMLIST";
const char* const kExportChannel = "EXPORTCHANNEL";
const char* const kExportControlChannel = "EXPORTCONTROLCHANNEL";

pugi::xml_node Child(pugi::xml_node root, const char* path)
{
    return FindNodeByPath(root, QString::fromLatin1(path));
}

// Finds the element under the path whose key attribute matches, for example the EXPORTCHANNEL item
// keyed ECTIME.
pugi::xml_node KeyedChild(pugi::xml_node root, const char* path, const char* key)
{
    return FindNodeByAttr(Child(root, path), QStringLiteral("key"), QString::fromLatin1(key));
}

// Loads the packed file; raises what LoadXMLFile raises.
void LoadDocument(pugi::xml_document& document, const QString& fileName)
{
    LoadXMLFile(document, fileName);
}
} // namespace

// The three helpers exist from construction onward, before any file is loaded.
TMethodTest::TMethodTest(TTestForms forms)
    : m_forms(std::move(forms))
    , m_online(std::make_unique<TTestOnline>(*this))
    , m_store(std::make_unique<TGroupStore>(*this))
    , m_run(std::make_unique<TBlockRun>(*this))
{
}

TMethodTest::~TMethodTest()
{
    // Unregistering here keeps the managers and events from holding on to this test after it is
    // destroyed.
    UnregisterTest();
}

// ---- definition file -------------------------------------------------------------------------

bool TMethodTest::LoadFromFile(const QString& fileName)
{
    // Always returns true; failures surface as exceptions from LoadTestFile.
    LoadTestFile(fileName);
    return true;
}

void TMethodTest::LoadTestFile(const QString& fileName)
{
    // The file name is stored before anything can throw, so later saves with an empty name use
    // this file.
    m_fileName = fileName;
    // The parts are created before the existence check, so LoadFrom and the other members always
    // find them.
    CreateParts();
    if (!QFileInfo::exists(fileName))
        throw Exception(Format(Utf8("file not exists %s"), {fileName}));
    pugi::xml_document document;
    LoadDocument(document, fileName);
    LoadFrom(document.document_element());
    // A key that would name a fixed column of the test's tables would write
    // its value over that column (the record code among them): refused
    // before anything is registered or stored.
    const QString keyError = m_store->KeyColumnError();
    if (!keyError.isEmpty())
        throw Exception(fileName + QLatin1Char('\n') + keyError);
    // Registration happens only after the key-column check has passed.
    RegisterTest();
    ActivateTest();
}

void TMethodTest::CreateParts()
{
    // Each part is created only when missing, so a repeated call keeps the existing parts and
    // their loaded values.
    if (!m_uiTestParam)
        m_uiTestParam = std::make_unique<TUITestParam>();
    if (!m_testParamList)
        m_testParamList = std::make_unique<TTestParamList>();
    if (!m_testParamKDV)
        m_testParamKDV = std::make_unique<TKeyDisplayValue>();
    if (!m_chartKDV)
        m_chartKDV = std::make_unique<TKeyDisplayValue>();
    if (!m_timeChannel)
        m_timeChannel = std::make_unique<TExportChannelTestTime>(nullptr, TTestTimeRoutine::TestMethod);
    if (!m_strengthChannel)
        m_strengthChannel = std::make_unique<TExportChannelStrength>();
    if (!m_controlChannel)
        m_controlChannel = std::make_unique<TExportControlChannelStrength>();
    if (!m_axisList)
        m_axisList = std::make_unique<TAxisList>();
    m_online->MakeParts([this] { return MakeOnlineData(); });
    if (!m_sysParams)
        m_sysParams = std::make_unique<TParamAttrList>();
    // Wrapping the callback means an exception from RiseConfirmed is shown in a dialog instead of
    // leaving the prompt.
    if (!m_riseForm && m_forms.RisePrompt) {
        m_riseForm = m_forms.RisePrompt();
        if (m_riseForm)
            m_riseForm->SetCallback([this] {
                try {
                    RiseConfirmed();
                } catch (const std::exception& e) {
                    sys().Dialogs()->ShowError(e);
                }
            });
    }
}

void TMethodTest::FreeParts()
{
    m_record = TSampleRecord();
    m_riseForm.reset();
    m_chartListeners.clear();
    // std::exchange clears m_runPanel before ReleasePanel runs, so the panel is never seen as
    // current while it is being released.
    if (ITestRunPanel* panel = std::exchange(m_runPanel, nullptr))
        panel->ReleasePanel();
    m_testParamKDV.reset();
    m_chartKDV.reset();
    m_uiTestParam.reset();
    m_testParamList.reset();
    m_timeChannel.reset();
    m_strengthChannel.reset();
    m_controlChannel.reset();
    m_axisList.reset();
    m_online->FreeParts();
    m_sysParams.reset();
    m_unitItem.reset();
}

bool TMethodTest::LoadFrom(pugi::xml_node root)
{
    // Any std::exception while reading the parts turns into false, as does a failed base load.
    // Each part reads its own child element.
    try {
        if (!TKeyDisplayValue::LoadFrom(root))
            return false;
        m_uiTestParam->LoadFrom(Child(root, kUITestParam));
        m_axisList->LoadFrom(Child(root, "UICHARTAXIS"));
        m_testParamList->LoadFrom(Child(root, kTestParamList));
        m_timeChannel->LoadFrom(KeyedChild(root, kExportChannel, "ECTIME"));
        m_strengthChannel->LoadFrom(KeyedChild(root, kExportChannel, "ECSTRENGTH"));
        m_controlChannel->LoadFrom(KeyedChild(root, kExportControlChannel, "ECCSTRENGTH"));
        m_testParamKDV->LoadFrom(KeyedChild(root, "KDVUI", "KDVUITESTPARAM"));
        m_chartKDV->LoadFrom(KeyedChild(root, "KDVUI", "KDVUICHART"));
        // Must follow the test-param list load, because the flag is read from its TP01 value.
        ReadNoControlFlag();
        m_online->Params()->LoadFrom(Child(root, "ONLINE"));
        m_sysParams->LoadFrom(Child(root, "SYS"));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TMethodTest::SaveTo(pugi::xml_node root)
{
    // Only the base data, the test params and the three channels are written; the axis list,
    // online params and SYS are not.
    if (!TKeyDisplayValue::SaveTo(root))
        return false;
    m_uiTestParam->SaveTo(Child(root, kUITestParam));
    m_testParamList->SaveTo(Child(root, kTestParamList));
    m_timeChannel->SaveTo(KeyedChild(root, kExportChannel, "ECTIME"));
    m_strengthChannel->SaveTo(KeyedChild(root, kExportChannel, "ECSTRENGTH"));
    m_controlChannel->SaveTo(KeyedChild(root, kExportControlChannel, "ECCSTRENGTH"));
    return true;
}

void TMethodTest::SaveTestParamList(TTestParamList& list, const QString& fileName)
{
    QString file = fileName;
    // An empty name means the test's own file, and the no-control flag is re-read from TP01 before
    // saving.
    if (file.isEmpty()) {
        file = m_fileName;
        ReadNoControlFlag();
    }
    pugi::xml_document document;
    LoadDocument(document, file);
    pugi::xml_node root = document.document_element();
    pugi::xml_node element = Child(root, kTestParamList);
    // The TESTPARAMLIST element is created when missing. Only the list is rewritten, and the rest
    // of the loaded document is saved back unchanged.
    if (!element)
        element = root.append_child(kTestParamList);
    list.SaveTo(element);
    SaveXMLFile(document, file);
}

void TMethodTest::SaveParamGroup(TParamAttrItem& tree, const QString& groupKey, const QString& fileName)
{
    const QString file = fileName.isEmpty() ? m_fileName : fileName;
    pugi::xml_document document;
    LoadDocument(document, file);
    pugi::xml_node group = FindNodeByAttr(Child(document.document_element(), kUITestParam), QStringLiteral("key"),
                                          groupKey);
    TParamAttrItem* item = tree.GetChildByKey(groupKey);
    // Throws, and writes nothing, when the group is missing either in the file or in the tree.
    if (!group || !item)
        throw Exception(Format(Utf8("参数组[%s]不存在,未保存!"), {groupKey}));
    // The PARAM and GROUP keys name columns of the test's tables.
    if (SameKey(groupKey, QStringLiteral("PARAM")) || SameKey(groupKey, QStringLiteral("GROUP"))) {
        // Returns the child keys of the group, taken from the edited tree when it has the group
        // and otherwise from ParamGroup. The result is empty when neither has it.
        const auto keys = [&tree, this](const QString& key) {
            TParamAttrItem* g = tree.GetChildByKey(key);
            if (!g)
                g = ParamGroup(key);
            QStringList found;
            for (int i = 0; g && i < g->Count(); ++i)
                found << g->GetChild(i)->GetKey();
            return found;
        };
        // The PARAM and GROUP keys are checked together with the info-program keys before anything
        // is written, and a conflict aborts the save.
        const QString error = TTestStorage::KeyColumnError(keys(QStringLiteral("PARAM")), keys(QStringLiteral("GROUP")),
                                                           InfoProgramKeys());
        if (!error.isEmpty())
            throw Exception(error + QLatin1Char('\n') + Format(Utf8("参数组[%s]未保存!"), {groupKey}));
    }
    item->SaveTo(group);
    SaveXMLFile(document, file);
}

void TMethodTest::ReadNoControlFlag()
{
    // A missing TP01 value gives the false default passed to TextToBool.
    m_noControlDevice = TextToBool(TestParamValue(QStringLiteral("TP01")), false);
}

TTestParam* TMethodTest::TestParams() const
{
    return m_testParamList ? m_testParamList->TestParams() : nullptr;
}

QString TMethodTest::TestParamValue(const QString& key) const
{
    TTestParam* params = TestParams();
    return params ? params->GetChildValue(key) : QString();
}

TUnitListItem& TMethodTest::UnitItem()
{
    // The unit is loaded once from the S00 and S01 sys values and cached while its id stays
    // non-empty.
    if (!m_unitItem)
        m_unitItem = std::make_unique<TUnitListItem>();
    if (!m_unitItem->id.isEmpty())
        return *m_unitItem;
    m_unitItem->utid = m_sysParams ? m_sysParams->GetChildValue(QStringLiteral("S00")) : QString();
    m_unitItem->id = m_sysParams ? m_sysParams->GetChildValue(QStringLiteral("S01")) : QString();
    bool found = false;
    try {
        found = !m_unitItem->id.isEmpty() && m_unitItem->LoadByKey();
    } catch (const std::exception&) {
        found = false;
    }
    // On failure the id is cleared so the next call tries again, and the exception is thrown.
    if (!found) {
        m_unitItem->id.clear();
        throw Exception(Utf8("UNIT ERROR"));
    }
    return *m_unitItem;
}

// ---- panels ----------------------------------------------------------------------------------

void TMethodTest::AddChartListener(ITestChart* chart)
{
    // Null charts and charts already listed are ignored, so each chart appears at most once.
    if (chart && std::find(m_chartListeners.begin(), m_chartListeners.end(), chart) == m_chartListeners.end())
        m_chartListeners.push_back(chart);
}

void TMethodTest::RemoveChartListener(ITestChart* chart)
{
    // Removes every occurrence of the chart; an unknown chart is a no-op.
    std::erase(m_chartListeners, chart);
}

bool TMethodTest::CheckRunPanel()
{
    if (m_runPanel)
        return m_runPanel->CheckData();
    // Without a run panel there is nothing to check, so an error naming the test-param display is
    // shown and false is returned.
    sys().Dialogs()->ShowError(Utf8("找不到") + (m_testParamKDV ? m_testParamKDV->GetDisplay() : QString()));
    return false;
}

// ---- registration ----------------------------------------------------------------------------

template <class Manager, class Query>
void TMethodTest::RegKey(Manager* manager, const QString& key, Query* query)
{
    // Each registration is kept so UnregisterTest can release it later.
    m_registrations.push_back(RegQuery(manager, key, query));
}

void TMethodTest::RegEvent(IDelegateEvent* event, const TNotifyEvent& handler)
{
    if (event)
        m_registrations.push_back(AppendHandler(event, handler));
}

void TMethodTest::RegisterTest()
{
    TSys& s = sys();
    // ToDup(this) runs on each part before its key is registered.
    for (TKeyDisplayValue* part : std::initializer_list<TKeyDisplayValue*>{
             m_testParamKDV.get(), m_chartKDV.get(), m_strengthChannel.get(), m_timeChannel.get(),
             m_controlChannel.get()})
        part->ToDup(this);
    RegKey(s.UIManager(), m_testParamKDV->GetKey(), static_cast<IUIQuery*>(this));
    RegKey(s.UIManager(), m_chartKDV->GetKey(), static_cast<IUIQuery*>(this));
    RegKey(s.ChannelManager(), m_strengthChannel->GetKey(), static_cast<IExportChannelQuery*>(this));
    RegKey(s.ChannelManager(), m_timeChannel->GetKey(), static_cast<IExportChannelQuery*>(this));
    RegKey(s.ControlChannelManager(), m_controlChannel->GetKey(), static_cast<IExportControlChannelQuery*>(this));
    IMainForm* mainForm = s.MainForm();
    RegEvent(mainForm->GetEvent(2), TNotifyEvent(this, &TMethodTest::DisplayRefreshed));
    RegEvent(mainForm->GetEvent(3), TNotifyEvent(this, &TMethodTest::ProtectEventHandler));
    RegEvent(s.TestChangedState(), TNotifyEvent(this, &TMethodTest::TestStateChanged));
    m_registrations.push_back(AppendOnTime(s.OnTimeManager(), this));
}

void TMethodTest::UnregisterTest()
{
    // Releases in reverse registration order, popping each entry before releasing it.
    while (!m_registrations.empty()) {
        TRegistration last = std::move(m_registrations.back());
        m_registrations.pop_back();
        last.Release();
    }
}

bool TMethodTest::CloseTest()
{
    bool closed = true;
    // Each step runs even when an earlier one throws; any throw makes the result false.
    const auto step = [&closed](auto&& action) {
        try {
            action();
        } catch (const std::exception&) {
            closed = false;
        }
    };
    step([this] { DisconnectTest(); });
    step([this] { UnregisterTest(); });
    step([this] { FreeParts(); });
    return closed;
}

// ---- queries ---------------------------------------------------------------------------------

IKeyDisplayValue* TMethodTest::GetKDV(const QString& key)
{
    // Parts may already be freed, so each pointer is tested before its key is compared.
    for (TKeyDisplayValue* part : std::initializer_list<TKeyDisplayValue*>{
             m_testParamKDV.get(), m_chartKDV.get(), m_timeChannel.get(), m_strengthChannel.get(),
             m_controlChannel.get()}) {
        if (part && SameKey(part->GetKey(), key))
            return part;
    }
    return nullptr;
}

IUI* TMethodTest::GetUI(const QString& key)
{
    // Only one run panel is allowed: while one exists, a second request shows a notice and returns
    // null.
    if (m_testParamKDV && SameKey(m_testParamKDV->GetKey(), key)) {
        if (m_runPanel) {
            sys().Dialogs()->ShowInfo(Utf8("只能创建1个FrmUITestParam"));
            return nullptr;
        }
        return m_forms.RunPanel ? m_forms.RunPanel(*this) : nullptr;
    }
    if (m_chartKDV && SameKey(m_chartKDV->GetKey(), key) && m_forms.Chart)
        return m_forms.Chart(*this);
    return nullptr;
}

IExportChannel* TMethodTest::GetChannel(const QString& key)
{
    if (m_timeChannel && SameKey(m_timeChannel->GetKey(), key))
        return m_timeChannel.get();
    if (m_strengthChannel && SameKey(m_strengthChannel->GetKey(), key))
        return m_strengthChannel.get();
    return nullptr;
}

IExportControlChannel* TMethodTest::GetControlChannel(const QString& key)
{
    if (m_controlChannel && SameKey(m_controlChannel->GetKey(), key))
        return m_controlChannel.get();
    return nullptr;
}

void TMethodTest::OnTime(QObject*)
{
    if (m_loadDevice)
        m_loadDevice->ShowStatus(m_loadChannelIndex);
    if (m_noControlDevice)
        ShowStatus(2, Utf8("显示"));
    m_online->UploadOnTime();
}

// ---- operator commands -----------------------------------------------------------------------

void TMethodTest::ShowStatus(int panel, const QString& text)
{
    TSys& s = sys();
    // The status text is written only while a main form is registered.
    if (s.IsRegistered(QString::fromLatin1(IMainForm::IID)))
        s.MainForm()->ShowStatus(panel, text, false);
}

QString TMethodTest::StopMachine()
{
    // The stop messages are joined one per line; an empty result means there was nothing to
    // report.
    return sys().Stop().join(QLatin1Char('\n'));
}

void TMethodTest::ReportStopFailure(const QString& failure)
{
    if (!failure.isEmpty())
        sys().Dialogs()->ShowError(failure);
}

bool TMethodTest::Up()
{
    // Raising is refused while a test is in any state other than tsNone, or when no load device is
    // set.
    if (sys().TestState() != tsNone || !m_loadDevice)
        return false;
    IController* controller = m_loadDevice->GetController();
    return controller && controller->Up(m_loadChannelIndex);
}

bool TMethodTest::Position()
{
    if (sys().TestState() != tsNone || !m_loadDevice)
        return false;
    IController* controller = m_loadDevice->GetController();
    return controller && controller->Position(m_loadChannelIndex);
}

bool TMethodTest::EndTest()
{
    ReportStopFailure(StopMachine());
    return true;
}

bool TMethodTest::SendProtect(const QString&)
{
    // The key argument is ignored; protection is sent only when a load device is set.
    return m_loadDevice && SendProtection();
}

void TMethodTest::SendRise()
{
    // The rise prompt appears only after the up command has succeeded.
    if (!Up()) {
        sys().Dialogs()->ShowError(Utf8("发送上升指令出错!"));
        return;
    }
    if (m_riseForm)
        m_riseForm->ShowPrompt();
}

void TMethodTest::RiseConfirmed()
{
    // The load channel is zeroed first, and then StartMachine runs with SendSteps as its
    // continuation.
    if (m_loadChannel)
        m_loadChannel->Zero();
    StartMachine([this] { SendSteps(); });
}

// ---- online upload (TTestOnline) -------------------------------------------------------------

bool TMethodTest::OnLineLink()
{
    return m_online->Link();
}

bool TMethodTest::OnLineUpload()
{
    // Without an online configuration, an error is shown and the upload form is not opened.
    if (!m_online->Configured()) {
        sys().Dialogs()->ShowError(Utf8("未设置联网"));
        return false;
    }
    if (m_forms.OnlineUpload)
        m_forms.OnlineUpload(*this);
    return true;
}

bool TMethodTest::OnlineGroupNumbers(QStringList& numbers, bool& open) const
{
    return m_online->GroupNumbers(numbers, open);
}

std::unique_ptr<TOnlineData> TMethodTest::MakeOnlineData()
{
    return std::make_unique<TOnlineData>();
}

void TMethodTest::TakeOnlineGroupNumber()
{
    TParamAttrItem* zh = ParamItem(QStringLiteral("ZH"));
    if (!zh)
        return;
    // The first group number goes into ZH. An empty list clears ZH only when the group list is not
    // open.
    const QStringList& groups = m_online->Data()->GroupList;
    if (!groups.isEmpty())
        zh->SetValue(groups.first());
    else if (!m_online->Data()->GroupListOpen)
        zh->SetValue(QString());
}

QString TMethodTest::BeforeOnlineBlock(const TDataSet&, bool)
{
    // An empty text means the block may go ahead.
    return QString();
}

// ---- the group's results (stored by TGroupStore) ---------------------------------------------

QStringList TMethodTest::InfoProgramKeys() const
{
    return {QStringLiteral("P04"), QStringLiteral("P05"), QStringLiteral("P06"), QStringLiteral("P07")};
}

TGroupResult TMethodTest::GroupResult(const TGroupRuleSettings& settings, std::span<TQDData> blocks)
{
    return ApplyGroupRule(settings, blocks);
}

TMethodTest::TGroupState TMethodTest::GroupState() const
{
    // Copies the first m_blockCount blocks; a negative count is treated as 0.
    return {std::vector<TQDData>(m_blocks.begin(), m_blocks.begin() + std::max(m_blockCount, 0)), m_groupText1,
            m_groupText2};
}

void TMethodTest::RestoreGroupState(const TGroupState& state)
{
    // Overwrites the start of m_blocks with the saved blocks; m_blockCount itself is not changed.
    std::copy(state.Blocks.begin(), state.Blocks.end(), m_blocks.begin());
    m_groupText1 = state.Text1;
    m_groupText2 = state.Text2;
}

void TMethodTest::ShowGroupResult(int from, int to)
{
    if (!m_runPanel)
        return;
    // Every block's texts are shown again, not only the excluded ones: a
    // block left out by an earlier result of this group (before its last
    // block was recomputed or deleted and run again) loses its mark.
    for (int i = 0; i < m_blockCount; ++i)
        m_runPanel->SetBlockResult(i, m_blocks[size_t(i)].Text1, MarkedText2(m_blocks[size_t(i)]));
    m_runPanel->SetResultRow(from, to, m_groupText1, m_groupText2);
}

// ---- event handlers --------------------------------------------------------------------------

void TMethodTest::TestStateChanged(QObject* sender)
{
    bool editable = true;
    // Editing stays allowed when the sender is not a TTCState. Otherwise only the tsNone, tsAfter
    // and tsStop states allow it.
    if (auto* change = qobject_cast<TTCState*>(sender))
        editable = change->NewState == tsNone || change->NewState == tsAfter || change->NewState == tsStop;
    if (m_runPanel)
        m_runPanel->SetEditState(editable, !editable);
    // Speed damping is switched off whenever editing becomes allowed.
    if (editable)
        SetSpeedDamping(false, 0);
}

void TMethodTest::ProtectEventHandler(QObject*)
{
    bool sent = false;
    // An exception while sending counts as a failed send and leads to the same error message.
    try {
        sent = SendProtection();
    } catch (const std::exception&) {
        sent = false;
    }
    if (!sent)
        sys().Dialogs()->ShowError(Utf8("保护参数发送失败!"));
}

void TMethodTest::DisplayRefreshed(QObject*)
{
}

} // namespace TestMethod
