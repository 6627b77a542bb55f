// The device type, a device and its calibration run given no forms, as the
// widget-free libraries are without the plug-in's ui/: every window asked
// for is none, and the reconciliation goes on without its window.
#include "tests/device/calibration/CalibrationFixture.h"

#include "plugins/device/model/Controller.h"
#include "plugins/device/model/SampleParam.h"

namespace {

class WithoutForms : public CalibrationFixture
{
protected:
    void SetUp() override
    {
        CalibrationFixture::SetUp();
        withForms = false;
    }
};

TEST_F(WithoutForms, NoWindowIsMadeAndTheReconciliationGoesOn)
{
    // The controller's valve limit differs from the definition's: a difference
    // the reconciliation would show, here without a window.
    OpenRun(SimWith({"0:MaxValve=25000"}), {}, {QStringLiteral("20")});
    EXPECT_EQ(windows, 0);
    EXPECT_EQ(device->Link().CheckResult(), 1);
    EXPECT_TRUE(link->Sim().Uploading()) << "initialised all the same";

    TSampleParam& channel = *device->Samples().Channel(QStringLiteral("SP00"));
    const struct
    {
        const char* what;
        IUI* made;
    } asked[] = {
        {"definition editor", type->GetDeviceSettings(file)},
        {"all parameters", device->GetParamUI()},
        {"connection", device->GetConnectUI()},
        {"bar", device->GetUI(QStringLiteral("VEK01.KDVUIBAR"))},
        {"channel", device->Samples().GetUI(0)},
        {"channel group", channel.GetUIs(QStringLiteral("CALI"))},
        {"controller monitor", device->GetController()->GetControllerUI()},
        {"procedure panel", run->GetUI(QStringLiteral("KDVUITESTPARAM"))},
        {"second procedure panel", run->GetUI(QStringLiteral("KDVUITESTPARAM"))},
        {"chart", run->GetUI(QStringLiteral("KDVUICHART"))},
        {"run parameters", run->GetTestParamUI()},
    };
    for (const auto& a : asked)
        EXPECT_EQ(a.made, nullptr) << a.what;
    EXPECT_TRUE(stand.dialog.calls.isEmpty()) << "no panel is open, so none is refused: "
                                              << stand.dialog.calls.join('\n').toStdString();
    EXPECT_TRUE(run->QueryReport());
}

} // namespace
