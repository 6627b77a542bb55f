/*
 * Binds the channels a calibration run drives and pushes its settings to them. Bind finds the
 * force channel by the run channel's stored key, the VALVE channel and the registered "<load
 * key>@SPEED" channel, resets the time channel and sends the protection limits; Release switches
 * the speed settings off and drops every pointer. All settings are texts read from the run
 * channel's SPEED and PROTECT child groups under keys P00 and up. LoadStep sends one controller
 * step, then records its speed as the time channel's rate and damps the speed channel around it.
 * BindSpeed can only find the speed channel once Bind has set the force channel.
 */
#include "plugins/device/calibration/VekRunChannels.h"

#include "plugins/device/calibration/VekTest.h"
#include "package/channels/ExportChannelTestTime.h"
#include "package/files/Format.h"
#include "package/files/SysFunction.h"
#include "package/registry/Sys.h"
#include "package/startup/QueryManagers.h"
#include "plugins/device/model/Controller.h"
#include "plugins/device/model/SampleParam.h"
#include "plugins/device/model/VekDevice.h"

namespace {

// The channel registered under the key; nullptr when none is.
IExportChannel* RegisteredChannel(const QString& key)
{
    IChannelManager* channels = sys().ChannelManager();
    // A negative index counts as not registered and becomes nullptr, so GetItem is only called
    // with a found index.
    const int index = channels->IndexOf(key);
    return index >= 0 ? channels->GetItem(index) : nullptr;
}

// A setting text as a Boolean or number; fallback for anything unreadable.
bool ReadBool(const QString& text, bool fallback)
{
    // Any std::exception from the conversion gives the fallback instead of leaving this function.
    try {
        return StrToBool(text);
    } catch (const std::exception&) {
        return fallback;
    }
}

double ReadFloat(const QString& text, double fallback)
{
    try {
        return StrToFloat(text);
    } catch (const std::exception&) {
        return fallback;
    }
}

} // namespace

TVekRunChannels::TVekRunChannels(TVekTest& test)
    : m_test(test)
{
}

void TVekRunChannels::Bind()
{
    // Device and time channel are dereferenced unchecked, so InitTest and the part creation must
    // have run first.
    TVekDevice& device = *m_test.Device();
    TExportChannelTestTime& time = *m_test.TestTime();
    m_protectSent = false;
    // The time channel is unbound here, and its aux becomes the force channel below.
    time.Bind(nullptr);
    m_load = device.FindChannelByValue(m_test.Channel()->StoredKey());
    m_valve = device.FindChannelByValue(QStringLiteral("VALVE"));
    // The key is the device's load channel at the run channel's data index plus "@SPEED"; a load
    // channel keyed "LOAD1" gives "LOAD1@SPEED".
    m_speed = RegisteredChannel(device.LoadChannel(m_test.Channel()->GetDataIndex()).GetKey() + QStringLiteral("@SPEED"));
    time.SetAux(m_load);
    // Rate and factor stay 0 until LoadStep and ApplyTimeFactor set them.
    time.Rate = 0;
    time.Factor = 0;
    SendProtectLimits();
}

void TVekRunChannels::BindSpeed()
{
    // Repeated calls keep the first binding; without a force channel there is no key to build.
    if (m_speed || !m_load)
        return;
    // Unlike Bind, the key here comes from the force channel's own KDV.
    m_speed = RegisteredChannel(m_load->KDV()->GetKey() + QStringLiteral("@SPEED"));
}

void TVekRunChannels::Release()
{
    // Only a speed channel that implements IExportChannelSpeed is reset; a null or other channel
    // is skipped.
    if (auto* speed = dynamic_cast<IExportChannelSpeed*>(m_speed)) {
        // Smoothing off, with count and span back at the defaults of a fresh TSpeedCustom.
        speed->SetSpeedCustom(TSpeedCustom{false, TSpeedCustom().Count, TSpeedCustom().Span});
        speed->SetSpeedOpen(TSpeedOpen{});
    }
    m_speed = nullptr;
    m_load = nullptr;
    m_valve = nullptr;
    // The time channel may be absent here, unlike in Bind.
    if (TExportChannelTestTime* time = m_test.TestTime())
        time->SetAux(nullptr);
}

void TVekRunChannels::ApplyTimeFactor()
{
    // An unreadable P06 counts as off and an unreadable P07 as 0; P06 true with P07 "0.5" gives a
    // factor of 0.5.
    m_test.TestTime()->Factor = ReadBool(SpeedSetting(QStringLiteral("P06")), false)
                                    ? ReadFloat(SpeedSetting(QStringLiteral("P07")), 0)
                                    : 0;
}

