// The panels a device hands out: the channel parameter editors and their
// containers. The model asks the device for them (IVekDeviceContext), so
// that it stays free of widgets.
#include "model/VekDevice.h"

#include "ui/TfrmUIDeviceParamAll.h"
#include "ui/TfrmUISPCALI.h"
#include "ui/TfrmUISPKeyValue.h"
#include "ui/TfrmUISampleParam.h"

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
