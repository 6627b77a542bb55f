#pragma once

#include "package/intf/BaseIntf.h"
#include "package/ui/BaseForm.h"

#include <array>
#include <memory>

class QTabWidget;
class TGroupTabs;
class TVekDevice;

namespace Ui {
class TfrmUIDeviceParamAll;
}

// All parameters of a device: the pages tsSP00 and tsSP01 (on pc1) for its
// channels SP00 and SP01, on each the channel's group editors (on pcSP00,
// pcSP01). Saving writes both channels' edited groups into the definition
// file and sends them to the controller under the wait window "下发<device>".
class TfrmUIDeviceParamAll : public TfrmBaseForm, public virtual IUI
{
    Q_OBJECT
public:
    // device: borrowed, outlives the panel; the pages are built at once.
    explicit TfrmUIDeviceParamAll(TVekDevice& device, QWidget* parent = nullptr);
    ~TfrmUIDeviceParamAll() override;

    QTabWidget* Pages() const;
    // The group tabs of channel 0 (SP00) or 1 (SP01); nullptr for a channel the device lacks.
    TGroupTabs* Tabs(int channel) const { return m_tabs.at(size_t(channel)).get(); }

    // ---- IUI
    // The device.
    IKeyDisplayValue* GetKDV() override;
    QWidget* GetControl() override { return this; }
    bool LoadData() override;
    // Both channels' editors' SaveData, then the send sequence (28 steps),
    // SP00 before SP01; its errors raise.
    bool SaveData() override;
    // The editors in order, SP00's first; at the first refusal the page of
    // its channel and its tab become the active ones.
    bool CheckData() override;
    bool IsDisplay() override { return false; }
    void CloseUI() override;

private:
    std::unique_ptr<Ui::TfrmUIDeviceParamAll> ui;
    TVekDevice& m_device;
    std::array<std::unique_ptr<TGroupTabs>, 2> m_tabs;
};
