#pragma once

#include "package/model/KeyDisplayValue.h"
#include "package/model/ParamAttrItem.h"

#include <QString>
#include <QStringList>

// The application configuration of App.xml beside the program: the root's
// key/display/value and the tree of its APPCONFIG element (TIME, WINDOW,
// TESTCATEGORY). The tree in memory is the configuration in use; the file
// changes only through SaveToFile, which rewrites the root's attributes and
// APPCONFIG and keeps every other element of the file as it was.
class TAPPConfig : public TKeyDisplayValue, public virtual IAppConfig
{
public:
    TAPPConfig();
    ~TAPPConfig() override;

    // Remembers the file and loads it; raises "file not exists %s" when it is
    // missing, the packed-file errors when it cannot be read. A file that
    // lacks display parts of the installation's App.xml gets them and is
    // saved (UpgradeAppXml).
    void LoadFromFile(const QString& fileName);
    // An empty name means the remembered file. Raises "file not exists %s".
    void SaveToFile(const QString& fileName = QString());
    const QString& FileName() const { return m_fileName; }

    // The root's attributes and its APPCONFIG child; raises
    // "not found XML node name APPCONFIG" without it.
    bool LoadFrom(pugi::xml_node node) override;
    // The root's attributes and its APPCONFIG child, made when missing.
    bool SaveTo(pugi::xml_node node) override;

    // The value of the tree's child with the key (letter case ignored), in
    // memory only; raises "not found XML node key name <key>" for an unknown key.
    QString GetValue(const QString& key) override;
    void SetValue(const QString& key, const QString& value) override;
    // Reads <program folder>App.xml again and fills the list with "key=value"
    // lines of the children of APPCONFIG's child with the key.
    bool GetList(const QString& key, QStringList& list) override;
    // The APPCONFIG tree itself (owned).
    TParamAttrList& GetTree() { return m_tree; }

    // IKeyDisplayValue's GetValue/SetValue are the root's value.
    using TKeyDisplayValue::GetValue;
    using TKeyDisplayValue::SetValue;

private:
    TParamAttrItem& Child(const QString& key);

    QString m_fileName;
    TParamAttrList m_tree;
};
