/*
 * Keeps the device type's list of owned devices. LoadDevice checks that a definition file exists,
 * has a DEVICE root whose value matches this type's key and whose key is not yet taken, and only
 * then builds a device from the shared environment. The device is appended once its own loading
 * has returned. UnloadDevice, IndexOf and Device all work on that same list, and the settings
 * editor comes from the environment's forms.
 */
#include "plugins/device/model/VekDeviceType.h"

#include "package/files/SysFunction.h"
#include "plugins/device/model/VekClass.h"
#include "package/registry/SysException.h"

#include <QFile>

TVek::TVek(TVekDeviceEnv env)
    : m_env(std::move(env))
{
}

TVek::~TVek()
{
    ClearListO(m_devices);
}

int TVek::LoadDevice(const QString& fileName)
{
    if (!QFile::exists(fileName))
        throw Exception(Format(QStringLiteral("not find file %s"), {fileName}));
    TKeyDisplayValue root;
    if (!GetRootKDV(fileName, QStringLiteral("DEVICE"), root))
        throw Exception(Format(QStringLiteral("xml not find node name DEVICE %s"), {fileName}));
    if (root.GetValue().compare(GetDeviceTypeKey(), Qt::CaseInsensitive) != 0)
        throw Exception(Format(QStringLiteral("DeviceType error %s"), {root.GetValue()}));
    // Checked before any device is built, so a duplicate key leaves the list as it was.
    if (IndexOf(root.GetKey()) >= 0)
        throw Exception(Format(QStringLiteral("key exists %s"), {root.GetKey()}));
    // A device that fails to load goes here, and with it its registrations.
    auto device = std::make_unique<TVekDevice>(m_env);
    device->LoadFromFile(fileName);
    // Reached only when LoadFromFile did not throw; otherwise the unique_ptr frees the half-loaded
    // device.
    m_devices.push_back(std::move(device));
    return int(m_devices.size()) - 1;
}

void TVek::UnloadDevice(int index)
{
    if (index < 0 || index >= Count())
        return;
    // The device is moved out first, so it is already erased from the list when it is destroyed as
    // gone leaves scope.
    std::unique_ptr<TVekDevice> gone = std::move(m_devices[size_t(index)]);
    m_devices.erase(m_devices.begin() + index);
}

int TVek::IndexOf(const QString& key) const
{
    for (size_t i = 0; i < m_devices.size(); ++i)
        if (m_devices[i]->GetKey().compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

IDevice* TVek::GetDevice(int index)
{
    return Device(index);
}

TVekDevice* TVek::Device(int index) const
{
    return index >= 0 && index < Count() ? m_devices[size_t(index)].get() : nullptr;
}

IUI* TVek::GetDeviceSettings(const QString& fileName)
{
    if (!m_env.Forms.DeviceSettings)
        return nullptr;
    return m_env.Forms.DeviceSettings(this, fileName);
}
