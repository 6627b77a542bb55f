/*
 * Implements the calibration run's ITest, query and timer sides. InitTest binds the device and
 * channel and makes the procedure and record store; LoadFromFile then creates the key/display
 * parts, reads them from the definition XML, registers them, opens the record files, binds the
 * channels, sets up the chart axes and applies the speed settings, in that order. CloseTest stops
 * a running test, releases the channels, drops the registrations newest first and frees the
 * samples and windows. Manager queries are answered by matching keys against the owned parts, and
 * reports go through a kept print job that the record store refills.
 */
#include "plugins/device/calibration/VekTest.h"

#include "plugins/device/calibration/VekChartListener.h"
#include "package/channels/ExportChannelTestTime.h"
#include "package/files/KeyCompare.h"
#include "package/files/PackedXml.h"
#include "package/files/SysFunction.h"
#include "package/files/XmlAttribute.h"
#include "package/model/DelegateEvent.h"
#include "plugins/device/model/SampleParam.h"
#include "plugins/device/model/VekDevice.h"
#include "package/intf/PrintIntf.h"
#include "package/intf/SysRootIntf.h"
#include "package/report/PrintData.h"
#include "package/registry/Sys.h"
#include "package/registry/SysException.h"
#include "package/startup/OnTimeManager.h"
#include "package/startup/QueryManagers.h"

#include <QFileInfo>

#include <cmath>
#include <utility>

namespace {

const QString kEcTime = QStringLiteral("ECTIME");
const QString kTestParamKey = QStringLiteral("KDVUITESTPARAM");
const QString kChartKey = QStringLiteral("KDVUICHART");

} // namespace

// The procedure and record store are made later, by InitTest.
TVekTest::TVekTest(TVekForms forms)
    : m_channels(std::make_unique<TVekRunChannels>(*this))
    , m_run(std::make_unique<TVekCaliRun>(*this))
    , m_windows(std::make_unique<TVekTestWindows>(*this, std::move(forms)))
{
}

TVekTest::~TVekTest()
{
    // The windows are freed explicitly, before any member is destroyed, while the run and its
    // channels still exist.
    m_windows->FreeAll();
    m_registrations.clear();
}

IUI* TVekTest::GetUI(const QString& key)
{
    // No window is handed out before InitTest and LoadFromFile have made the parts.
    if (!m_testParamKDV || !m_chartKDV || !m_channel)
        return nullptr;
    // The user-interface manager asks by the full key; the plain one is taken too.
    if (SameKey(key, m_chartKDV->GetKey()) || SameKey(key, kChartKey))
        return m_windows->OpenChart();
    if (SameKey(key, m_testParamKDV->GetKey()) || SameKey(key, kTestParamKey))
        return m_windows->OpenProcedure();
    return nullptr;
}

IUI* TVekTest::GetTestParamUI()
{
    return m_channel ? m_windows->OpenParamList() : nullptr;
}

void TVekTest::InitTest(TVekDevice& device, const QString& key)
{
    m_device = &device;
    const QString channelKey = GetParam(key, 0);
    m_channel = device.Samples().Channel(channelKey);
    if (!m_channel)
        throw Exception(QStringLiteral("VekDevice SampleList can not find %1").arg(channelKey));
    const int index = m_channel->GetDataIndex();
    // Only data index 0 or 1 is accepted.
    if (index != 0 && index != 1)
        throw Exception(QStringLiteral("dataindex error %1").arg(index));
    // The key is set only once, so a second InitTest keeps it; device "VEK01" with channel "SP00"
    // gives "VEK01@SP00".
    if (m_descriptor.StoredKey().isEmpty()) {
        m_descriptor.SetKey(device.GetKey() + QLatin1Char('@') + m_channel->StoredKey());
        m_descriptor.SetDisplay(device.GetDisplay() + QLatin1Char('.') + m_channel->GetDisplay());
    }
    // Each InitTest replaces the procedure and the store, and the store is keyed by the descriptor
    // key.
    m_procedure = std::make_unique<TVekProcedure>(*m_channel);
    m_store = std::make_unique<TVekRecordStore>(m_descriptor.GetKey());
}

// ---- loading ---------------------------------------------------------------------------

void TVekTest::CreateParts()
{
    // Parts are made only when missing, so a reload reuses the existing objects.
    if (!m_testParamKDV)
        m_testParamKDV = std::make_unique<TKeyDisplayValue>(kTestParamKey);
    if (!m_chartKDV)
        m_chartKDV = std::make_unique<TKeyDisplayValue>(kChartKey);
    if (!m_testTime) {
        m_testTime = std::make_unique<TExportChannelTestTime>();
        m_testTime->SetKey(kEcTime);
    }
    if (!m_axisList) {
        m_axisList = std::make_unique<TAxisList>();
        // The axis list's load key is set only at creation, and is empty when no channel is bound
        // yet.
        m_axisList->SetLoadKey(m_channel ? m_channel->StoredKey() : QString());
    }
}

