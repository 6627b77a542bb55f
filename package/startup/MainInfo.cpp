#include "startup/MainInfo.h"

#include "registry/SysException.h"
#include "files/SysFunction.h"
#include "intf/ManagerIntf.h"

void TMainInfo::SetActivate(bool active)
{
    if (active == m_active)
        return;
    if (active)
        Load();
    else
        Unload();
    m_active = active;
}

TDeviceInfo::TDeviceInfo(TypeManager types)
    : m_types(std::move(types))
{
}

void TDeviceInfo::Load()
{
    IDeviceTypeManager* types = m_types();
    const int index = types->IndexOf(GetValue());
    if (index < 0)
        throw Exception(Format(QStringLiteral("加载DeviceType[%s]时错!"), {GetValue()}));
    types->GetItem(index)->LoadDevice(FileName());
}

void TDeviceInfo::Unload()
{
    IDeviceTypeManager* types = m_types();
    const int index = types->IndexOf(GetValue());
    if (index < 0)
        return;
    IDeviceType* type = types->GetItem(index);
    const int device = type->IndexOf(GetKey());
    if (device >= 0)
        type->UnloadDevice(device);
}

TTestInfo::TTestInfo(TypeManager types)
    : m_types(std::move(types))
{
}

void TTestInfo::Load()
{
    ITestTypeManager* types = m_types();
    const int index = types->IndexOf(GetValue());
    if (index < 0)
        throw Exception(Format(QStringLiteral("加载TestType[%s]时错!"), {GetValue()}));
    types->GetItem(index)->LoadTest(FileName());
}

void TTestInfo::Unload()
{
    ITestTypeManager* types = m_types();
    const int index = types->IndexOf(GetValue());
    if (index < 0)
        return;
    ITestType* type = types->GetItem(index);
    const int test = type->IndexOf(GetKey());
    if (test >= 0)
        type->UnloadTest(test);
}
