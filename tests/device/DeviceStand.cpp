/*
 * Sets up the system a device test runs in and makes definition files for it. The constructor
 * registers the root and manager interfaces and hands the fake window and dialog to sys(). The
 * destructor releases those registrations newest first. Definition writes an edited copy of the
 * default definition into the scratch folder.
 */
#include "tests/device/DeviceStand.h"

#include "package/files/SysFunction.h"
#include "package/registry/IntfObj.h"
#include "package/registry/Sys.h"
#include "package/startup/DefinitionManagers.h"
#include "package/startup/OnTimeManager.h"
#include "package/startup/QueryManagers.h"
#include "package/startup/TypeManagers.h"

#include <gtest/gtest.h>

TDeviceStand::TDeviceStand()
{
    TIntfObj::RegistryIntf<TSysRootIntfObj>(ilAuto);
    TIntfObj::RegistryIntf<TDeviceTypeManager>(ilSys);
    TIntfObj::RegistryIntf<TChannelManager>(ilSys);
    TIntfObj::RegistryIntf<TControlChannelManager>(ilSys);
    TIntfObj::RegistryIntf<TUIManager>(ilSys);
    TIntfObj::RegistryIntf<TOnTimeManager>(ilSys);
    TSys& s = sys();
    m_registrations.push_back(RegUser<IDialog>(s, &dialog));
    m_registrations.push_back(RegUser<IMainForm>(s, &window));
    m_registrations.push_back(RegUser<IWaitForm>(s, &window));
}

TDeviceStand::~TDeviceStand()
{
    // Releasing from the back undoes the registrations in reverse order: IWaitForm first, then
    // IMainForm, then IDialog.
    while (!m_registrations.empty()) {
        m_registrations.back().Release();
        m_registrations.pop_back();
    }
}

QString TDeviceStand::Definition(const QString& name, const std::function<void(pugi::xml_document&)>& edit,
                                 const QString& typeKey)
{
    pugi::xml_document document;
    ParseXml(document, DefaultDefinitionSource());
    // An empty typeKey leaves the root's value as the default definition has it.
    if (!typeKey.isEmpty())
        document.document_element().attribute("value").set_value(typeKey.toUtf8().constData());
    if (edit)
        edit(document);
    const QString file = m_dir.filePath(name);
    // A failed save fails the test, but the path is still returned.
    EXPECT_TRUE(SaveXMLFile(document, file));
    return file;
}