bool TVekTest::LoadFromFile(const QString& fileName)
{
    m_fileName = fileName;
    CreateParts();
    if (!QFileInfo::exists(fileName))
        throw Exception(QStringLiteral("file not exists %1").arg(fileName));
    pugi::xml_document document;
    LoadXMLFile(document, fileName);
    LoadFrom(document.document_element());
    // Registration follows loading, so the keys read from the file are the ones registered.
    RegisterParts();
    // Open raises on failure, before any channel is bound.
    m_store->Open(sys().SysRoot()->AppPath(), fileName, m_channel->StoredKey());
    m_channels->Bind();
    SetupAxes();
    m_run->ResetSamples();
    // This only binds something when Bind found no speed channel under the load channel's key but
    // did find the force channel.
    m_channels->BindSpeed();
    m_channels->ApplySpeedCustom(true);
    sys().SetTestState(tsNone);
    return true;
}

bool TVekTest::LoadFrom(pugi::xml_node element)
{
    try {
        // On any std::exception this returns false, and the parts already loaded keep their new
        // values.
        TKeyDisplayValue::LoadFrom(element);
        m_axisList->LoadFrom(FindNodeByPath(element, QStringLiteral("UICHARTAXIS")));
        m_testTime->LoadFrom(FindNodeByAttr(FindNodeByPath(element, QStringLiteral("EXPORTCHANNEL")),
                                            QStringLiteral("key"), kEcTime));
        const pugi::xml_node ui = FindNodeByPath(element, QStringLiteral("KDVUI"));
        m_testParamKDV->LoadFrom(FindNodeByAttr(ui, QStringLiteral("key"), kTestParamKey));
        m_chartKDV->LoadFrom(FindNodeByAttr(ui, QStringLiteral("key"), kChartKey));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TVekTest::SaveTo(pugi::xml_node element)
{
    // Only the descriptor and the two UI parts are written; the axes and the time channel are not.
    TKeyDisplayValue::SaveTo(element);
    const pugi::xml_node ui = FindNodeByPath(element, QStringLiteral("KDVUI"));
    m_testParamKDV->SaveTo(FindNodeByAttr(ui, QStringLiteral("key"), kTestParamKey));
    m_chartKDV->SaveTo(FindNodeByAttr(ui, QStringLiteral("key"), kChartKey));
    return true;
}

void TVekTest::RegisterParts()
{
    // Earlier registrations are dropped first, so a reload does not register the parts twice.
    m_registrations.clear();
    TSys& s = sys();
    m_testParamKDV->ToDup(this);
    m_chartKDV->ToDup(this);
    m_testTime->ToDup(this);
    m_registrations.push_back(RegQuery(s.UIManager(), m_testParamKDV->GetKey(), static_cast<IUIQuery*>(this)));
    m_registrations.push_back(RegQuery(s.UIManager(), m_chartKDV->GetKey(), static_cast<IUIQuery*>(this)));
    m_registrations.push_back(
        RegQuery(s.ChannelManager(), m_testTime->GetKey(), static_cast<IExportChannelQuery*>(this)));
    // Main-form event 3 may be absent, in which case there is no protect handler.
    if (IDelegateEvent* protect = s.MainForm()->GetEvent(3))
        m_registrations.push_back(AppendHandler(protect, TNotifyEvent(this, &TVekTest::ProtectEventHandler)));
    m_registrations.push_back(AppendHandler(s.TestChangedState(), TNotifyEvent(this, &TVekTest::TestStateChanged)));
    m_registrations.push_back(AppendOnTime(s.OnTimeManager(), this));
}

void TVekTest::SetupAxes()
{
    // Only blank display and value texts are filled, so values read from the file take precedence.
    const auto fill = [](TAxisType* axis, const QString& display, const QString& value) {
        if (!axis)
            return;
        if (axis->GetDisplay().isEmpty())
            axis->SetDisplay(display);
        if (axis->GetValue().isEmpty())
            axis->SetValue(value);
    };
    const QString key = m_channel->StoredKey();
    const QString forceDisplay = m_device->LoadChannel(DataIndex()).GetDisplay();
    if (TAxisType* time = m_axisList->Axis(QStringLiteral("TIME"))) {
        time->UnitType = m_testTime->UnitType();
        fill(time, m_testTime->GetDisplay(), time->GetValue());
    }
    if (TAxisType* load = m_axisList->Axis(key)) {
        load->UnitType = m_channel->GetUnitType();
        load->UsedUnit = m_channel->GetUsedUnit();
        double master = 0;
        // MASTER00 counts only when its trimmed text is a float; otherwise the load axis value
        // uses 0.
        if (TParamAttrItem* group = m_channel->GetChildByKey(QStringLiteral("MASTER")))
            if (IsFloat(group->GetChildValue(QStringLiteral("MASTER00")).trimmed()))
                master = StrToFloat(group->GetChildValue(QStringLiteral("MASTER00")));
        // The value is rounded to whole base units: MASTER00 "5" with a unit factor of 1000 gives
        // "5000".
        fill(load, forceDisplay, QString::number(std::nearbyint(master * m_channel->UnitFactor()), 'f', 0));
    }
    if (TAxisType* valve = m_axisList->Axis(QStringLiteral("VALVE"))) {
        if (valve->UnitType.isEmpty())
            valve->UnitType = QStringLiteral("NONE");
        if (valve->UsedUnit.isEmpty())
            valve->UsedUnit = QStringLiteral("EMPTY");
        fill(valve, QStringLiteral("控制量"), QStringLiteral("100"));
    }
    if (TAxisType* speed = m_axisList->Axis(key + QStringLiteral("@SPEED"))) {
        if (speed->UnitType.isEmpty())
            speed->UnitType = m_channel->GetUnitType();
        if (speed->UsedUnit.isEmpty())
            speed->UsedUnit = m_channel->GetUsedUnit();
        fill(speed, forceDisplay + QStringLiteral("速度"), QStringLiteral("100"));
    }
}

// ---- closing ---------------------------------------------------------------------------

bool TVekTest::CloseTest()
{
    bool ok = true;
    // Closing during a run must not leave the machine loading.
    if (Running(sys().TestState())) {
        const QStringList failures = sys().Stop();
        sys().SetTestState(tsStop);
        // Stop failures are shown joined by line breaks, and closing goes on with false as the
        // result.
        if (!failures.isEmpty()) {
            sys().Dialogs()->ShowError(failures.join(QLatin1Char('\n')));
            ok = false;
        }
    }
    try {
        // A failure while releasing only turns the result false.
        m_channels->Release();
    } catch (const std::exception&) {
        ok = false;
    }
    // Registrations are released newest first, the reverse of RegisterParts.
    while (!m_registrations.empty()) {
        m_registrations.back().Release();
        m_registrations.pop_back();
    }
    m_run->FreeSamples();
    m_windows->FreeAll();
    return ok;
}

// ---- queries ---------------------------------------------------------------------------

IKeyDisplayValue* TVekTest::GetKDV(const QString& key)
{
    // The key is matched against each owned part in turn, with SameKey.
    if (m_testParamKDV && SameKey(key, m_testParamKDV->GetKey()))
        return m_testParamKDV.get();
    if (m_chartKDV && SameKey(key, m_chartKDV->GetKey()))
        return m_chartKDV.get();
    if (m_testTime && SameKey(key, m_testTime->GetKey()))
        return m_testTime.get();
    return nullptr;
}

IExportChannel* TVekTest::GetChannel(const QString& key)
{
    // The time channel is the only channel published.
    return m_testTime && SameKey(key, m_testTime->GetKey()) ? m_testTime.get() : nullptr;
}

void TVekTest::OnTime(QObject*)
{
    // Nothing is shown until InitTest has bound the device and channel.
    if (m_device && m_channel)
        m_device->ShowStatus(DataIndex());
}

// ---- helpers ---------------------------------------------------------------------------

int TVekTest::DataIndex() const
{
    return m_channel->GetDataIndex();
}

void TVekTest::ProtectEventHandler(QObject*)
{
    // Shown when there is no device or the controller refused the limits.
    if (!m_channels->SendProtectLimits())
        sys().Dialogs()->ShowError(QStringLiteral("保护参数发送失败!"));
}

// ---- reports ---------------------------------------------------------------------------

std::shared_ptr<TPrintData> TVekTest::PrintRun(IDB* db, const QString& code)
{
    // The job is made once and refilled for each record.
    if (!m_printData)
        m_printData = NewPrintData();
    const TUnitListItem& unit = m_channel->GetUnit();
    // The template is device/prt/<descriptor key>.fr3 under the application path.
    m_store->PrintRun(*m_printData, db, code,
                      FileInFolder(sys().SysRoot()->AppPath() + QStringLiteral("device/prt"),
                                   m_descriptor.GetKey() + QStringLiteral(".fr3")),
                      {m_channel->GetDisplay(), unit.sign, unit.k});
    return m_printData;
}

bool TVekTest::PrintReport()
{
    // Validation only: no new code, so the record of the current group number is printed.
    if (!PrepareRecord(false))
        return false;
    sys().PrintReport()->Preview(PrintRun(sys().DBData(), m_procedure->GroupNumber));
    return true;
}

bool TVekTest::QueryReport()
{
    // Always true, whatever the window does.
    m_windows->ShowPrintQuery();
    return true;
}

bool TVekTest::ReportSettings()
{
    if (!PrepareRecord(false))
        return false;
    sys().PrintReport()->Design(PrintRun(sys().DBData(), m_procedure->GroupNumber));
    return true;
}
