#include "StandardTestForms.h"

#include "TfrmLumoCustomParam.h"
#include "TfrmLumoPrintQuery.h"
#include "TfrmLumoTestManage.h"
#include "TfrmMCL.h"
#include "TfrmNewTest.h"
#include "TfrmOnLineUpload.h"
#include "TfrmUIChart.h"
#include "TfrmUITestParamList.h"

namespace TestMethod {

namespace {

std::unique_ptr<IRisePrompt> MakeRisePrompt()
{
    return std::make_unique<TfrmMCL>();
}

IUI* MakeTestParamList(TMethodTest& test)
{
    return new TfrmUITestParamList(test);
}

IUI* MakeTestSettings(IKeyDisplayValue* owner, const QString& fileName)
{
    auto* editor = new TfrmLumoTestManage(owner);
    editor->SetFileName(fileName);
    if (editor->LoadData())
        return editor;
    delete editor;
    return nullptr;
}

IUI* MakeChart(TMethodTest& test)
{
    return new TfrmUIChart(test);
}

IUI* MakeCustomParam(TMethodTest& test)
{
    return new TfrmLumoCustomParam(test, true);
}

} // namespace

TTestForms StandardTestForms(std::function<IUI*(TMethodTest& test)> runPanel)
{
    return TTestForms{MakeRisePrompt,     std::move(runPanel),         &TfrmNewTest::Execute,
                      MakeTestParamList,  MakeTestSettings,            MakeChart,
                      &TfrmLumoPrintQuery::Execute, MakeCustomParam, &TfrmOnLineUpload::Execute};
}

} // namespace TestMethod
