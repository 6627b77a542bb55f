/*
 * Fills a TVekForms with makers that build the plug-in's widget windows, so the model reaches them
 * only through these function slots. Most slots bind the generic Make template to a form class and
 * its owner type. The channel maker picks a form by group name, and the settings maker loads the
 * file before handing over the editor. The procedure maker returns an IVekTestView rather than an
 * IUI.
 */
#include "plugins/device/ui/StandardVekForms.h"

#include "package/files/KeyCompare.h"
#include "plugins/device/ui/connection/TfrmUIConnect.h"
#include "plugins/device/ui/connection/TfrmUIController.h"
#include "plugins/device/ui/params/TfrmUIDeviceParamAll.h"
#include "plugins/device/ui/params/TfrmUISPCALI.h"
#include "plugins/device/ui/params/TfrmUISPKeyValue.h"
#include "plugins/device/ui/params/TfrmUISampleParam.h"
#include "plugins/device/ui/calibration/TfrmUITestParamList.h"
#include "plugins/device/ui/connection/TfrmVekBar.h"
#include "plugins/device/ui/params/TfrmVekCheckParam.h"
#include "plugins/device/ui/params/TfrmVekDeviceManage.h"
#include "plugins/device/ui/calibration/TfrmVekPrintQuery.h"
#include "plugins/device/ui/calibration/TfrmVekUIChart.h"
#include "plugins/device/ui/calibration/TfrmVekUITestParam.h"

#include <memory>

namespace {

IUI* MakeDeviceSettings(IKeyDisplayValue* deviceType, const QString& fileName)
{
    // A definition that cannot be read gets no editor: the error reaches the
    // device manager, which shows it, instead of an empty editor whose save
    // would write the empty pages over the file.
    auto editor = std::make_unique<TfrmVekDeviceManage>(deviceType);
    editor->SetFileName(fileName);
    editor->Load();
    // Ownership passes to the caller only here; if Load throws, the unique_ptr deletes the editor
    // during unwinding.
    return editor.release();
}

IUI* MakeChannel(TSampleParam& channel, const QString& group)
{
    // An empty group means the editor of the whole channel.
    if (group.isEmpty())
        return new TfrmUISampleParam(channel);
    if (SameKey(group, "CTRL"))
        return new TfrmUISPCTRL(channel);
    if (SameKey(group, "MASTER"))
        return new TfrmUISPMASTER(channel);
    if (SameKey(group, "CALI"))
        return new TfrmUISPCALI(channel);
    if (SameKey(group, "PID"))
        return new TfrmUISPPID(channel);
    // Any group other than the four named ones yields no editor.
    return nullptr;
}

// Builds a form from its owner passed by reference; the caller owns the returned pointer.
template <class Form, class Owner>
IUI* Make(Owner& owner)
{
    return new Form(owner);
}

// Kept apart from Make because the Procedure slot expects an IVekTestView* rather than an IUI*.
IVekTestView* MakeProcedure(TVekTest& run)
{
    return new TfrmVekUITestParam(run);
}

} // namespace

TVekForms StandardVekForms()
{
    TVekForms forms;
    forms.DeviceSettings = MakeDeviceSettings;
    forms.DeviceParams = Make<TfrmUIDeviceParamAll, TVekDevice>;
    forms.Connect = Make<TfrmUIConnect, TVekDevice>;
    forms.Bar = Make<TfrmVekBar, TVekDevice>;
    forms.Channel = MakeChannel;
    forms.Controller = Make<TfrmUIController, TController>;
    forms.CheckParam = ShowVekCheckParam;
    forms.Procedure = MakeProcedure;
    forms.TestParamList = Make<TfrmUITestParamList, TVekTest>;
    forms.Chart = Make<TfrmVekUIChart, TVekTest>;
    forms.PrintQuery = &TfrmVekPrintQuery::Execute;
    return forms;
}
