/*
 * Assembles the standard set of form factories for a test method. Only the run panel comes from
 * the caller; the other entries create the shared dialogs and panels.
 */
#include "plugins/testmethod/ui/StandardTestForms.h"

#include "plugins/testmethod/ui/run/TfrmLumoCustomParam.h"
#include "plugins/testmethod/ui/print/TfrmLumoPrintQuery.h"
#include "plugins/testmethod/ui/definition/TfrmLumoTestManage.h"
#include "plugins/testmethod/ui/run/TfrmMCL.h"
#include "plugins/testmethod/ui/run/TfrmNewTest.h"
#include "plugins/testmethod/ui/online/TfrmOnLineUpload.h"
#include "plugins/testmethod/ui/chart/TfrmUIChart.h"
#include "plugins/testmethod/ui/run/TfrmUITestParamList.h"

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
    // The editor is returned only if it loads the named file; otherwise it is deleted and nullptr
    // is returned.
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
    // The entries are taken by position, so their order must follow the order of TTestForms'
    // members.
    return TTestForms{MakeRisePrompt,     std::move(runPanel),         &TfrmNewTest::Execute,
                      MakeTestParamList,  MakeTestSettings,            MakeChart,
                      &TfrmLumoPrintQuery::Execute, MakeCustomParam, &TfrmOnLineUpload::Execute};
}

} // namespace TestMethod
