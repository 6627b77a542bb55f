#pragma once

#include "package/intf/BaseIntf.h"
#include "package/ui/BaseForm.h"

#include <memory>

class QLineEdit;
class TController;
class TVekMonitorLink;

namespace Ui {
class TfrmUIController;
}

// The controller monitor, a window that stays on top: the host's link state
// ("上位机状况"), the newest real-time record ("下位机数据包"), each in decimal
// and upper-case hexadecimal, and the log of frames sent ("上位机发送包",
// mSendData) without the keep-alives while "忽略联机命令" is ticked. It is
// registered with the controller from its creation to its destruction; the
// controller refreshes it on every poll and shows it every frame it sends.
class TfrmUIController : public TfrmBaseForm, public virtual IUI, public virtual IOnTime
{
    Q_OBJECT
public:
    // The log keeps at most this many lines, the oldest going first.
    static constexpr int kLogLines = 2000;

    // controller: borrowed; the monitor registers with it.
    explicit TfrmUIController(TController& controller, QWidget* parent = nullptr);
    // Withdraws from the controller, when it is still there.
    ~TfrmUIController() override;

    // ---- IUI
    IKeyDisplayValue* GetKDV() override { return nullptr; }
    QWidget* GetControl() override { return this; }
    bool LoadData() override { return true; }
    bool SaveData() override { return true; }
    bool CheckData() override { return true; }
    bool IsDisplay() override { return true; }
    void CloseUI() override;

    // ---- IOnTime: Refresh.
    void OnTime(QObject*) override { Refresh(); }

    // Every field from the controller, its link and the newest record.
    void Refresh();
    // A frame the link is about to write ("FE 03 00 ..."): logged after a
    // line with the date and time, unless it is a keep-alive that is ignored.
    void FrameSent(const QString& frameText);
    // Writes the four debug fields into the link (0 for a text that is no number).
    void btn1Click();
    // The controller goes before the monitor: the monitor is freed.
    void ControllerGone();

    QString LogText() const;

private:
    void Show(QLineEdit* decimal, QLineEdit* hex, qint64 value, int digits);

    std::unique_ptr<Ui::TfrmUIController> ui;
    TController* m_controller;
    TVekMonitorLink* m_link = nullptr;  // owned by the controller's monitor list
};
