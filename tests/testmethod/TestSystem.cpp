#include "TestSystem.h"

#include "db/DB.h"
#include "db/SysData.h"
#include "files/SysFunction.h"
#include "registry/IntfObj.h"
#include "startup/Startup.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace tmfakes {

namespace {
// Makes a database file from the statements of every .sql file of the folder, in name order.
void MakeDatabase(const QString& schemaFolder, const QString& file)
{
    const QString connection = QStringLiteral("testmethod-schema");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open()) << qPrintable(file);
        QDir folder(schemaFolder);
        for (const QString& name : folder.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            QFile sql(folder.filePath(name));
            ASSERT_TRUE(sql.open(QIODevice::ReadOnly));
            QString statement;
            for (const QString& line : QString::fromUtf8(sql.readAll()).split(QLatin1Char('\n'))) {
                if (line.trimmed().startsWith(QLatin1String("--")))
                    continue;
                statement += line + QLatin1Char('\n');
                if (line.trimmed().endsWith(QLatin1Char(';'))) {
                    QSqlQuery query(db);
                    ASSERT_TRUE(query.exec(statement)) << qPrintable(query.lastError().text());
                    statement.clear();
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}
} // namespace

void MainWindow::Initialize()
{
    sys().UnRegIntf(TIntfId::Of<IDialog>());
    dialogReg = RegUser<IDialog>(sys(), &dialog);
}

IDelegateEvent* MainWindow::GetEvent(int kind)
{
    if (kind == 2)
        return &displayRefreshed;
    if (kind == 3)
        return &protectEvent;
    return nullptr;
}

QString DefaultDefinitionSource()
{
    return QStringLiteral(OSTRANA_SOURCE_DIR "/data/test/xml/LUMO01.xml");
}

QString SchemaFolder(const QString& kind)
{
    return QStringLiteral(OSTRANA_SOURCE_DIR "/data/test/") + kind + QStringLiteral("/Lumo");
}

TestSystem::TestSystem(const std::function<void(TestSystem&)>& beforeStart)
{
    FreeSys();
    QDir root(m_dir.path());
    for (const char* folder : {"device/xml", "test/xml", "test/index", "test/data"})
        root.mkpath(QString::fromLatin1(folder));
    QFile::copy(QStringLiteral(OSTRANA_PROGRAM_DIR "/SysData.mdb"), Path(QStringLiteral("SysData.mdb")));
    QFile(Path(QStringLiteral("SysData.mdb"))).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    MakeDatabase(SchemaFolder(QStringLiteral("index")), Path(QStringLiteral("test/index/Lumo.mdb")));
    MakeDatabase(SchemaFolder(QStringLiteral("data")), Path(QStringLiteral("test/data/Lumo.mdb")));
    TSysRootIntfObj::SetProgramFolder(m_dir.path() + QLatin1Char('/'));
    if (beforeStart)
        beforeStart(*this);
    AfterLoadPackage(&window);
    sys().SysDB()->Connect(GetAccessStrConn(Path(QStringLiteral("SysData.mdb"))));
}

TestSystem::~TestSystem()
{
    machine.reset();
    BeforeUnLoadPackage();
    m_devicesReg.Release();
    window.dialogReg.Release();
    FreeSys();
    TSysRootIntfObj::SetProgramFolder(QString());
}

QString TestSystem::Path(const QString& relative) const
{
    return m_dir.filePath(relative);
}

QString TestSystem::WriteDefinition(const std::function<void(pugi::xml_node root)>& edit, const QString& name)
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_file(qPrintable(DefaultDefinitionSource())));
    if (edit)
        edit(document.document_element());
    const QString file = Path(QStringLiteral("test/xml/") + name);
    SaveXMLFile(document, file);
    return file;
}

Machine& TestSystem::InstallMachine(bool publishSpeed)
{
    machine = std::make_unique<Machine>(1, publishSpeed);
    m_devices = std::make_unique<DeviceManager>(&machine->device);
    sys().UnRegIntf(TIntfId::Of<IDeviceManager>());
    m_devicesReg = RegUser<IDeviceManager>(sys(), m_devices.get());
    return *machine;
}

pugi::xml_node DefinitionItem(pugi::xml_node root, const char* group, const char* key)
{
    pugi::xml_node groupNode = root.child("UITESTPARAM").find_child_by_attribute("key", group);
    return groupNode.find_child_by_attribute("key", key);
}

void SetAttr(pugi::xml_node node, const char* name, const QString& value)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a)
        a = node.append_attribute(name);
    a.set_value(value.toUtf8().constData());
}

} // namespace tmfakes
