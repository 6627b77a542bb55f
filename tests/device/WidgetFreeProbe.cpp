// A source of a widget-free library that reaches one of the device's
// windows: the build must refuse to compile it (see device_widget_free_guard).
#include "plugins/device/model/VekDevice.h"
#include "plugins/device/ui/connection/TfrmVekBar.h"

IUI* ProbeBar(TVekDevice& device)
{
    return new TfrmVekBar(device);
}
