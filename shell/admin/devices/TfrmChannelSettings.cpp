/*
 * Builds a chooser from the given device manager: one tab per device, and on each tab one button
 * per item of that device's sample list. A click stores the device key joined to the item key by
 * AddParam in m_key and accepts the dialog. showEvent clears m_key, so a reopened dialog reports
 * no choice until a button is pressed again.
 */
#include "shell/admin/devices/TfrmChannelSettings.h"

#include "ui_TfrmChannelSettings.h"

#include "package/files/SysFunction.h"
#include "package/intf/ManagerIntf.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {
const int kButtonHeight = 32; // px
} // namespace

TfrmChannelSettings::TfrmChannelSettings(IDeviceManager& devices, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmChannelSettings>())
{
    ui->setupUi(this);
    // Clears the designer's pages so that tab i belongs to device i.
    while (ui->pc1->count() > 0)
        delete ui->pc1->widget(0);
    for (int i = 0; i < devices.Count(); ++i) {
        IMainInfo* info = devices.GetDeviceInfo(i);
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setSpacing(2);
        ui->pc1->addTab(page, info->GetDisplay());
        IDevice* device = devices.GetDevice(i);
        // A device that is missing or has no sample list still gets its tab, but with no buttons.
        IUIList* samples = device ? device->GetSampleList() : nullptr;
        for (int j = 0; samples && j < samples->Count(); ++j) {
            IKeyDisplayValue* item = samples->GetItem(j);
            auto* button = new QPushButton(item->GetDisplay(), page);
            button->setFixedHeight(kButtonHeight);
            button->setFocusPolicy(Qt::NoFocus);
            button->setAutoDefault(false);
            const QString key = AddParam(info->GetKey(), item->GetKey());
            button->setProperty("key", key);
            // key is captured by value, so each button keeps its own pair after the loop moves on.
            connect(button, &QPushButton::clicked, this, [this, key] {
                m_key = key;
                accept();
            });
            layout->addWidget(button);
        }
        layout->addStretch(1);
    }
}

TfrmChannelSettings::~TfrmChannelSettings() = default;

void TfrmChannelSettings::showEvent(QShowEvent* event)
{
    m_key.clear();
    TfrmBaseForm::showEvent(event);
}
