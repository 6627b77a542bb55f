/*
 * Gives a definition entry its active state: switching it on has the type named by the entry's
 * value load the definition file, switching it off has that type unload the device or test found
 * under the entry's key. The type manager is asked for through a stored function at each switch,
 * so an entry never keeps a type. Load failures come back with the file name in front of the
 * message.
 */
#include "package/startup/MainInfo.h"

#include "package/registry/SysException.h"
#include "package/files/SysFunction.h"
#include "package/intf/ManagerIntf.h"

void TMainInfo::SetActivate(bool active)
{
    if (active == m_active)
        return;
    // The flag is set only after Load or Unload returns, so a Load that raises leaves the entry
    // inactive and a later SetActivate(true) tries again.
    if (active)
        Load();
    else
        Unload();
    m_active = active;
}

void TMainInfo::LoadNamingTheFile(const std::function<void(const QString& fileName)>& load)
{
    try {
        load(m_fileName);
    } catch (const std::exception& e) {
        // A fault deep in the definition ("'' is not a valid integer value")
        // names nothing by itself: the operator is told which file it is in.
        const QString message = ExceptionMessage(e);
        // Avoids doubling the name: with file "C:/t/A.xml" the message "'' is not a valid integer
        // value" becomes "C:/t/A.xml: '' is not a valid integer value", while a message already
        // naming the file is raised unchanged. Only std::exception is caught here.
        if (m_fileName.isEmpty() || message.contains(m_fileName))
            throw;
        throw Exception(QStringLiteral("%1: %2").arg(m_fileName, message));
    }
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
    IDeviceType* type = types->GetItem(index);
    LoadNamingTheFile([type](const QString& fileName) { type->LoadDevice(fileName); });
}

void TDeviceInfo::Unload()
{
    IDeviceTypeManager* types = m_types();
    const int index = types->IndexOf(GetValue());
    // Unloading never raises for a type that has gone; the entry simply becomes inactive.
    if (index < 0)
        return;
    IDeviceType* type = types->GetItem(index);
    const int device = type->IndexOf(GetKey());
    // A definition its type never loaded has nothing to unload.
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
    ITestType* type = types->GetItem(index);
    LoadNamingTheFile([type](const QString& fileName) { type->LoadTest(fileName); });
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
