// The panels a device hands out: the channel parameter editors and their
// containers, the connection panel, the bar and the controller monitor. The
// windows come from the forms the device was given, so that the device and
// its model stay free of widgets.
#include "plugins/device/model/VekDevice.h"

#include "package/files/KeyCompare.h"

#include <algorithm>

IUI* TVekDevice::GetParamUI()
{
    return m_env.Forms.DeviceParams ? m_env.Forms.DeviceParams(*this) : nullptr;
}

IUI* TVekDevice::ChannelUI(TSampleParam& channel, const QString& group)
{
    return m_env.Forms.Channel ? m_env.Forms.Channel(channel, group) : nullptr;
}

IUI* TVekDevice::GetConnectUI()
{
    return m_env.Forms.Connect ? m_env.Forms.Connect(*this) : nullptr;
}

IUI* TVekDevice::GetUI(const QString& key)
{
    if (!SameKey(key, m_bar.GetKey()) || !m_env.Forms.Bar)
        return nullptr;
    return m_env.Forms.Bar(*this);
}

IUI* TVekDevice::ControllerUI(TController& controller)
{
    return m_env.Forms.Controller ? m_env.Forms.Controller(controller) : nullptr;
}

void TVekDevice::AddBar(IVekBarPanel* bar)
{
    if (bar && std::find(m_bars.begin(), m_bars.end(), bar) == m_bars.end())
        m_bars.push_back(bar);
}

void TVekDevice::RemoveBar(IVekBarPanel* bar)
{
    m_bars.erase(std::remove(m_bars.begin(), m_bars.end(), bar), m_bars.end());
}
