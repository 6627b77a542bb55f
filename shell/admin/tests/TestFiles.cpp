/*
 * Manages the test files under the program folder: test/xml holds one definition per test named by
 * its key, test/prt its report, and index and data its databases. Templates lists the definitions
 * whose root is TEST, AddTest copies one under a new key and rewrites its root, ChangeTest
 * rewrites an existing root, and DeleteTest removes a test's files. AddTest and DeleteTest refuse
 * a key that CheckKey rejects before it enters a path, ChangeTest reports such a key as not found,
 * and these three return a message, empty on success.
 */
#include "shell/admin/tests/TestFiles.h"

#include "package/files/PackedXml.h"
#include "package/files/SysFunction.h"
#include "package/files/XmlAttribute.h"
#include "package/model/KeyDisplayValue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TestFiles {

namespace {

// The label named in every key message.
const QString kKeyLabel = QStringLiteral("试验编号");

bool Exists(const QString& file)
{
    // False for a folder as well as for a missing path.
    return QFileInfo(file).isFile();
}

// True when the file lies directly in the folder (both under the program folder).
bool DirectlyIn(const QString& file, const QString& folder)
{
    const QFileInfo info(file);
    // Compares cleaned absolute folders: "P/test/xml/a.xml" with "P/test/xml" matches, a file in
    // "P/test/xml/sub/" does not.
    return QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QString RemoveFile(const QString& file)
{
    // exists() follows links, so a dangling link is caught by isSymLink and still removed; a
    // missing file counts as success.
    if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink())
        return QString();
    if (!QFile::remove(file))
        return QStringLiteral("删除文件失败:") + QDir::toNativeSeparators(file);
    return QString();
}

} // namespace

std::vector<TTemplate> Templates(const QString& programFolder)
{
    std::vector<TTemplate> templates;
    const QString folder = programFolder + QStringLiteral("test/xml/");
    QStringList names;
    FindFiles(folder, QStringLiteral(".xml"), names);
    for (const QString& name : names) {
        TKeyDisplayValue root;
        try {
            // A file whose root is not TEST is passed over.
            if (!GetRootKDV(folder + name, QStringLiteral("TEST"), root))
                continue;
        } catch (const std::exception&) {
            continue; // an unreadable file is no template
        }
        // Key, display and value come from the file's root, not its name.
        templates.push_back({root.GetKey(), root.GetDisplay(), root.GetValue(), folder + name});
    }
    return templates;
}

QString CheckKey(const QString& key)
{
    if (IsPlainFileName(key))
        return QString();
    return kKeyLabel + QStringLiteral(" 只能是一个文件名(不能含有 / \\ : * ? \" < > | 或 \"..\")!");
}

bool WriteTestRoot(const QString& fileName, const QString& key, const QString& display, const QString& value)
{
    // A missing file fails before any load.
    if (!Exists(fileName))
        return false;
    try {
        pugi::xml_document document;
        LoadXMLFile(document, fileName);
        pugi::xml_node root = document.document_element();
        // The root name compares without case.
        if (QString::fromUtf8(root.name()).compare(QStringLiteral("TEST"), Qt::CaseInsensitive) != 0)
            return false;
        // key is always written; chs and value only when given or already present, so an empty
        // display clears an existing chs but adds none.
        SetXmlAttribute(root, "key", key);
        if (!display.isEmpty() || root.attribute("chs"))
            SetXmlAttribute(root, "chs", display);
        if (!value.isEmpty() || root.attribute("value"))
            SetXmlAttribute(root, "value", value);
        return SaveXMLFile(document, fileName);
    } catch (const std::exception&) {
        return false;
    }
}

QString DefinitionFile(const QString& programFolder, const QString& key)
{
    // No check here; the callers run CheckKey first.
    return programFolder + QStringLiteral("test/xml/") + key + QStringLiteral(".xml");
}

QString AddTest(const QString& programFolder, const TTemplate& source, const QString& key, const QString& display,
                const QString& value)
{
    const QString refused = CheckKey(key);
    if (!refused.isEmpty())
        return refused;
    const QString file = DefinitionFile(programFolder, key);
    // The symlink test also catches a dangling link that exists() misses.
    if (QFileInfo::exists(file) || QFileInfo(file).isSymLink())
        return kKeyLabel + QStringLiteral(" 已经存在!");
    // QFile::copy never overwrites an existing file.
    if (!QFile::copy(source.fileName, file))
        return QStringLiteral("创建试验配置文件失败!");
    // The copy can carry the template's read-only flag; owner read and write are added before the
    // root is rewritten.
    QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOwner | QFile::ReadOwner);
    if (!WriteTestRoot(file, key, display, value))
        return QStringLiteral("保存配置文件时失败!");
    const QString reports = programFolder + QStringLiteral("test/prt/");
    const QString report = reports + key + QStringLiteral(".fr3");
    const QString sourceReport = reports + source.key + QStringLiteral(".fr3");
    // The source key goes into a path, so it must pass CheckKey; an existing report is kept, and
    // this copy's result does not change the outcome.
    if (CheckKey(source.key).isEmpty() && Exists(sourceReport) && !QFileInfo::exists(report))
        QFile::copy(sourceReport, report);
    return QString();
}

QString ChangeTest(const QString& programFolder, const QString& key, const QString& display, const QString& value)
{
    const QString file = DefinitionFile(programFolder, key);
    // A bad key and a missing file both give the not-found message.
    if (!CheckKey(key).isEmpty() || !Exists(file))
        return QStringLiteral("找不到配置文件:") + kKeyLabel;
    if (!WriteTestRoot(file, key, display, value))
        return QStringLiteral("保存配置文件时失败!");
    return QString();
}

QString DeleteTest(const QString& programFolder, const QString& key, const QString& definitionFile, bool withData)
{
    const QString refused = CheckKey(key);
    if (!refused.isEmpty())
        return refused;
    // An empty definitionFile is allowed; only files named by the key are then removed.
    if (!definitionFile.isEmpty() && !DirectlyIn(definitionFile, programFolder + QStringLiteral("test/xml")))
        return QStringLiteral("试验配置文件不在程序目录中:") + QDir::toNativeSeparators(definitionFile);
    QStringList files{definitionFile, programFolder + QStringLiteral("test/prt/") + key + QStringLiteral(".fr3")};
    if (withData) {
        // Data files follow the definition's base name, or the key when there is none:
        // "P/test/xml/T1.xml" gives index/T1.mdb and data/T1.mdb.
        const QString name = QFileInfo(definitionFile.isEmpty() ? key : definitionFile).completeBaseName();
        files << programFolder + QStringLiteral("index/") + name + QStringLiteral(".mdb")
              << programFolder + QStringLiteral("data/") + name + QStringLiteral(".mdb");
    }
    // Removed in order; the first failure stops the loop and earlier removals stay.
    for (const QString& file : files) {
        if (file.isEmpty())
            continue;
        const QString failed = RemoveFile(file);
        if (!failed.isEmpty())
            return failed;
    }
    return QString();
}

} // namespace TestFiles
