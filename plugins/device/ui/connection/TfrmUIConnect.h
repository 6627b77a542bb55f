#pragma once

#include "package/intf/BaseIntf.h"
#include "package/ui/BaseForm.h"

#include <memory>

class TVekDevice;

namespace Ui {
class TfrmUIConnect;
}

// The connection settings of a device: link kind (cbbLink "COM", "UDP"),
// the serial group grpCOM (port, baud rate, and the hidden data bits,
// parity and stop bits) or the network group grpUDP (device address and
// port, local address with "获取IP"), and "脱机运行". The values live in the
// device's DEVICESETTINGS as link, port and settings: "9600,N,8,1" for a
// serial link, "<device IP>;<local IP>" for UDP.
class TfrmUIConnect : public TfrmBaseForm, public virtual IUI
{
    Q_OBJECT
public:
    // device: borrowed, outlives the panel.
    explicit TfrmUIConnect(TVekDevice& device, QWidget* parent = nullptr);
    ~TfrmUIConnect() override;

    // The values as the controls give them.
    QString Link() const;
    int Port() const;
    QString Settings() const;

    // ---- IUI
    IKeyDisplayValue* GetKDV() override { return nullptr; }
    QWidget* GetControl() override { return this; }
    // Fills the controls from the device's settings; false (with the
    // controls filled so far) on a serial settings text of fewer than four fields.
    bool LoadData() override;
    // The settings into the device's DEVICESETTINGS, in memory.
    bool SaveData() override;
    // Connects the device with the entered values: true when it connects,
    // else only when "脱机运行" is ticked.
    bool CheckData() override;
    bool IsDisplay() override { return false; }
    void CloseUI() override;

    // Shows the serial or the network group for the link kind.
    void cbbTypePropertiesChange();
    // "获取IP": the local address, looked up once and kept in the field's hint.
    void btnLIPClick();

private:
    void LoadSerial(const QString& settings);

    std::unique_ptr<Ui::TfrmUIConnect> ui;
    TVekDevice& m_device;
};

// The first IPv4 address of this machine's interfaces that is up, not the
// loopback one first; empty when there is none.
QString LocalIPv4Address();
