#pragma once

// The system a test plug-in runs in, for the tests: the services and
// managers of the start-up over a scratch program folder (with the system
// database, the test templates and a definition), a main window that records
// its status bar and owns the two events a test attaches to, a recording
// dialog service, and the loading machine of FakeMachine.h.

#include "tests/testmethod/FakeMachine.h"
#include "tests/support/RecordingDialog.h"

#include "package/model/DelegateEvent.h"
#include "package/registry/Sys.h"

#include <QMap>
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

class MainWindow : public virtual IMainForm,
                   public virtual IAppConfig,
                   public virtual ISysForm,
                   public virtual IWaitForm,
                   public virtual IPrintReport,
                   public virtual IOnLine
{
public:
    fakes::RecordingDialog dialog;
    QMap<int, QString> status; // the newest text of each status panel
    TDelegateEvent displayRefreshed; // event 2
    TDelegateEvent protectEvent;     // event 3

    void Initialize() override;
    void Reserved1(int, int, int, int) override {}
    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    int Reserved3() override { return 0; }
    void ShowStatus(int panel, const QString& text, bool) override { status[panel] = text; }
    IDelegateEvent* GetEvent(int kind) override;
    QString GetValue(const QString&) override { return {}; }
    void SetValue(const QString&, const QString&) override {}
    bool GetList(const QString&, QStringList&) override { return false; }
    quint32 ShowWait(const QString&, int) override { return 0; }
    void SetWaitText(quint32, const QString&) override {}
    void StepWait(quint32, const QString&) override {}
    void CloseWait(quint32) override {}
    // The report requests, each as "design", "preview" or "print", and the last job.
    QStringList reports;
    std::shared_ptr<TPrintData> reportJob;
    void Design(std::shared_ptr<TPrintData> job) override { Report("design", std::move(job)); }
    void Preview(std::shared_ptr<TPrintData> job) override { Report("preview", std::move(job)); }
    bool Print(std::shared_ptr<TPrintData> job) override
    {
        Report("print", std::move(job));
        return false;
    }
    bool GetOnLineList(QStringList&) override { return false; }
    bool GetOnLineParams(const QString&, QStringList&) override { return false; }
    bool SelectOnLine(const QString&) override { return false; }
    int GetZHList(QStringList&, bool&) override { return 0; }
    int DownloadParam(TEventType, QStringList&) override { return 0; }
    void UpLoadParam(TEventType, const QStringList&, bool, QString&) override {}

    TRegistration dialogReg;

private:
    void Report(const char* kind, std::shared_ptr<TPrintData> job)
    {
        reports << QString::fromLatin1(kind);
        reportJob = std::move(job);
    }
};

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
