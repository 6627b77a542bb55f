#pragma once

#include "package/intf/StepIntf.h"
#include "package/model/KeyDisplayValue.h"

// The controller's step rule: a placeholder that nothing calls.
class TStepRule : public TKeyDisplayValue, public virtual IStepRule
{
public:
    int Rule0() override { return 0; }
    bool Rule1() override { return true; }
    bool Rule2() override { return true; }
    int Rule3() override { return 0; }
};