bool TVekRunChannels::ApplySpeedCustom(bool enabled)
{
    try {
        TSpeedCustom custom;
        // With enabled false, P00 is never read, so only P01 and P02 can make this fail.
        custom.Enabled = enabled && StrToBool(SpeedSetting(QStringLiteral("P00")));
        custom.Count = StrToInt(SpeedSetting(QStringLiteral("P01")));
        custom.Span = StrToInt(SpeedSetting(QStringLiteral("P02")));
        // The texts are parsed even with no speed channel bound, so the result still reports
        // whether they read as numbers.
        if (auto* speed = dynamic_cast<IExportChannelSpeed*>(m_speed))
            speed->SetSpeedCustom(custom);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TVekRunChannels::ApplySpeedOpen(bool enabled, double base)
{
    // Without a speed channel nothing is parsed or sent.
    auto* speed = dynamic_cast<IExportChannelSpeed*>(m_speed);
    if (!speed)
        return;
    try {
        TSpeedOpen open;
        // An unreadable P03 means off, but an unreadable P04 or P05 raises and the whole update is
        // silently skipped.
        open.Enabled = enabled && ReadBool(SpeedSetting(QStringLiteral("P03")), false);
        open.Base = base;
        // The band is given in the channel's unit and scaled to base units: P04 "2" with a unit
        // factor of 1000 gives 2000.
        open.Band = StrToFloat(SpeedSetting(QStringLiteral("P04"))) * m_test.Channel()->UnitFactor();
        open.Factor = StrToFloat(SpeedSetting(QStringLiteral("P05")));
        speed->SetSpeedOpen(open);
    } catch (const std::exception&) {
    }
}

bool TVekRunChannels::SendProtectLimits()
{
    // Cleared first, so a missing device or a refused send leaves ProtectSent false.
    m_protectSent = false;
    TVekDevice* device = m_test.Device();
    if (!device)
        return false;
    TSampleParam& channel = *m_test.Channel();
    // Without a PROTECT group every limit reads as 0.
    TParamAttrItem* group = channel.GetChildByKey(QStringLiteral("PROTECT"));
    const auto limit = [&](const char* key) {
        return ReadFloat(group ? group->GetChildValue(QLatin1String(key)) : QString(), 0) * channel.UnitFactor();
    };
    TProtectValue protect;
    protect.Enabled0 = true;
    protect.Enabled1 = true;
    protect.Value0 = limit("P00");
    protect.Value1 = limit("P01");
    protect.Value2 = limit("P02");
    // The controller addresses the channel by its position in the device's sample list.
    const int position = device->Samples().IndexOf(channel.StoredKey());
    m_protectSent = device->ControllerObject().SetProtect(position, protect);
    return m_protectSent;
}

bool TVekRunChannels::LoadStep(double speed, double target)
{
    TVekDevice& device = *m_test.Device();
    // One control channel serves as speed, target and hold channel of the step.
    IExportControlChannel* control = &device.ControlChannel(m_test.Channel()->GetDataIndex());
    TStepValue step;
    step.Kind = 1;
    step.SpeedChannel = control;
    step.TargetChannel = control;
    step.HoldChannel = control;
    step.Speed = speed;
    step.Target = target;
    step.Hold = kHoldUntilStopped;
    // On refusal the rate and damping are left unchanged.
    if (!device.ControllerObject().RunStep(step)) {
        TVekTest::ShowRunStatus(QString::fromUtf8("发送加载步骤失败!"));
        return false;
    }
    m_test.TestTime()->Rate = speed;
    const double k = m_test.Channel()->UnitFactor();
    const QString sign = m_test.Procedure().Judge().UnitSign;
    // Values are shown in the channel's unit: a speed of 2000 base units with a factor of 1000
    // shows as 2 per second.
    TVekTest::ShowRunStatus(QString::fromUtf8("加载速度:%1 目标值:%2 保持时间:%3")
                                .arg(FormatStr(speed / k, 3) + sign + QStringLiteral("/s"),
                                     FormatStr(target / k, 3) + sign,
                                     QString::number(kHoldUntilStopped) + QStringLiteral("s")));
    // The damping is centred on the speed just sent.
    ApplySpeedOpen(true, speed);
    return true;
}

QString TVekRunChannels::SpeedSetting(const QString& key) const
{
    // A missing SPEED group gives an empty text, which the readers above treat as unreadable.
    TParamAttrItem* group = m_test.Channel()->GetChildByKey(QStringLiteral("SPEED"));
    return group ? group->GetChildValue(key) : QString();
}
