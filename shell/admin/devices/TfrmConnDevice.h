#pragma once

#include "package/ui/BaseForm.h"

#include <memory>
#include <vector>

namespace Ui {
class TfrmConnDevice;
}
class IDeviceManager;
class IUI;
class QWidget;

// The connection dialog: one page per device that offers a connection
// panel (IDeviceConnect::GetConnectUI), captioned with the device's display
// text. OK asks each panel in page order to check its data: a refusal brings
// its page to the front with "设备连接失败！" and keeps the dialog open (the
// panels before it are saved already); each that agrees saves. Every panel
// is closed with the dialog.
class TfrmConnDevice : public TfrmBaseForm
{
    Q_OBJECT
public:
    // devices: borrowed; firstDevice: the device whose page opens first (-1: the first page).
    TfrmConnDevice(IDeviceManager& devices, int firstDevice, QWidget* parent = nullptr);
    ~TfrmConnDevice() override;

    // Asks every panel to load its data; true when all did.
    bool LoadAll();
    int PageCount() const;
    void btn3Click();

private:
    struct THosted
    {
        IUI* panel = nullptr;
        QWidget* page = nullptr;
    };

    std::unique_ptr<Ui::TfrmConnDevice> ui;
    std::vector<THosted> m_hosted; // in page order
};
