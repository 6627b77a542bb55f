#pragma once

#include "plugins/device/model/AxisList.h"

// A chart of a calibration run: told of every sample the run stores and of
// every reset of the samples. Charts enrol with the run and leave it before
// they go.
class IVekChartListener
{
public:
    virtual ~IVekChartListener() = default;
    virtual void AddSample(const TTestData& sample) = 0;
    virtual void ClearChart() = 0;
};
