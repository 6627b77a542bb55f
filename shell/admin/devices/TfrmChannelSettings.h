#pragma once

#include "package/ui/BaseForm.h"

#include <memory>

namespace Ui {
class TfrmChannelSettings;
}
class IDeviceManager;

// The device-and-channel chooser: one page per device with one button per
// channel of its sample list; pressing a button chooses the device key and
// the channel key joined by AddParam and closes the dialog with OK.
class TfrmChannelSettings : public TfrmBaseForm
{
    Q_OBJECT
public:
    explicit TfrmChannelSettings(IDeviceManager& devices, QWidget* parent = nullptr);
    ~TfrmChannelSettings() override;

    // The chosen key; empty until a button was pressed.
    const QString& ChosenKey() const { return m_key; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmChannelSettings> ui;
    QString m_key;
};
