/*
 * Works out where a test's index and data databases live from the definition file's name. When
 * either is missing it copies the template for the definition's test type, then connects the given
 * database objects to it. Open handles the index first (path, template copy if missing, connect)
 * and then the data file, whose one connection string serves both the data and the report objects.
 * The type key is read from the definition only when a copy is needed.
 */
#include "plugins/testmethod/common/storage/TestDatabases.h"

#include "plugins/testmethod/common/TestText.h"

#include "package/db/DB.h"
#include "package/files/SysFunction.h"
#include "package/model/KeyDisplayValue.h"
#include "package/registry/SysException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TestMethod {

namespace {
// The name with its last extension replaced by ".mdb" ("Lumo.so" -> "Lumo.mdb").
QString WithMdb(const QString& fileName)
{
    // A dot at position 0 is not taken as an extension, so ".cfg" becomes ".cfg.mdb". Only the
    // last dot counts: "a.b.so" gives "a.b.mdb", and "Lumo" with no dot gives "Lumo.mdb".
    const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
    return (dot > 0 ? fileName.left(dot) : fileName) + QStringLiteral(".mdb");
}
} // namespace

TTestDatabases::TTestDatabases(const QString& appPath, const QString& definitionFile)
    : m_appPath(appPath)
    , m_definitionFile(definitionFile)
{
}

QString TTestDatabases::IndexFile() const
{
    // fileName() drops the definition's folder, so "/x/Tensile.tst" maps to appPath +
    // "index/Tensile.mdb" wherever the definition lives. appPath is joined as is, so it must end
    // in "/".
    return m_appPath + QStringLiteral("index/") + WithMdb(QFileInfo(m_definitionFile).fileName());
}

QString TTestDatabases::DataFile() const
{
    return m_appPath + QStringLiteral("data/") + WithMdb(QFileInfo(m_definitionFile).fileName());
}

QString TTestDatabases::TemplateFile(const QString& folder, const QString& typeKey) const
{
    // The type key comes from the definition's content and becomes part of a path under "test/",
    // so it passes IsPlainFileName before the path is built.
    if (!IsPlainFileName(typeKey))
        throw Exception(Utf8("获取配置文件时失败!"));
    return m_appPath + QStringLiteral("test/") + folder + QLatin1Char('/') + WithMdb(typeKey);
}

QString TTestDatabases::TypeKeyOfDefinition() const
{
    TKeyDisplayValue root;
    // Both a false return and any Exception from GetRootKDV end in the same message, so the caller
    // cannot tell an unreadable file from one without a TEST root.
    try {
        if (!GetRootKDV(m_definitionFile, QStringLiteral("TEST"), root))
            throw Exception(Utf8("获取配置文件时失败!"));
    } catch (const Exception&) {
        throw Exception(Utf8("获取配置文件时失败!"));
    }
    return root.GetValue();
}

bool TTestDatabases::CopyTemplate(const QString& templateFile, const QString& file)
{
    // mkpath also succeeds when the folder already exists. Copying is attempted only when the
    // target is absent, which is the only case where QFile::copy can succeed.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    if (!QFile::copy(templateFile, file))
        return false;
    // The template may be read-only; the copy is the test's own database.
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

void TTestDatabases::Open(IDB* index, IDB* data, IDB* report) const
{
    const QString indexFile = IndexFile();
    QString indexTemplate; // the template, when the file is copied from it now
    if (!QFileInfo::exists(indexFile)) {
        // The definition is read here, and again for the data file when both are missing; an
        // existing pair opens without reading it.
        indexTemplate = TemplateFile(QStringLiteral("index"), TypeKeyOfDefinition());
        if (!CopyTemplate(indexTemplate, indexFile))
            throw Exception(Utf8("试验索引文件无法创建!"));
    }
    // indexTemplate is still empty when the file already existed, which tells ConnectFailureCause
    // whether the file was just copied.
    if (!index->Connect(GetAccessStrConn(indexFile)))
        throw Exception(Utf8("连接试验索引文件失败!") + QLatin1Char(' ') + ConnectFailureCause({index}, indexFile, indexTemplate));
    const QString dataFile = DataFile();
    QString dataTemplate;
    if (!QFileInfo::exists(dataFile)) {
        dataTemplate = TemplateFile(QStringLiteral("data"), TypeKeyOfDefinition());
        if (!CopyTemplate(dataTemplate, dataFile))
            throw Exception(Utf8("试验文件无法创建!"));
    }
    const QString connection = GetAccessStrConn(dataFile);
    // When report is the same object as data it is connected once. If data fails, report is not
    // tried; both go to ConnectFailureCause.
    if (!data->Connect(connection) || (report != data && !report->Connect(connection)))
        throw Exception(Utf8("连接试验文件失败!") + QLatin1Char(' ') + ConnectFailureCause({data, report}, dataFile, dataTemplate));
}

} // namespace TestMethod
