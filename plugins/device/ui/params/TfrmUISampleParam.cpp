/*
 * Hosts a channel's group editors as tabs built by TGroupTabs and forwards load and check calls to
 * them. SaveData first stores the edits into the parameter tree, then sends the channel's groups
 * to its device through SendChannelParams in kSendSteps steps.
 */
#include "plugins/device/ui/params/TfrmUISampleParam.h"

#include "ui_TfrmUISampleParam.h"

#include "plugins/device/model/ParamSend.h"
#include "plugins/device/model/SampleParam.h"
#include "package/registry/SysException.h"
#include "plugins/device/ui/params/GroupTabs.h"

namespace {

constexpr int kSendSteps = 16;

}  // namespace

TfrmUISampleParam::TfrmUISampleParam(TSampleParam& channel, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmUISampleParam>())
    , m_channel(channel)
{
    ui->setupUi(this);
    SetFreeOnClose(true);
    setWindowTitle(channel.GetDisplay());
    m_tabs = std::make_unique<TGroupTabs>(channel, ui->pc1);
    m_tabs->Build();
    // With two or more tabs index 1 is selected; with one tab the first stays current.
    if (ui->pc1->count() > 1)
        ui->pc1->setCurrentIndex(1);
}

TfrmUISampleParam::~TfrmUISampleParam()
{
    m_tabs.reset();
}

QTabWidget* TfrmUISampleParam::Pages() const
{
    return ui->pc1;
}

IKeyDisplayValue* TfrmUISampleParam::GetKDV()
{
    return &m_channel;
}

bool TfrmUISampleParam::LoadData()
{
    return m_tabs->LoadData();
}

bool TfrmUISampleParam::CheckData()
{
    // A negative result from the tabs means every editor passed; 0 or above fails.
    return m_tabs->CheckData() < 0;
}

bool TfrmUISampleParam::SaveData()
{
    if (!m_tabs->SaveData())
        return false;
    IVekDeviceContext* device = m_channel.Device();
    // The tree has already been updated by this point, so a channel without a device raises only
    // after its edits are stored.
    if (!device)
        throw Exception(QStringLiteral("通道%1不属于任何设备").arg(m_channel.StoredKey()));
    SendChannelParams(*device, m_channel.GetDisplay(), kSendSteps, {{&m_channel, m_tabs->GroupKeys()}});
    return true;
}

void TfrmUISampleParam::CloseUI()
{
    close();
}
