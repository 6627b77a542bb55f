// The plug-in Kelt.so: the strength test method. Loading the library
// registers its type under the library's file name; the loader unregisters
// it before freeing the library.
#include "Kelt.h"
#include "TfrmLumoCustomParam.h"
#include "TfrmMCL.h"
#include "TfrmLumoPrintQuery.h"
#include "TfrmLumoTestManage.h"
#include "TfrmNewTest.h"
#include "TfrmOnLineUpload.h"
#include "TfrmUITestParamList.h"
#include "TfrmUIChart.h"
#include "TfrmKeltUITestParam.h"

#include "intf/MainFormIntf.h"
#include "startup/TypeRegistration.h"

namespace {

std::unique_ptr<TestMethod::IRisePrompt> MakeRisePrompt()
{
    return std::make_unique<TestMethod::TfrmMCL>();
}

IUI* MakeRunPanel(TestMethod::TMethodTest& test)
{
    return new TestMethod::TfrmKeltUITestParam(test);
}

IUI* MakeTestParamList(TestMethod::TMethodTest& test)
{
    return new TestMethod::TfrmUITestParamList(test);
}

IUI* MakeTestSettings(IKeyDisplayValue* owner, const QString& fileName)
{
    auto* editor = new TestMethod::TfrmLumoTestManage(owner);
    editor->SetFileName(fileName);
    if (editor->LoadData())
        return editor;
    delete editor;
    return nullptr;
}

IUI* MakeChart(TestMethod::TMethodTest& test)
{
    return new TestMethod::TfrmUIChart(test);
}

IUI* MakeCustomParam(TestMethod::TMethodTest& test)
{
    return new TestMethod::TfrmLumoCustomParam(test, true);
}

const TTestTypeReg registration([] {
    return std::make_unique<TestMethod::TKelt>(TestMethod::TTestForms{
        MakeRisePrompt, MakeRunPanel, &TestMethod::TfrmNewTest::Execute, MakeTestParamList, MakeTestSettings, MakeChart,
        &TestMethod::TfrmLumoPrintQuery::Execute, MakeCustomParam, &TestMethod::TfrmOnLineUpload::Execute});
});

} // namespace

extern "C" QUENDA_EXPORT void AfterLoadDll(IMainForm*)
{
}

extern "C" QUENDA_EXPORT void BeforeUnLoadDll()
{
}
