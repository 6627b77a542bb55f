#pragma once

#include "package/intf/BaseIntf.h"
#include "package/intf/ManagerIntf.h"
#include "plugins/device/model/VekDevice.h"
#include "package/ui/BaseForm.h"

#include <memory>

namespace Ui {
class TfrmVekBar;
}

// The device's bar panel of the test screen: a text box filling the panel.
// It is registered with its device from its creation to its destruction,
// and the device ticks it with its own ticks.
class TfrmVekBar : public TfrmBaseForm, public virtual IUI, public virtual IOnTime, public IVekBarPanel
{
    Q_OBJECT
public:
    // device: borrowed; the panel registers with it.
    explicit TfrmVekBar(TVekDevice& device, QWidget* parent = nullptr);
    // Withdraws from the device, when it is still there.
    ~TfrmVekBar() override;

    // ---- IUI
    IKeyDisplayValue* GetKDV() override { return nullptr; }
    QWidget* GetControl() override { return this; }
    bool LoadData() override { return true; }
    bool SaveData() override { return true; }
    bool CheckData() override { return true; }
    bool IsDisplay() override { return true; }
    void CloseUI() override;

    // ---- IOnTime: nothing to do on a tick.
    void OnTime(QObject*) override {}

    // ---- IVekBarPanel
    void DeviceTick() override { OnTime(nullptr); }
    void DeviceGone() override { m_device = nullptr; }

private:
    std::unique_ptr<Ui::TfrmVekBar> ui;
    TVekDevice* m_device;
};
