// The panels a device hands out: the channel parameter editors and their
// containers, the connection panel, the bar and the controller monitor. The model asks the device for them (IVekDeviceContext), so
// that it stays free of widgets.
#include "plugins/device/model/VekDevice.h"

#include "plugins/device/ui/connection/TfrmUIConnect.h"
#include "plugins/device/ui/connection/TfrmUIController.h"
#include "plugins/device/ui/params/TfrmUIDeviceParamAll.h"
#include "plugins/device/ui/params/TfrmUISPCALI.h"
#include "plugins/device/ui/params/TfrmUISPKeyValue.h"
#include "plugins/device/ui/params/TfrmUISampleParam.h"
#include "plugins/device/ui/connection/TfrmVekBar.h"

#include <algorithm>

namespace {

bool Is(const QString& group, const char* key)
{
    return group.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

}  // namespace

IUI* TVekDevice::GetParamUI()
{
    return new TfrmUIDeviceParamAll(*this);
}

IUI* TVekDevice::ChannelUI(TSampleParam& channel, const QString& group)
{
    if (group.isEmpty())
        return new TfrmUISampleParam(channel);
    if (Is(group, "CTRL"))
        return new TfrmUISPCTRL(channel);
    if (Is(group, "MASTER"))
        return new TfrmUISPMASTER(channel);
    if (Is(group, "CALI"))
        return new TfrmUISPCALI(channel);
    if (Is(group, "PID"))
        return new TfrmUISPPID(channel);
    return nullptr;
}

IUI* TVekDevice::GetConnectUI()
{
    return new TfrmUIConnect(*this);
}

IUI* TVekDevice::GetUI(const QString& key)
{
    if (key.compare(m_bar.GetKey(), Qt::CaseInsensitive) != 0)
        return nullptr;
    return new TfrmVekBar(*this);
}

IUI* TVekDevice::ControllerUI(TController& controller)
{
    return new TfrmUIController(controller);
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
