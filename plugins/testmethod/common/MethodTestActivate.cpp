// Activation of a test: its databases, its bindings to the loading machine,
// the parameters of the newest stored group; and the speed channels and
// protection limits set up on the way.
#include "plugins/testmethod/common/MethodTest.h"

#include "plugins/testmethod/common/definition/NumberText.h"
#include "plugins/testmethod/common/TestText.h"
#include "plugins/testmethod/common/storage/TestDatabases.h"

#include "package/channels/ExportChannel.h"
#include "package/db/DataSet.h"
#include "package/files/SysFunction.h"
#include "package/registry/Sys.h"

namespace TestMethod {

namespace {
const QString kSpeedSuffix = QStringLiteral("@SPEED");

// Looks the channel up by key on every call, so a channel its publisher has removed is never
// reached through a kept pointer; nullptr when the manager does not list the key.
IExportChannel* FindChannel(const QString& key)
{
    IChannelManager* manager = sys().ChannelManager();
    const int index = manager->IndexOf(key);
    return index < 0 ? nullptr : manager->GetItem(index);
}

// Same lookup as FindChannel, over the control-channel manager; nullptr for an unknown key.
IExportControlChannel* FindControlChannel(const QString& key)
{
    IControlChannelManager* manager = sys().ControlChannelManager();
    const int index = manager->IndexOf(key);
    return index < 0 ? nullptr : manager->GetItem(index);
}

// A null axis or channel leaves the axis as it was, for example when no load channel is bound. The
// unit type always follows the channel. A display text the definition already set is kept; only an
// empty one takes the channel's text.
void SetAxisUnit(TAxisType* axis, IExportChannel* channel)
{
    if (!axis || !channel)
        return;
    axis->UnitType = channel->UnitType();
    if (axis->GetDisplay().isEmpty())
        axis->SetDisplay(channel->KDV()->GetDisplay());
}
} // namespace

void TMethodTest::ActivateTest()
{
    m_store->Open();
    // A failed repair is only reported: activation goes on with the stored groups as they are.
    try {
        m_store->RepairStoredGroups();
    } catch (const std::exception& e) {
        // The stored groups stay as they are; the test opens all the same.
        sys().Dialogs()->ShowError(Utf8("修复试验数据失败: ") + QString::fromUtf8(e.what()));
    }
    // Binding comes before SetAxisUnits and FindSpeedChannels, because both read m_loadChannel.
    BindChannels();
    SetAxisUnits();
    ResetGroup();
    FindSpeedChannels();
    RestoreParams();
    // RestoreParams has put the newest stored group's "ZH" back into the item; NextStr moves it
    // on, so a new group does not reuse the number of the last stored one.
    if (TParamAttrItem* zh = ParamItem(QStringLiteral("ZH")))
        zh->SetValue(NextStr(zh->GetValue()));
    sys().SetTestState(tsNone);
    m_online->Init();
}

IDevice* TMethodTest::FindDevice(const QString& key) const
{
    IDeviceManager* devices = sys().DeviceManager();
    const int index = devices->IndexOf(key);
    return index < 0 ? nullptr : devices->GetDevice(index);
}

void TMethodTest::BindChannels()
{
    // Every binding state is cleared first, so binding again never keeps the speed keys or the
    // protection flag of an earlier binding.
    m_protectSent = false;
    m_loadSpeedKey.clear();
    m_strengthSpeedKey.clear();
    m_timeChannel->Bind(nullptr);
    // The strength channel's value is the key of the channel it reads its load from; an unknown
    // key binds it to nullptr.
    m_loadChannel = FindChannel(m_strengthChannel->GetValue());
    m_strengthChannel->Bind(m_loadChannel);
    m_controlSource = FindControlChannel(m_controlChannel->GetValue());
    m_controlChannel->Bind(m_controlSource);
    m_loadDevice = nullptr;
    m_loadChannelIndex = -1;
    // Only a device-type channel that is also an IExportChannelDev gives a load device and channel
    // index; otherwise they stay nullptr and -1, and the device commands (Up, Position,
    // SendProtect) return false.
    if (m_loadChannel && m_loadChannel->ECType() == kECTypeDevice) {
        if (auto* dev = dynamic_cast<IExportChannelDev*>(m_loadChannel)) {
            m_loadDevice = dev->GetDevice();
            m_loadChannelIndex = dev->GetChannelIndex();
        }
    }
    m_controlDevice = nullptr;
    if (m_controlSource) {
        // The control device is the device listed under the key of the control channel's base
        // device, or nullptr when there is none.
        if (IKeyDisplayValue* base = m_controlSource->GetBaseDevice())
            m_controlDevice = FindDevice(base->GetKey());
    }
    m_timeChannel->SetAux(m_loadChannel);
    m_timeChannel->Rate = 0;
    m_timeChannel->Factor = 0;
    // A raise while sending (such as "UNIT ERROR" from UnitItem) does not stop the binding; it
    // only leaves the protection marked unsent.
    if (m_loadDevice) {
        try {
            SendProtection();
        } catch (const std::exception&) {
            m_protectSent = false;
        }
    }
}

void TMethodTest::SetAxisUnits()
{
    SetAxisUnit(m_axisList->Kind(QString::fromLatin1(TAxisList::kTime)), m_timeChannel.get());
    SetAxisUnit(m_axisList->Kind(QString::fromLatin1(TAxisList::kLoad)), m_loadChannel);
    SetAxisUnit(m_axisList->Kind(QString::fromLatin1(TAxisList::kStrength)), m_strengthChannel.get());
}

void TMethodTest::RestoreParams()
{
    TParamAttrItem* params = ParamGroup(QStringLiteral("PARAM"));
    if (!params)
        return;
    // Only the newest row is read: the opening does not grow with the groups stored.
    TDataSet newest;
    // Newest by date, with the highest group number among rows of the same date.
    newest.SetSQL(QStringLiteral("select * from info where [key]=? order by syrq desc, zh desc limit 1"), {GetKey()});
    sys().DBData()->OpenSQL(&newest);
    if (newest.IsEmpty())
        return;
    newest.First();
    for (int i = 0; i < params->Count(); ++i) {
        TParamAttrItem* item = params->GetChild(i);
        QVariant stored;
        // Fields the row lacks and items not marked "used" keep their current values.
        if (!newest.FindField(item->GetKey(), stored) || !XmlBoolean(item->GetAttrValue(QStringLiteral("used"))))
            continue;
        const QString text = OleToStr(stored);
        // An item with children takes only a stored text that matches one of its children's
        // values; any other text would select no choice, so the item keeps its value.
        if (item->Count() > 0 && !item->GetChildByValue(text))
            continue;
        item->SetValue(text);
    }
}

// A channel that is null or is not a speed channel is left alone.
void TMethodTest::ResetSpeedChannel(IExportChannel* channel)
{
    auto* speed = dynamic_cast<IExportChannelSpeed*>(channel);
    if (!speed)
        return;
    try {
        speed->SetSpeedCustom(TSpeedCustom{});
        speed->SetSpeedOpen(TSpeedOpen{});
    } catch (const std::exception&) {
        // Back to the defaults as far as the channel lets it; the binding goes anyway.
    }
}

void TMethodTest::DropBindings()
{
    m_loadSpeedKey.clear();
    m_strengthSpeedKey.clear();
    m_loadChannel = nullptr;
    m_controlSource = nullptr;
    m_loadDevice = nullptr;
    m_loadChannelIndex = -1;
    m_controlDevice = nullptr;
    // The parts may already be freed, so each is unbound only while it exists.
    if (m_strengthChannel)
        m_strengthChannel->Unbind();
    if (m_controlChannel)
        m_controlChannel->Unbind();
    if (m_timeChannel)
        m_timeChannel->Unbind();
}

void TMethodTest::DisconnectTest()
{
    TSys& s = sys();
    // A test closed during a run never leaves the machine loading.
    const TTestState state = s.TestState();
    // The other states are those of a running block: the run is cancelled first so no tick steps
    // it again, and then the machine is stopped.
    if (state != tsNone && state != tsAfter && state != tsStop) {
        m_run->Cancel();
        ReportStopFailure(StopMachine());
    }
    s.SetTestState(tsNone);
    // Only speed channels still published are reset: the display manager
    // may have freed its own already.
    ResetSpeedChannel(LoadSpeedChannel());
    ResetSpeedChannel(StrengthSpeedChannel());
    DropBindings();
    m_store->Close();
}

void TMethodTest::ResetGroup()
{
    m_run->Cancel();
    m_blockCount = 0;
    m_groupKeys.clear();
    // The record is emptied and keeps its current settings.
    m_record.Reset(m_record.Settings());
    m_record.Reserve(TSampleRecord::kCapacityStep);
    if (m_runPanel)
        m_runPanel->RefreshParams();
    for (ITestChart* chart : m_chartListeners)
        chart->ClearChart();
}

IExportChannel* TMethodTest::LoadSpeedChannel() const
{
    // Returns nullptr while unbound, and also once the publisher has removed the channel under
    // this key.
    return m_loadSpeedKey.isEmpty() ? nullptr : FindChannel(m_loadSpeedKey);
}

IExportChannel* TMethodTest::StrengthSpeedChannel() const
{
    return m_strengthSpeedKey.isEmpty() ? nullptr : FindChannel(m_strengthSpeedKey);
}

void TMethodTest::FindSpeedChannels()
{
    // Bound by key, never by a pointer kept: the publisher of a speed channel
    // may free it while the test still runs (the display manager when the
    // test is unloaded or its display types change).
    const auto bind = [](QString& bound, const QString& key) { bound = FindChannel(key) ? key : QString(); };
    if (m_loadChannel)
        bind(m_loadSpeedKey, m_loadChannel->KDV()->GetKey() + kSpeedSuffix);
    if (m_strengthChannel)
        bind(m_strengthSpeedKey, m_strengthChannel->GetKey() + kSpeedSuffix);
    SetSpeedRing(true);
}

void TMethodTest::SetSpeedRing(bool use)
{
    auto* load = dynamic_cast<IExportChannelSpeed*>(LoadSpeedChannel());
    auto* strength = dynamic_cast<IExportChannelSpeed*>(StrengthSpeedChannel());
    if (!load && !strength)
        return;
    TParamAttrItem* speed = ParamGroup(QStringLiteral("SPEED"));
    const auto value = [speed](const char* key) {
        return speed ? speed->GetChildValue(QString::fromLatin1(key)) : QString();
    };
    const auto at = [this](const char* key) { return ValueAt("SPEED", QString::fromLatin1(key)); };
    TSpeedCustom ring;
    // Because of the short circuit, with use false the "P00" text is not read, so a malformed one
    // cannot raise. "P01" and "P02" are always read strictly and raise with their location from
    // ValueAt.
    ring.Enabled = use && StrToBoolAt(at("P00"), value("P00"));
    ring.Count = StrToIntAt(at("P01"), value("P01"));
    ring.Span = StrToIntAt(at("P02"), value("P02"));
    if (load)
        load->SetSpeedCustom(ring);
    if (strength)
        strength->SetSpeedCustom(ring);
}

void TMethodTest::SetSpeedDamping(bool use, double base)
{
    auto* load = dynamic_cast<IExportChannelSpeed*>(LoadSpeedChannel());
    auto* strength = dynamic_cast<IExportChannelSpeed*>(StrengthSpeedChannel());
    if (!load && !strength)
        return;
    TParamAttrItem* speed = ParamGroup(QStringLiteral("SPEED"));
    const auto value = [speed](const char* key) {
        return speed ? speed->GetChildValue(QString::fromLatin1(key)) : QString();
    };
    TSpeedOpen damping;
    // The damping values are read leniently: missing or malformed texts give false or 0 instead of
    // raising.
    damping.Enabled = use && TextToBool(value("P03"), false);
    // When damping is off, both channels receive the disabled record, and UnitItem is not
    // consulted.
    if (!damping.Enabled) {
        if (load)
            load->SetSpeedOpen(damping);
        if (strength)
            strength->SetSpeedOpen(damping);
        return;
    }
    damping.Base = base;
    // The band is entered in the display unit; k turns it into N, so it matches base, which is in
    // N/s.
    damping.Band = TextToFloat(value("P04"), 0) * UnitItem().k;
    damping.Factor = TextToFloat(value("P05"), 0);
    if (load)
        load->SetSpeedOpen(damping);
    const float area = Area();
    // The strength channel works per area. For example, base 1000 N/s and band 200 N over 100 mm²
    // become 10 and 2. An area of 0 leaves that channel's damping as it was.
    if (strength && area != 0) {
        damping.Base /= area;
        damping.Band /= area;
        strength->SetSpeedOpen(damping);
    }
}

bool TMethodTest::SendProtection()
{
    // The flag is cleared first, so a missing controller, a raise from UnitItem or a refused send
    // all leave it false.
    m_protectSent = false;
    IController* controller = m_loadDevice ? m_loadDevice->GetController() : nullptr;
    if (!controller)
        return false;
    TParamAttrItem* protect = ParamGroup(QStringLiteral("PROTECT"));
    const double k = UnitItem().k;
    const auto limit = [protect, k](const char* key) {
        // A missing PROTECT group or value gives a limit of 0. For example, "50" with k = 1000
        // gives 50000 N.
        return TextToFloat(protect ? protect->GetChildValue(QString::fromLatin1(key)) : QString(), 0) * k;
    };
    TProtectValue record;
    record.Enabled0 = true;
    record.Value0 = limit("P00");
    record.Enabled1 = true;
    record.Value1 = limit("P01");
    record.Value2 = limit("P02");
    // The answer of SetProtect becomes ProtectSent.
    m_protectSent = controller->SetProtect(m_loadChannelIndex, record);
    return m_protectSent;
}

} // namespace TestMethod
