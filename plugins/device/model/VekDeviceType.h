#pragma once

#include "package/intf/DeviceIntf.h"
#include "package/model/KeyDisplayValue.h"
#include "plugins/device/model/VekDevice.h"

#include <memory>
#include <vector>

// The device type of the plug-in: registered under the plug-in's module file
// name, it opens device definitions whose root names it and owns the devices
// made from them.
class TVek : public TKeyDisplayValue, public virtual IDeviceType
{
public:
    // env: handed to every device made (see TVekDeviceEnv).
    explicit TVek(TVekDeviceEnv env = {});
    // Frees the devices, last loaded first.
    ~TVek() override;

    // Opens a definition; the new device's position. Raises "not find file
    // %s", "xml not find node name DEVICE %s", "DeviceType error %s" (the
    // root's value names another type), "key exists %s", and whatever the
    // device's loading raises; a device that fails is freed and leaves nothing
    // registered.
    int LoadDevice(const QString& fileName) override;
    // Frees the device at the position; a position outside the list does nothing.
    void UnloadDevice(int index) override;
    int Count() const override { return int(m_devices.size()); }
    // Letter case ignored; -1 when absent.
    int IndexOf(const QString& key) const override;
    // nullptr outside the list.
    IDevice* GetDevice(int index) override;
    // A new definition editor (TVekForms::DeviceSettings) of the file, loaded;
    // raises, with no editor made, when the file cannot be read; nullptr
    // without forms.
    IUI* GetDeviceSettings(const QString& fileName) override;

    TVekDevice* Device(int index) const;

private:
    TVekDeviceEnv m_env;
    std::vector<std::unique_ptr<TVekDevice>> m_devices;
};
