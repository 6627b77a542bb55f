#include "app/StartupSteps.h"

#include "db/DataSet.h"
#include "files/SysFunction.h"
#include "intf/ManagerIntf.h"
#include "registry/Sys.h"

void ConnectDevices(IDeviceManager& devices, const std::function<void(const QString& message)>& report)
{
    for (int i = 0; i < devices.Count(); ++i)
        devices.GetDeviceInfo(i)->SetActivate(true);
    // Without the connection dialog a device that does not connect counts as
    // a cancelled dialog: the later devices are not tried.
    bool goOn = devices.Count() > 0;
    for (int i = 0; i < devices.Count(); ++i) {
        IDevice* device = devices.GetDevice(i);
        IDeviceConnect* link = device ? device->GetConnect() : nullptr;
        if (!link || !link->Connect(QString(), 0, QString())) {
            report(Format(QStringLiteral("设备[%s]联机失败!"), {devices.GetDeviceInfo(i)->GetDisplay()}));
            goOn = false;
            break;
        }
    }
    if (!goOn)
        return;
    for (int i = 0; i < devices.Count(); ++i) {
        IDeviceConnect* link = devices.GetDevice(i)->GetConnect();
        if (link->IsConnected())
            link->CheckParam();
    }
}

void UpdateSysParamRow(const QString& id, const QString& value)
{
    TDataSet* params = sys().SysData()->SysParam();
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
