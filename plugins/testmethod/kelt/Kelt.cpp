/*
 * Opens each definition of the strength method as a TKeltTest over the given forms.
 */
#include "plugins/testmethod/kelt/Kelt.h"

#include "plugins/testmethod/kelt/KeltTest.h"

namespace TestMethod {

std::unique_ptr<TMethodTest> TKelt::NewTest(const TTestForms& forms)
{
    return std::make_unique<TKeltTest>(forms);
}

} // namespace TestMethod
