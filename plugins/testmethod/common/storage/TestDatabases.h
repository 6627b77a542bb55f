#pragma once

#include <QString>

class IDB;

namespace TestMethod {

// The per-test databases of a test definition file: AppPath + "index/" and
// AppPath + "data/" + the definition's file name with the extension ".mdb".
// A missing one is copied from the template of the definition's test type:
// AppPath + "test/index/" or "test/data/" + the type key (the plug-in's
// module file name) with the extension ".mdb".
class TTestDatabases
{
public:
    // appPath: the program folder, ending in "/". definitionFile: the test's definition.
    TTestDatabases(const QString& appPath, const QString& definitionFile);

    QString IndexFile() const;
    QString DataFile() const;
    // The template of that folder ("index" or "data") for the type key; the
    // type key must be a plain file name ("Lumo.so"), else raises "获取配置文件时失败!".
    QString TemplateFile(const QString& folder, const QString& typeKey) const;

    // Makes the missing files from the templates and connects index to the
    // index database and data and report to the data database (the report
    // connection only when it is another object). Raises "获取配置文件时失败!",
    // "试验索引文件无法创建!", "连接试验索引文件失败!", "试验文件无法创建!" or
    // "连接试验文件失败!"; the last two followed by the file and the cause
    // ("<file>: 文件已损坏 (file is not a database ...)"). A file copied
    // from its template now that does not connect is deleted, and the
    // template is the file named.
    void Open(IDB* index, IDB* data, IDB* report) const;

private:
    QString TypeKeyOfDefinition() const;
    static bool CopyTemplate(const QString& templateFile, const QString& file);

    QString m_appPath;
    QString m_definitionFile;
};

} // namespace TestMethod
