#include "startup/TypeRegistration.h"

#include "modules/PluginLoader.h"
#include "registry/Sys.h"

TDeviceTypeReg::TDeviceTypeReg(const TDeviceTypeClass& typeClass)
    : m_key(TSharedLibrary::FileNameOf(this))
{
    try {
        sys().DeviceTypeManager()->Reg(m_key, typeClass);
    } catch (const std::exception& e) {
        SetPluginLoadError(ExceptionMessage(e));
    }
}

TTestTypeReg::TTestTypeReg(const TTestTypeClass& typeClass)
    : m_key(TSharedLibrary::FileNameOf(this))
{
    try {
        sys().TestTypeManager()->Reg(m_key, typeClass);
    } catch (const std::exception& e) {
        SetPluginLoadError(ExceptionMessage(e));
    }
}
