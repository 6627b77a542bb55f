/*
 * Makes each test opened by the elastic-modulus method a TLumoTest built from the given forms.
 */
#include "plugins/testmethod/lumo/Lumo.h"

#include "plugins/testmethod/lumo/LumoTest.h"

namespace TestMethod {

std::unique_ptr<TMethodTest> TLumo::NewTest(const TTestForms& forms)
{
    return std::make_unique<TLumoTest>(forms);
}

} // namespace TestMethod
