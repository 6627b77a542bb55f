#pragma once

// The system's clock channel "APP.TIME" (s, from the system clock), which the
// display manager publishes in the program, for a test whose program has no
// display manager. It is registered while the object lives.

#include "package/channels/ExportChannelTime.h"
#include "package/intf/ManagerIntf.h"
#include "package/registry/Registration.h"

class AppTime : public virtual IExportChannelQuery
{
public:
    AppTime();
    IKeyDisplayValue* GetKDV(const QString&) override { return &channel; }
    IExportChannel* GetChannel(const QString&) override { return &channel; }
    IKeyDisplayValue* GetOwner() override { return nullptr; }

    TExportChannelTime channel;
    TRegistration reg;
};
