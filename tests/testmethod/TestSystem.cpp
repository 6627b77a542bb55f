/*
 * Builds the scratch program folder and starts and stops the system over it. The constructor
 * renews sys(), creates the folders and copies the databases. It then points the program folder at
 * the scratch directory, runs beforeStart, runs the start-up with the recording window and
 * connects the system database. The destructor undoes these steps: it drops the machine, unloads,
 * releases both registrations and renews sys() again. WriteDefinition and InstallMachine are meant
 * to be called on a constructed system; InstallMachine puts its own device manager in place of the
 * one the start-up registered.
 */
#include "tests/testmethod/TestSystem.h"

#include "package/db/DB.h"
#include "package/db/SysData.h"
#include "package/files/SysFunction.h"
#include "package/registry/IntfObj.h"
#include "package/startup/Startup.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tmfakes {

namespace {
// A file of the build's program folder copied into the scratch folder, writable.
void CopyInstalled(const QString& relative, const QString& to)
{
    // OSTRANA_PROGRAM_DIR is a string literal joined at compile time; a failed copy makes
    // ASSERT_TRUE return from this helper only, so the constructor goes on.
    const QString from = QStringLiteral(OSTRANA_PROGRAM_DIR "/") + relative;
    ASSERT_TRUE(QFile::copy(from, to)) << qPrintable(from);
    // QFile::copy carries over the installed file's permissions, so the copy is made writable for
    // the owner because the databases are written during a case.
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}
} // namespace

QString DefaultDefinitionSource()
{
    return QStringLiteral(OSTRANA_SOURCE_DIR "/data/test/xml/LUMO01.xml");
}

TestSystem::TestSystem(const std::function<void(TestSystem&)>& beforeStart)
{
    // A fresh sys() before anything else, so no service or state of an earlier case is seen.
    RenewSys();
    QDir root(m_dir.path());
    for (const char* folder : {"device/xml", "test/xml", "test/index", "test/data"})
        root.mkpath(QString::fromLatin1(folder));
    for (const char* file : {"SysData.mdb", "test/index/Lumo.mdb", "test/data/Lumo.mdb", "test/index/Kelt.mdb",
                             "test/data/Kelt.mdb"})
        CopyInstalled(QString::fromLatin1(file), Path(QString::fromLatin1(file)));
    // The start-up reads the program folder from here, so this must come before AfterLoadPackage.
    TSysRootIntfObj::SetProgramFolder(m_dir.path() + QLatin1Char('/'));
    // beforeStart sees the folder with its copies already in place, but before the start-up has
    // read it.
    if (beforeStart)
        beforeStart(*this);
    AfterLoadPackage(&window);
    sys().SysDB()->Connect(GetAccessStrConn(Path(QStringLiteral("SysData.mdb"))));
}

TestSystem::~TestSystem()
{
    // The machine goes first, so its channel registrations leave the managers before the package
    // unloads.
    machine.reset();
    BeforeUnLoadPackage();
    m_devicesReg.Release();
    window.dialogReg.Release();
    // A second renewal leaves an empty sys() for the next case.
    RenewSys();
}

QString TestSystem::Path(const QString& relative) const
{
    return m_dir.filePath(relative);
}

QString TestSystem::WriteDefinition(const std::function<void(pugi::xml_node root)>& edit, const QString& name)
{
    pugi::xml_document document;
    // EXPECT rather than ASSERT: a failed load is reported, but an empty document is still edited
    // and written.
    EXPECT_TRUE(document.load_file(qPrintable(DefaultDefinitionSource())));
    if (edit)
        edit(document.document_element());
    const QString file = Path(QStringLiteral("test/xml/") + name);
    // The same name by default, so each call overwrites the previous definition.
    SaveXMLFile(document, file);
    return file;
}

Machine& TestSystem::InstallMachine(bool publishSpeed)
{
    machine = std::make_unique<Machine>(1, publishSpeed);
    m_devices = std::make_unique<DeviceManager>(&machine->device);
    // Whatever device manager the start-up registered is removed, so the fake one is the one
    // found.
    sys().UnRegIntf(TIntfId::Of<IDeviceManager>());
    m_devicesReg = RegUser<IDeviceManager>(sys(), m_devices.get());
    return *machine;
}

pugi::xml_node DefinitionItem(pugi::xml_node root, const char* group, const char* key)
{
    // On a missing group the null node's lookup yields a null node, which the caller gets instead
    // of a failure.
    pugi::xml_node groupNode = root.child("UITESTPARAM").find_child_by_attribute("key", group);
    return groupNode.find_child_by_attribute("key", key);
}

void SetAttr(pugi::xml_node node, const char* name, const QString& value)
{
    pugi::xml_attribute a = node.attribute(name);
    // The attribute is appended only when absent; on a null node both steps do nothing.
    if (!a)
        a = node.append_attribute(name);
    a.set_value(value.toUtf8().constData());
}

} // namespace tmfakes
