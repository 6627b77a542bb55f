/*
 * Provides the system a device test runs in and the definition files it loads. The constructor
 * registers the root and the managers, then the recording dialog and fake window as the dialog,
 * main-form and wait-form services, keeping each registration. The destructor releases those
 * registrations. Definition writes an edited copy of the default definition to the scratch folder;
 * NodeByKeys walks a key path, and FileValue and FastTiming use it.
 */
#include "DeviceStand.h"

#include "files/SysFunction.h"
#include "registry/IntfObj.h"
#include "registry/Sys.h"
#include "startup/DefinitionManagers.h"
#include "startup/OnTimeManager.h"
#include "startup/QueryManagers.h"
#include "startup/TypeManagers.h"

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
    // Released newest first, the reverse of the order the constructor registered them in.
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
    // Set before edit runs, so an edit may still change the root's value.
    if (!typeKey.isEmpty())
        document.document_element().attribute("value").set_value(typeKey.toUtf8().constData());
    if (edit)
        edit(document);
    const QString file = m_dir.filePath(name);
    EXPECT_TRUE(SaveXMLFile(document, file));
    return file;
}

pugi::xml_node NodeByKeys(pugi::xml_document& document, const QString& path)
{
    pugi::xml_node node = document.document_element();
    for (const QString& key : path.split(u'/')) {
        // A key matches an element's "key" attribute first; only when none does is it taken as a
        // child element's name.
        pugi::xml_node next = FindNodeByAttr(node, QStringLiteral("key"), key);
        if (!next)
            next = node.child(key.toUtf8().constData());
        // A missing key fails the test but goes on with a null node, so later steps read empty
        // text instead of crashing.
        EXPECT_TRUE(next) << "no " << key.toStdString() << " in " << path.toStdString();
        node = next;
    }
    return node;
}

QString FileValue(const QString& file, const QString& path, const char* attribute)
{
    pugi::xml_document document;
    LoadXMLFile(document, file);
    return QString::fromUtf8(NodeByKeys(document, path).attribute(attribute).value());
}

void FastTiming(pugi::xml_document& document, int lostMs)
{
    NodeByKeys(document, QStringLiteral("DEVICESETTINGS/DS10")).attribute("value").set_value("100");
    NodeByKeys(document, QStringLiteral("DEVICESETTINGS/DS11")).attribute("value").set_value("200");
    NodeByKeys(document, QStringLiteral("DEVICESETTINGS/DS15")).attribute("value").set_value(lostMs);
}
