#pragma once

// The system a test plug-in runs in, for the tests: the services and
// managers of the start-up over a scratch program folder (with the system
// database, the test templates and a definition), a main window that records
// its status bar and owns the two events a test attaches to and a recording
// dialog service (tests/support/FakeMainWindow.h), and the loading machine
// of FakeMachine.h.

#include "tests/testmethod/FakeMachine.h"
#include "tests/support/FakeMainWindow.h"

#include "package/registry/Sys.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <ostream>

// Texts print as themselves in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace tmfakes {

// The main window: the shared recording one, with its dialog service and events.
using MainWindow = fakes::FakeMainWindow;

// The default definition's plain source in the repository.
QString DefaultDefinitionSource();

class TestSystem
{
public:
    // Starts the system over a fresh scratch program folder holding copies of
    // the build's SysData.mdb and the templates of both plug-ins (test/index, test/data);
    // beforeStart runs on the folder before the start-up reads it.
    explicit TestSystem(const std::function<void(TestSystem&)>& beforeStart = {});
    ~TestSystem();
    TestSystem(const TestSystem&) = delete;
    TestSystem& operator=(const TestSystem&) = delete;

    QString Path(const QString& relative) const;
    // The default definition, edited by the routine, packed into test/xml/<name>.
    QString WriteDefinition(const std::function<void(pugi::xml_node root)>& edit = {},
                            const QString& name = QStringLiteral("LUMO01.xml"));
    // Publishes the machine and puts its device into the device manager.
    Machine& InstallMachine(bool publishSpeed = true);

    MainWindow window;
    std::unique_ptr<Machine> machine;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DeviceManager> m_devices;
    TRegistration m_devicesReg;
};

// The PARAM item (or any item of the tree) with that key under the root's UITESTPARAM.
pugi::xml_node DefinitionItem(pugi::xml_node root, const char* group, const char* key);
void SetAttr(pugi::xml_node node, const char* name, const QString& value);

} // namespace tmfakes
