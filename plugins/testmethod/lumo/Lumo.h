#pragma once

#include "plugins/testmethod/common/MethodTestType.h"

namespace TestMethod {

// The elastic-modulus test method: its definitions open into TLumoTest.
class TLumo : public TMethodTestType
{
public:
    using TMethodTestType::TMethodTestType;

protected:
    std::unique_ptr<TMethodTest> NewTest(const TTestForms& forms) override;
};

} // namespace TestMethod
