/*
 * Ties a bar panel's registration to its lifetime: it registers with its device when created and
 * withdraws when destroyed.
 */
#include "plugins/device/ui/connection/TfrmVekBar.h"

#include "ui_TfrmVekBar.h"

TfrmVekBar::TfrmVekBar(TVekDevice& device, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmVekBar>())
    , m_device(&device)
{
    ui->setupUi(this);
    SetFreeOnClose(true);
    device.AddBar(this);
}

TfrmVekBar::~TfrmVekBar()
{
    // Null once the device has called DeviceGone.
    if (m_device)
        m_device->RemoveBar(this);
}

void TfrmVekBar::CloseUI()
{
    close();
}
