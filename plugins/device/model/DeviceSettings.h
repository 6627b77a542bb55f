#pragma once

#include "plugins/device/link/VekAdapter.h"
#include "package/model/ParamAttrItem.h"

// The connection settings of a device, element DEVICESETTINGS of its
// definition: attributes "link" ("COM", "UDP"), "port" and "settings" (handed
// to the transport unchanged), and the children DS00 (time factor: real-time
// Time x DS00 = ms) and DS10 .. DS15 (the link's timing values, ms). A
// parameter tree of its own.
class TDeviceSettings : public TParamAttrList
{
public:
    // DS00, DS10 .. DS15, each strictly a whole number 0 .. 4294967295;
    // a missing or malformed one raises EConvertError.
    TVekTiming GetTiming() const;

    QString GetLink() const;
    // Strict integer; raises EConvertError.
    int GetPort() const;
    QString GetSettings() const;
    // Write the attributes in memory only.
    void SetLink(const QString& link);
    void SetPort(int port);
    void SetSettings(const QString& settings);

    // Writes link, port and settings into the DEVICESETTINGS element of the
    // definition file (made under the root when missing) and saves the file;
    // nothing else of the file changes. Load and save errors raise.
    void SaveConnection(const QString& fileName) const;

private:
    void SetAttr(const QString& name, const QString& value);
};
