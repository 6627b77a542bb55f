/*
 * Loads and saves the application configuration tree under App.xml's APPCONFIG element and answers
 * key lookups on it. Loading reads the whole file, fills the tree and may write an upgraded file
 * back. Saving reads the file again and replaces only the root attributes and APPCONFIG before
 * writing. Key lookups go through Child, which raises for an unknown key.
 */
#include "shell/services/AppConfig.h"

#include "shell/services/AppXmlUpgrade.h"

#include "package/files/SysFunction.h"
#include "package/registry/IntfObj.h"
#include "package/registry/SysException.h"

#include <QFileInfo>

namespace {

const QString kAppConfig = QStringLiteral("APPCONFIG");

[[noreturn]] void RaiseMissingFile(const QString& fileName)
{
    throw Exception(Format(QStringLiteral("file not exists %s"), {fileName}));
}

[[noreturn]] void RaiseMissingKey(const QString& key)
{
    throw Exception(QStringLiteral("not found XML node key name ") + key);
}

pugi::xml_node AppConfigNode(pugi::xml_node root)
{
    pugi::xml_node node = FindNodeByPath(root, kAppConfig);
    if (!node)
        throw Exception(QStringLiteral("not found XML node name APPCONFIG"));
    return node;
}

} // namespace

TAPPConfig::TAPPConfig() = default;

TAPPConfig::~TAPPConfig() = default;

void TAPPConfig::LoadFromFile(const QString& fileName)
{
    m_fileName = fileName;
    if (!QFileInfo(fileName).isFile())
        RaiseMissingFile(fileName);
    pugi::xml_document document;
    LoadXMLFile(document, fileName);
    // The tree is filled from the document as it was read, before UpgradeAppXml adds anything.
    LoadFrom(document.document_element());
    // An App.xml of an earlier installation gets the parts it lacks, written
    // back so that everything reading the file later finds them.
    if (UpgradeAppXml(document.document_element()))
        SaveXMLFile(document, fileName);
}

void TAPPConfig::SaveToFile(const QString& fileName)
{
    const QString target = fileName.isEmpty() ? m_fileName : fileName;
    if (!QFileInfo(target).isFile())
        RaiseMissingFile(target);
    pugi::xml_document document;
    // The file is read back first, so elements outside the root attributes and APPCONFIG survive
    // the rewrite.
    LoadXMLFile(document, target);
    SaveTo(document.document_element());
    SaveXMLFile(document, target);
}

bool TAPPConfig::LoadFrom(pugi::xml_node node)
{
    TKeyDisplayValue::LoadFrom(node);
    // The tree's children, attributes and its own key/display/value are all cleared, so nothing
    // from an earlier load remains.
    m_tree.Clear();
    m_tree.AttrClear();
    m_tree.ClearKDV(true);
    m_tree.LoadFrom(AppConfigNode(node));
    return true;
}

bool TAPPConfig::SaveTo(pugi::xml_node node)
{
    TKeyDisplayValue::SaveTo(node);
    pugi::xml_node config = FindNodeByPath(node, kAppConfig);
    if (!config)
        config = node.append_child(XmlBytes(kAppConfig).constData());
    return m_tree.SaveTo(config);
}

TParamAttrItem& TAPPConfig::Child(const QString& key)
{
    TParamAttrItem* child = m_tree.GetChildByKey(key);
    if (!child)
        RaiseMissingKey(key);
    return *child;
}

QString TAPPConfig::GetValue(const QString& key)
{
    return Child(key).GetValue();
}

void TAPPConfig::SetValue(const QString& key, const QString& value)
{
    Child(key).SetValue(value);
}

bool TAPPConfig::GetList(const QString& key, QStringList& list)
{
    // Reads the program folder's App.xml rather than the remembered file or the tree in memory, so
    // values set but not yet saved are not seen here.
    const QString fileName = TSysRootIntfObj::ProgramFolder() + QStringLiteral("App.xml");
    if (!QFileInfo(fileName).isFile())
        RaiseMissingFile(fileName);
    pugi::xml_document document;
    LoadXMLFile(document, fileName);
    pugi::xml_node group = FindNodeByAttr(AppConfigNode(document.document_element()), QStringLiteral("key"), key);
    if (!group)
        RaiseMissingKey(key);
    TParamAttrList tree;
    tree.LoadFrom(group);
    list.clear();
    for (int i = 0; i < tree.Count(); ++i) {
        const TParamAttrItem* item = tree.GetChild(i);
        // For example, a child stored as COM1 with value 9600 gives the line "COM1=9600".
        list.append(item->StoredKey() + QLatin1Char('=') + item->GetValue());
    }
    return true;
}
