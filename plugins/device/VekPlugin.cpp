// The plug-in Vek: the loading machine's device type, registered under the
// library's own file name while the library loads (and unregistered by the
// loader before it frees the library), and the plug-in's entry points.
#include "package/intf/MainFormIntf.h"
#include "plugins/device/model/VekDeviceType.h"
#include "package/startup/TypeRegistration.h"
#include "plugins/device/ui/StandardVekForms.h"

namespace {

const TDeviceTypeReg registration([] {
    TVekDeviceEnv env;
    env.Forms = StandardVekForms();
    return std::make_unique<TVek>(std::move(env));
});

}  // namespace

// Called once after loading; the plug-in needs nothing of the main window here.
extern "C" QUENDA_EXPORT void AfterLoadDll(IMainForm*)
{
}

// Called once before the library is freed; the loader withdraws the type itself.
extern "C" QUENDA_EXPORT void BeforeUnLoadDll()
{
}
