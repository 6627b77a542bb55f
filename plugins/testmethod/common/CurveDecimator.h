#pragma once

// The decimated curve lives in the shared library, beside the chart view that draws with it.
#include "ui/CurveDecimator.h"

namespace TestMethod {
using ::TCurveDecimator;
} // namespace TestMethod
