#pragma once

#include "package/intf/BaseIntf.h"
#include "package/ui/BaseForm.h"

#include <memory>

class QTabWidget;
class TGroupTabs;
class TSampleParam;

namespace Ui {
class TfrmUISampleParam;
}

// The parameters of one controller channel: one tab (on pc1) per group
// editor of the channel. Saving writes the edited groups into the device's
// definition file and sends the channel's groups to the controller under
// the wait window "下发<channel>".
class TfrmUISampleParam : public TfrmBaseForm, public virtual IUI
{
    Q_OBJECT
public:
    // channel: borrowed, outlives the panel; its tabs are built at once.
    explicit TfrmUISampleParam(TSampleParam& channel, QWidget* parent = nullptr);
    // Drops the hosted editors and frees the tabs.
    ~TfrmUISampleParam() override;

    QTabWidget* Pages() const;
    const TGroupTabs& Tabs() const { return *m_tabs; }

    // ---- IUI
    // The channel.
    IKeyDisplayValue* GetKDV() override;
    QWidget* GetControl() override { return this; }
    bool LoadData() override;
    // The editors' SaveData, then the send sequence (SendChannelParams,
    // 16 steps); its errors raise.
    bool SaveData() override;
    bool CheckData() override;
    bool IsDisplay() override { return false; }
    void CloseUI() override;

private:
    std::unique_ptr<Ui::TfrmUISampleParam> ui;
    TSampleParam& m_channel;
    std::unique_ptr<TGroupTabs> m_tabs;
};
