/*
 * Implements the fake machine's force channel clock and the machine's publication in sys()'s
 * managers. The constructor keys the three channels and registers the machine as the query object
 * for the force key and, when asked, the speed key in the channel manager, and for the control key
 * in the control channel manager. The destructor releases these registrations before any channel
 * member is destroyed. Lookups compare keys case-insensitively, and the speed channel is found
 * only while it is published.
 */
#include "tests/testmethod/FakeMachine.h"

#include "package/registry/Sys.h"
#include "package/startup/QueryManagers.h"

namespace tmfakes {

double ForceChannel::Now()
{
    // The clock counts milliseconds and frame times are in seconds, so 1500 ms gives 1.5.
    return double(sys().Clock().Milliseconds()) * 0.001;
}

ForceChannel::ForceChannel(IDevice* device, int index)
    : m_device(device)
    , m_index(index)
{
    SetECType(kECTypeDevice);
    SetUnitType(QStringLiteral("FORCE"));
    SetIsCanZero(true);
    SetDisplay(QStringLiteral("力值(3000kN)"));
}

Machine::Machine(int channel, bool publishSpeed)
    : force(&device, channel)
    , m_publishSpeed(publishSpeed)
{
    force.SetKey(QStringLiteral("VEK01.EC01"));
    speed.SetKey(QStringLiteral("VEK01.EC01@SPEED"));
    control.SetKey(QStringLiteral("VEK01.ECC01"));
    control.SetUnitType(QStringLiteral("FORCE"));
    TSys& s = sys();
    // The cast picks which of the machine's two query interfaces each manager receives, since the
    // machine derives from both.
    m_regs.push_back(RegQuery(s.ChannelManager(), force.GetKey(), static_cast<IExportChannelQuery*>(this)));
    // The speed registration is held apart from m_regs so that UnpublishSpeed can release it
    // alone.
    if (publishSpeed)
        m_speedReg = RegQuery(s.ChannelManager(), speed.GetKey(), static_cast<IExportChannelQuery*>(this));
    m_regs.push_back(RegQuery(s.ControlChannelManager(), control.GetKey(), static_cast<IExportControlChannelQuery*>(this)));
}

Machine::~Machine()
{
    // The speed registration goes first, then m_regs from the last one made (control) back to
    // force.
    m_speedReg.Release();
    while (!m_regs.empty())
        m_regs.pop_back();
}

IKeyDisplayValue* Machine::GetKDV(const QString& key)
{
    // Plain channels are tried before control channels; a key matching neither gives null.
    if (IExportChannel* channel = GetChannel(key))
        return channel->KDV();
    if (IExportControlChannel* channel = GetControlChannel(key))
        return channel->KDV();
    return nullptr;
}

IExportChannel* Machine::GetChannel(const QString& key)
{
    if (key.compare(force.GetKey(), Qt::CaseInsensitive) == 0)
        return &force;
    // After UnpublishSpeed the speed key is no longer found, even though the channel object still
    // exists.
    if (m_publishSpeed && key.compare(speed.GetKey(), Qt::CaseInsensitive) == 0)
        return &speed;
    return nullptr;
}

IExportControlChannel* Machine::GetControlChannel(const QString& key)
{
    return key.compare(control.GetKey(), Qt::CaseInsensitive) == 0 ? &control : nullptr;
}

} // namespace tmfakes
