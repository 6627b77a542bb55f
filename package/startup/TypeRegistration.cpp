/*
 * The key is the file name of the library that holds the registration object itself. Any exception
 * from Reg (a known key, no object made) becomes the plug-in's load error instead.
 */
#include "package/startup/TypeRegistration.h"

#include "package/modules/PluginLoader.h"
#include "package/registry/Sys.h"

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
