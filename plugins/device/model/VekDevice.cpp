// The device object: its parts, reading and writing its definition, its
// registrations with the managers and the query interfaces behind them.
#include "package/files/KeyCompare.h"
#include "plugins/device/model/VekDevice.h"

#include "plugins/device/calibration/VekTest.h"
#include "package/files/SysFunction.h"
#include "plugins/device/model/Controller.h"
#include "package/registry/Sys.h"
#include "package/startup/OnTimeManager.h"
#include "package/startup/QueryManagers.h"

#include <QFile>

namespace {

// The child element of the key, made with the tag when missing.
pugi::xml_node ChildByKey(pugi::xml_node parent, const QString& key, const char* tag)
{
    // Looks up the child by its "key" attribute. When there is none, it appends a new element
    // carrying that key, so the next save finds and reuses it instead of adding a duplicate.
    pugi::xml_node node = FindNodeByAttr(parent, QStringLiteral("key"), key);
    if (!node) {
        node = parent.append_child(tag);
        node.append_attribute("key").set_value(XmlBytes(key).constData());
    }
    return node;
}

pugi::xml_node ChildByTag(pugi::xml_node parent, const char* tag)
{
    // Reuses the first child with the tag, so saving into the same document twice rewrites that
    // element rather than adding a second one.
    pugi::xml_node node = parent.child(tag);
    return node ? node : parent.append_child(tag);
}

}  // namespace

QString VekStatusText(int code)
{
    // Codes 1 to 7 come from the controller and the named constants from the device. 0 and any
    // unlisted code give an empty text.
    switch (code) {
    case 1: return QStringLiteral("空闲保护");
    case 2: return QStringLiteral("速度保护");
    case 3: return QStringLiteral("最大力值保护");
    case 4: return QStringLiteral("最大阀口保护");
    case 5: return QStringLiteral("传感器断开");
    case 6: return QStringLiteral("通信断开");
    case 7: return QStringLiteral("传感器接反");
    case kStatusBeyondTable: return QStringLiteral("读数超出校准表范围, 请校准该通道");
    case kStatusCommandMismatch: return QStringLiteral("与控制器指令不一致");
    case kStatusContactLost: return QStringLiteral("与控制器失去联系");
    default: return {};
    }
}

// Members are built in declaration order, so m_clock and m_appPath are set before the controller
// that takes them, and m_link is built last. An empty Clock, AppPath or Communication in env falls
// back to the system's.
TVekDevice::TVekDevice(TVekDeviceEnv env)
    : m_env(std::move(env))
    , m_clock(m_env.Clock ? m_env.Clock : &SystemClock())
    , m_appPath(m_env.AppPath.isEmpty() ? sys().SysRoot()->AppPath() : m_env.AppPath)
    , m_controller(std::make_unique<TController>(
          *this, m_env.Communication ? m_env.Communication : sys().Communication(), m_appPath, m_clock))
    , m_bar(QStringLiteral("KDVUIBAR"))
    , m_samples(this)
    , m_ec00(*this)
    , m_ec01(*this)
    , m_valve(*this)
    , m_ecc00(*this)
    , m_ecc01(*this)
    , m_link(*this, m_env.Forms.CheckParam)
{
    // The short keys. LoadParts looks up the file's items by these same literals, and
    // RegisterWithManagers later prefixes them with the device key.
    m_ec00.SetKey(QStringLiteral("EC00"));
    m_ec01.SetKey(QStringLiteral("EC01"));
    m_valve.SetKey(QStringLiteral("VALVE"));
    m_ecc00.SetKey(QStringLiteral("ECC00"));
    m_ecc01.SetKey(QStringLiteral("ECC01"));
}

TVekDevice::~TVekDevice()
{
    // The calibration run is closed first. Its errors are swallowed because a destructor must not
    // throw.
    if (m_test) {
        try {
            m_test->CloseTest();
        } catch (const std::exception&) {
        }
        m_test.reset();
    }
    // The managers stop reaching this device before the bar panels are told and the controller is
    // freed.
    ReleaseRegistrations();
    // The panels are borrowed. Each is told once, and then the list is emptied.
    for (IVekBarPanel* bar : m_bars)
        bar->DeviceGone();
    m_bars.clear();
    m_controller.reset();
}

ITest* TVekDevice::GetTest(const QString& key)
{
    // Once a run exists, the key of a later call is not compared: any key returns that run.
    if (m_test)
        return m_test.get();
    auto test = std::make_unique<TVekTest>(m_env.Forms);
    test->InitTest(*this, key);
    // A failed load closes the run and rethrows. m_test stays empty, so the next call builds a
    // fresh run.
    try {
        test->LoadFromFile(m_fileName);
    } catch (...) {
        test->CloseTest();
        throw;
    }
    m_test = std::move(test);
    return m_test.get();
}

