#include "Kelt.h"

#include "KeltTest.h"

namespace TestMethod {

std::unique_ptr<TMethodTest> TKelt::NewTest(const TTestForms& forms)
{
    return std::make_unique<TKeltTest>(forms);
}

} // namespace TestMethod
