/*
 * Fills in display parts that an installed App.xml lacks, using the default App.xml stored in the
 * program's resources. For each listed part name, a part missing at the root is copied whole. A
 * part that is there receives copies of the default children whose key it lacks.
 */
#include "shell/services/AppXmlUpgrade.h"

#include "package/files/XmlAttribute.h"
#include "package/registry/SysException.h"

#include <QFile>

namespace {

const char* const kUpgradedParts[] = {"EXPORTCHANNEL", "KDVUI", "DISPLAYBACKGROUND"};

// Appends every child of the default part whose key the installed part lacks.
bool AddMissingChildren(pugi::xml_node installed, pugi::xml_node defaults)
{
    bool changed = false;
    for (pugi::xml_node child : defaults.children()) {
        if (child.type() != pugi::node_element)
            continue;
        // A child without a key attribute is never copied, since nothing can match it.
        const QString key = XmlText(child.attribute("key").value());
        if (key.isEmpty() || FindNodeByAttr(installed, QStringLiteral("key"), key))
            continue;
        installed.append_copy(child);
        changed = true;
    }
    return changed;
}

} // namespace

void LoadDefaultAppXml(pugi::xml_document& document)
{
    QFile file(QStringLiteral(":/defaults/App.xml"));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("default App.xml missing from the program"));
    const QByteArray text = file.readAll();
    // A parse failure raises instead of leaving an empty defaults document to upgrade from.
    if (!document.load_buffer(text.constData(), size_t(text.size())))
        throw Exception(QStringLiteral("default App.xml of the program is not well-formed"));
}

bool UpgradeAppXml(pugi::xml_node root)
{
    pugi::xml_document defaults;
    LoadDefaultAppXml(defaults);
    const pugi::xml_node defaultRoot = defaults.document_element();
    bool changed = false;
    for (const char* name : kUpgradedParts) {
        const pugi::xml_node part = FindNodeByPath(defaultRoot, QString::fromLatin1(name));
        // A part name absent from the defaults is skipped, leaving the installed part as it is.
        if (!part)
            continue;
        pugi::xml_node installed = FindNodeByPath(root, QString::fromLatin1(name));
        if (!installed) {
            root.append_copy(part);
            changed = true;
        } else if (AddMissingChildren(installed, part)) {
            changed = true;
        }
    }
    return changed;
}
