/*
 * Rebuilds the channel chooser from the device manager each time it is shown, and records the
 * pressed button's device-and-channel key before accepting.
 */
#include "shell/app/TfrmChannelJZ.h"

#include "ui_TfrmChannelJZ.h"

#include "package/files/SysFunction.h"
#include "package/intf/DeviceIntf.h"
#include "package/intf/ManagerIntf.h"
#include "package/registry/Sys.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

TfrmChannelJZ::TfrmChannelJZ(QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmChannelJZ>())
{
    ui->setupUi(this);
    setFixedSize(242, 316);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmChannelJZ::~TfrmChannelJZ() = default;

QTabWidget* TfrmChannelJZ::Pages() const
{
    return ui->pc1;
}

void TfrmChannelJZ::showEvent(QShowEvent* event)
{
    // Pages are rebuilt before the base show, so the dialog always appears with the current
    // devices and an empty choice.
    Fill();
    TfrmBaseForm::showEvent(event);
}

void TfrmChannelJZ::Fill()
{
    m_key.clear();
    // removeTab does not delete the page, so each page is deleted here, taking its buttons and
    // their connections with it.
    while (ui->pc1->count() > 0) {
        QWidget* page = ui->pc1->widget(0);
        ui->pc1->removeTab(0);
        delete page;
    }
    IDeviceManager* devices = sys().DeviceManager();
    for (int i = 0; i < devices->Count(); ++i) {
        IDevice* device = devices->GetDevice(i);
        // A null device gets no page, so tab indexes can differ from device indexes.
        if (!device)
            continue;
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        if (IUIList* samples = device->GetSampleList()) {
            for (int j = 0; j < samples->Count(); ++j) {
                IKeyDisplayValue* item = samples->GetItem(j);
                auto* button = new QPushButton(item->GetDisplay());
                button->setFixedHeight(32);
                // No focus and no auto-default keep Enter from pressing a channel button.
                button->setFocusPolicy(Qt::NoFocus);
                button->setAutoDefault(false);
                const QString key = AddParam(device->GetKey(), item->GetKey());
                // The key is captured by value and stored before accept, so ChosenKey holds it
                // once the dialog returns.
                connect(button, &QPushButton::clicked, this, [this, key] {
                    m_key = key;
                    accept();
                });
                layout->addWidget(button);
            }
        }
        layout->addStretch();
        ui->pc1->addTab(page, device->GetDisplay());
    }
}