bool TVekDevice::UnloadTest(const QString&)
{
    if (!m_test)
        return false;
    m_test->CloseTest();
    m_test.reset();
    return true;
}

IController* TVekDevice::GetController()
{
    return m_controller.get();
}

IWaitForm* TVekDevice::WaitForm()
{
    // sys().WaitForm raises when there is no main window, and that case is turned into nullptr
    // here.
    try {
        return sys().WaitForm();
    } catch (const std::exception&) {
        return nullptr;  // no main window: progress is not shown
    }
}

void TVekDevice::ShowError(const QString& text)
{
    try {
        // When the dialog cannot be shown, the text goes to the log together with the reason the
        // dialog failed.
        sys().Dialogs()->ShowError(text);
    } catch (const std::exception& e) {
        qWarning("%s (%s)", qUtf8Printable(text), qUtf8Printable(ExceptionMessage(e)));
    }
}

// ---- reading and writing the definition --------------------------------------------------------

bool TVekDevice::LoadFromFile(const QString& fileName)
{
    // The name is kept even when the file turns out to be missing, so DefinitionFile reports the
    // name last asked for.
    m_fileName = fileName;
    if (!QFile::exists(fileName))
        throw Exception(Format(QStringLiteral("file not exists %s"), {fileName}));
    pugi::xml_document document;
    // A reading error raises before anything is registered, so there is nothing to withdraw.
    LoadXMLFile(document, fileName);
    LoadParts(document.document_element());
    // The registrations come before the timing, which is why a timing failure must release them
    // again.
    RegisterWithManagers();
    try {
        m_link.ApplyTiming();
    } catch (...) {
        ReleaseRegistrations();
        throw;
    }
    return true;
}

// The parts in the order of the file's description; the first part that is
// missing ends the reading, and it and the parts after it keep their
// defaults. A part that is there but cannot be read raises.
void TVekDevice::LoadParts(pugi::xml_node root)
{
    // The device's own attributes are always read, even when every later part is missing.
    TKeyDisplayValue::LoadFrom(root);
    pugi::xml_node settings = root.child("DEVICESETTINGS");
    if (!settings)
        return;
    m_settings.LoadFrom(settings);
    pugi::xml_node samples = root.child("SAMPLELIST");
    if (!samples)
        return;
    // Unlike the channels below, a sample list that fails to read raises, with the list's own
    // message.
    if (!m_samples.LoadFrom(samples))
        throw Exception(m_samples.LastError());
    const auto byKey = [](pugi::xml_node parent, const char* key) {
        return FindNodeByAttr(parent, QStringLiteral("key"), QString::fromLatin1(key));
    };
    pugi::xml_node channels = root.child("EXPORTCHANNEL");
    pugi::xml_node ec00 = byKey(channels, "EC00");
    pugi::xml_node ec01 = byKey(channels, "EC01");
    // The checks short-circuit: when EC00 is missing or fails, EC01 is not read. A channel that
    // fails ends the reading silently.
    if (!ec00 || !m_ec00.LoadFrom(ec00) || !ec01 || !m_ec01.LoadFrom(ec01))
        return;
    pugi::xml_node controls = root.child("EXPORTCONTROLCHANNEL");
    pugi::xml_node ecc00 = byKey(controls, "ECC00");
    pugi::xml_node ecc01 = byKey(controls, "ECC01");
    if (!ecc00 || !m_ecc00.LoadFrom(ecc00) || !ecc01 || !m_ecc01.LoadFrom(ecc01))
        return;
    // The bar is read only when both control channels were read.
    if (pugi::xml_node bar = byKey(root.child("KDVUI"), "KDVUIBAR"))
        m_bar.LoadFrom(bar);
}

