#pragma once

#include "package/ui/BaseForm.h"

#include <memory>

class QTabWidget;

namespace Ui {
class TfrmChannelJZ;
}

// The choice of a device channel to calibrate: one page per device of the
// device manager, on it one button per channel of its sample list. A button
// makes its device-and-channel key the chosen one and closes with OK.
class TfrmChannelJZ : public TfrmBaseForm
{
    Q_OBJECT
public:
    explicit TfrmChannelJZ(QWidget* parent = nullptr);
    ~TfrmChannelJZ() override;

    // The pages and buttons made anew from the device manager; the chosen key emptied.
    void Fill();
    // Device key and channel key joined by AddParam; empty until a button was pressed.
    QString ChosenKey() const { return m_key; }
    QTabWidget* Pages() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmChannelJZ> ui;
    QString m_key;
};
