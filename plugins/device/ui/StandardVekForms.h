#pragma once

#include "plugins/device/model/VekForms.h"

// The plug-in's windows: what the device type, its devices and their
// calibration runs show.
TVekForms StandardVekForms();
