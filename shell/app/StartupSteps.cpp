/*
 * Connects the device manager's devices and writes single rows of the shared SysParam table.
 * ConnectDevices hands over to CheckConnectedParams only when connecting went through or the
 * dialog allowed it to go on.
 */
#include "shell/app/StartupSteps.h"

#include "package/db/DataSet.h"
#include "package/files/SysFunction.h"
#include "package/intf/ManagerIntf.h"
#include "package/registry/Sys.h"

void ConnectDevices(IDeviceManager& devices, const std::function<bool(int failedDevice)>& connectDialog)
{
    for (int i = 0; i < devices.Count(); ++i)
        devices.GetDeviceInfo(i)->SetActivate(true);
    // The first device that does not connect hands over to the dialog; the
    // later devices are not tried.
    bool goOn = devices.Count() > 0;
    for (int i = 0; i < devices.Count(); ++i) {
        IDevice* device = devices.GetDevice(i);
        IDeviceConnect* link = device ? device->GetConnect() : nullptr;
        // A missing device or connection link counts as a failed connect, like Connect returning
        // false.
        if (!link || !link->Connect(QString(), 0, QString())) {
            goOn = connectDialog(i);
            break;
        }
    }
    // With no devices goOn stays false; otherwise it is true unless the dialog returned false.
    if (goOn)
        CheckConnectedParams(devices);
}

void CheckConnectedParams(IDeviceManager& devices)
{
    for (int i = 0; i < devices.Count(); ++i) {
        IDevice* device = devices.GetDevice(i);
        IDeviceConnect* link = device ? device->GetConnect() : nullptr;
        if (link && link->IsConnected())
            link->CheckParam();
    }
}

void UpdateSysParamRow(const QString& id, const QString& value)
{
    TDataSet* params = sys().SysData()->SysParam();
    // Locate makes the id's row current; otherwise Append makes a new current row, which the value
    // and Post then fill and store.
    if (!params->Active())
        params->Open();
    if (params->Locate(QStringLiteral("id"), id)) {
        params->Edit();
    } else {
        params->Append();
        params->SetFieldValue(QStringLiteral("id"), id);
        params->SetFieldValue(QStringLiteral("chs"), id);
    }
    params->SetFieldValue(QStringLiteral("value"), value);
    params->Post();
}
