#pragma once

#include "plugins/testmethod/common/MethodTestType.h"

namespace TestMethod {

// The strength test method: its definitions open into TKeltTest.
class TKelt : public TMethodTestType
{
public:
    using TMethodTestType::TMethodTestType;

protected:
    std::unique_ptr<TMethodTest> NewTest(const TTestForms& forms) override;
};

} // namespace TestMethod
