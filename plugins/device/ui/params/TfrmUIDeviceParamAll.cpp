/*
 * Shows a device's two channels, each with its group editors in a TGroupTabs, and passes the IUI
 * calls through them in SP00, SP01 order. The constructor builds tabs only for the channels
 * present, and the other methods visit only those. SaveData sends the channels' group keys once
 * every editor has saved.
 */
#include "plugins/device/ui/params/TfrmUIDeviceParamAll.h"

#include "ui_TfrmUIDeviceParamAll.h"

#include "plugins/device/model/ParamSend.h"
#include "plugins/device/model/VekDevice.h"
#include "plugins/device/ui/params/GroupTabs.h"

namespace {

constexpr int kSendSteps = 28;

}  // namespace

TfrmUIDeviceParamAll::TfrmUIDeviceParamAll(TVekDevice& device, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmUIDeviceParamAll>())
    , m_device(device)
{
    ui->setupUi(this);
    SetFreeOnClose(true);
    setWindowTitle(device.GetDisplay());
    const std::array<QWidget*, 2> pages{ui->tsSP00, ui->tsSP01};
    const std::array<QTabWidget*, 2> groups{ui->pcSP00, ui->pcSP01};
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        // i = 0 and 1 give the keys SP00 and SP01.
        TSampleParam* channel = device.Samples().Channel(QStringLiteral("SP%1").arg(i, 2, 10, QLatin1Char('0')));
        // A missing channel hides its page and leaves its slot null, which every loop below skips.
        if (!channel) {
            ui->pc1->setTabVisible(ui->pc1->indexOf(pages[i]), false);
            continue;
        }
        ui->pc1->setTabText(ui->pc1->indexOf(pages[i]), channel->GetDisplay());
        m_tabs[i] = std::make_unique<TGroupTabs>(*channel, groups[i]);
        m_tabs[i]->Build();
        if (groups[i]->count() > 0)
            groups[i]->setCurrentIndex(0);
    }
    ui->pc1->setCurrentIndex(0);
}

TfrmUIDeviceParamAll::~TfrmUIDeviceParamAll()
{
    for (auto& tabs : m_tabs)
        tabs.reset();
}

QTabWidget* TfrmUIDeviceParamAll::Pages() const
{
    return ui->pc1;
}

IKeyDisplayValue* TfrmUIDeviceParamAll::GetKDV()
{
    return &m_device;
}

bool TfrmUIDeviceParamAll::LoadData()
{
    bool all = true;
    // Every channel loads even after one fails; the result is false if any failed.
    for (auto& tabs : m_tabs)
        if (tabs)
            all = tabs->LoadData() && all;
    return all;
}

bool TfrmUIDeviceParamAll::CheckData()
{
    const std::array<QWidget*, 2> pages{ui->tsSP00, ui->tsSP01};
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i] && m_tabs[i]->CheckData() >= 0) {
            // TGroupTabs::CheckData has already switched the inner tab; this brings its channel's
            // page forward.
            ui->pc1->setCurrentWidget(pages[i]);
            return false;
        }
    }
    return true;
}

bool TfrmUIDeviceParamAll::SaveData()
{
    for (auto& tabs : m_tabs)
        if (tabs && !tabs->SaveData())
            return false;
    // Reached only when every editor saved, so nothing is sent after a partial save.
    std::vector<TChannelSend> sends;
    for (auto& tabs : m_tabs)
        if (tabs)
            sends.push_back({&tabs->Channel(), tabs->GroupKeys()});
    SendChannelParams(m_device, m_device.GetDisplay(), kSendSteps, sends);
    return true;
}

void TfrmUIDeviceParamAll::CloseUI()
{
    close();
}
