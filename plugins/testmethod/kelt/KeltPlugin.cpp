// The plug-in Kelt.so: the strength test method. Loading the library
// registers its type under the library's file name; the loader unregisters
// it before freeing the library.
#include "plugins/testmethod/kelt/Kelt.h"
#include "plugins/testmethod/ui/StandardTestForms.h"
#include "plugins/testmethod/kelt/TfrmKeltUITestParam.h"

#include "package/intf/MainFormIntf.h"
#include "package/startup/TypeRegistration.h"

namespace {

IUI* MakeRunPanel(TestMethod::TMethodTest& test)
{
    return new TestMethod::TfrmKeltUITestParam(test);
}

const TTestTypeReg registration([] {
    return std::make_unique<TestMethod::TKelt>(TestMethod::StandardTestForms(MakeRunPanel));
});

} // namespace

extern "C" QUENDA_EXPORT void AfterLoadDll(IMainForm*)
{
}

extern "C" QUENDA_EXPORT void BeforeUnLoadDll()
{
}
