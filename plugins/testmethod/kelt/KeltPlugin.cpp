// The plug-in Kelt.so: the strength test method. Loading the library
// registers its type under the library's file name; the loader unregisters
// it before freeing the library.
#include "Kelt.h"
#include "StandardTestForms.h"
#include "TfrmKeltUITestParam.h"

#include "intf/MainFormIntf.h"
#include "startup/TypeRegistration.h"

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
