/*
 * Hosts each device's connection panel on its own tab and records each panel with its page in
 * m_hosted, in tab order. LoadAll, btn3Click and the destructor all walk that list. A device
 * lacking a device object, a connection or a panel gets no tab, so tab positions can differ from
 * device indices.
 */
#include "shell/admin/devices/TfrmConnDevice.h"

#include "ui_TfrmConnDevice.h"

#include "package/intf/ManagerIntf.h"
#include "package/registry/Sys.h"

TfrmConnDevice::TfrmConnDevice(IDeviceManager& devices, int firstDevice, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmConnDevice>())
{
    ui->setupUi(this);
    // Removes the designer's pages so that only hosted panels appear.
    while (ui->pc1->count() > 0)
        delete ui->pc1->widget(0);
    QWidget* first = nullptr;
    for (int i = 0; i < devices.Count(); ++i) {
        IDevice* device = devices.GetDevice(i);
        IDeviceConnect* link = device ? device->GetConnect() : nullptr;
        IUI* panel = link ? link->GetConnectUI() : nullptr;
        if (!panel)
            continue;
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("page%1").arg(i));
        ui->pc1->addTab(page, devices.GetDeviceInfo(i)->GetDisplay());
        m_hosted.push_back({panel, page});
        HostUI(panel, page);
        if (i == firstDevice)
            first = page;
    }
    // If firstDevice got no tab (or is -1), the first tab is shown instead.
    if (first)
        ui->pc1->setCurrentWidget(first);
    else if (ui->pc1->count() > 0)
        ui->pc1->setCurrentIndex(0);
    connect(ui->btn3, &QPushButton::clicked, this, &TfrmConnDevice::btn3Click);
}

TfrmConnDevice::~TfrmConnDevice()
{
    // Each panel is released through DropUI when the dialog goes.
    for (THosted& hosted : m_hosted)
        DropUI(hosted.panel);
}

bool TfrmConnDevice::LoadAll()
{
    bool loaded = true;
    for (const THosted& hosted : m_hosted)
        loaded = hosted.panel->LoadData() && loaded;
    return loaded;
}

int TfrmConnDevice::PageCount() const
{
    return ui->pc1->count();
}

void TfrmConnDevice::btn3Click()
{
    try {
        for (const THosted& hosted : m_hosted) {
            if (!hosted.panel->CheckData()) {
                ui->pc1->setCurrentWidget(hosted.page);
                sys().Dialogs()->ShowMessage(QStringLiteral("设备连接失败！"));
                return;
            }
            hosted.panel->SaveData();
        }
        accept();
    } catch (const std::exception& e) {
        sys().Dialogs()->ShowError(e);
    }
}