// When an exception occurs midway, whatever was already written stays in the document, and the
// call returns false.
bool TVekDevice::SaveTo(pugi::xml_node root)
{
    try {
        if (!TKeyDisplayValue::SaveTo(root))
            return false;
        m_settings.SaveTo(ChildByTag(root, "DEVICESETTINGS"));
        if (!m_samples.SaveTo(ChildByTag(root, "SAMPLELIST")))
            return false;
        pugi::xml_node channels = ChildByTag(root, "EXPORTCHANNEL");
        // Items are found or made by their stored keys. Neither the valve channel nor the bar is
        // written.
        m_ec00.SaveTo(ChildByKey(channels, m_ec00.StoredKey(), "ITEM"));
        m_ec01.SaveTo(ChildByKey(channels, m_ec01.StoredKey(), "ITEM"));
        pugi::xml_node controls = ChildByTag(root, "EXPORTCONTROLCHANNEL");
        m_ecc00.SaveTo(ChildByKey(controls, m_ecc00.StoredKey(), "ITEM"));
        m_ecc01.SaveTo(ChildByKey(controls, m_ecc01.StoredKey(), "ITEM"));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The channels and the bar carry the device's key before their own, so
// their registered keys are "VEK01.EC00" and so on.
void TVekDevice::RegisterWithManagers()
{
    // Drops any earlier set first, so loading a second file does not register the parts twice.
    ReleaseRegistrations();
    TSys& s = sys();
    try {
        // ToDup must run before GetKey so that the registered key carries the device prefix.
        m_bar.ToDup(this);
        // The cast picks which of the device's query interfaces this manager receives.
        m_registrations.push_back(RegQuery(s.UIManager(), m_bar.GetKey(), static_cast<IUIQuery*>(this)));
        for (TExportChannelLoad* channel : {&m_ec00, &m_ec01}) {
            channel->ToDup(this);
            m_registrations.push_back(
                RegQuery(s.ChannelManager(), channel->GetKey(), static_cast<IExportChannelQuery*>(this)));
        }
        for (TVekExportControlChannel* channel : {&m_ecc00, &m_ecc01}) {
            channel->ToDup(this);
            m_registrations.push_back(RegQuery(s.ControlChannelManager(), channel->GetKey(),
                                               static_cast<IExportControlChannelQuery*>(this)));
        }
        // The timer listener is registered last, so it is the first to be released.
        m_registrations.push_back(AppendOnTime(s.OnTimeManager(), this));
    } catch (...) {
        ReleaseRegistrations();
        throw;
    }
}

void TVekDevice::ReleaseRegistrations()
{
    // Registrations are released from the back, in the reverse order of creation.
    while (!m_registrations.empty()) {
        m_registrations.back().Release();
        m_registrations.pop_back();
    }
}

// ---- queries ------------------------------------------------------------------------------------

IKeyDisplayValue* TVekDevice::GetKDV(const QString& key)
{
    // The bar is checked first. For example, "vek01.kdvuibar" matches "VEK01.KDVUIBAR", since case
    // is ignored.
    if (SameKey(key, m_bar.GetKey()))
        return &m_bar;
    if (IExportChannel* channel = GetChannel(key))
        return channel->KDV();
    if (IExportControlChannel* channel = GetControlChannel(key))
        return channel->KDV();
    return nullptr;
}

IExportChannel* TVekDevice::GetChannel(const QString& key)
{
    for (TExportChannelLoad* channel : {&m_ec00, &m_ec01})
        if (SameKey(key, channel->GetKey()))
            return channel;
    return nullptr;
}

IExportControlChannel* TVekDevice::GetControlChannel(const QString& key)
{
    for (TVekExportControlChannel* channel : {&m_ecc00, &m_ecc01})
        if (SameKey(key, channel->GetKey()))
            return channel;
    return nullptr;
}

IExportChannel* TVekDevice::FindChannelByValue(const QString& text)
{
    // Unlike the key lookups, values are compared exactly. Both force channels are tried before
    // "VALVE", so a force channel whose value is "VALVE" wins.
    for (TExportChannelLoad* channel : {&m_ec00, &m_ec01})
        if (channel->GetValue() == text)
            return channel;
    return text == QLatin1String("VALVE") ? &m_valve : nullptr;
}

IExportControlChannel* TVekDevice::FindControlChannelByValue(const QString& text)
{
    // There is no valve fallback here.
    for (TVekExportControlChannel* channel : {&m_ecc00, &m_ecc01})
        if (channel->GetValue() == text)
            return channel;
    return nullptr;
}

TVekExportControlChannel* TVekDevice::FindControlChannel(IExportControlChannel* channel)
{
    if (!channel)
        return nullptr;
    // Matching is by the descriptor's key, not by object identity. A channel object that is not
    // one of these two but has the key "VEK01.ECC01" still maps to m_ecc01.
    const QString key = channel->KDV()->GetKey();
    for (TVekExportControlChannel* own : {&m_ecc00, &m_ecc01})
        if (SameKey(key, own->GetKey()))
            return own;
    return nullptr;
}

TSampleParam* TVekDevice::SampleParamOf(IExportControlChannel* channel)
{
    TVekExportControlChannel* own = FindControlChannel(channel);
    // nullptr when the channel is null, foreign, or has no parameters bound.
    return own ? own->Param() : nullptr;
}
