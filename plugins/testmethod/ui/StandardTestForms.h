#pragma once

#include "plugins/testmethod/common/TestPanels.h"

namespace TestMethod {

// The windows both test plug-ins show, with the run panel each brings.
TTestForms StandardTestForms(std::function<IUI*(TMethodTest& test)> runPanel);

} // namespace TestMethod
