#pragma once

// The system around a device in the device tests: the main window's
// services (status bar and wait window, recorded), a recording dialog
// service, the managers of the start-up and the system tables of a scratch
// copy of SysData.mdb; and definitions made from the default one.

#include "ModelSupport.h"
#include "RecordingDialog.h"

#include "intf/MainFormIntf.h"
#include "intf/OnLineIntf.h"
#include "intf/PrintIntf.h"
#include "intf/SysFormIntf.h"
#include "intf/WaitFormIntf.h"
#include "registry/Registration.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#include <pugixml.hpp>

// The main window as a device sees it: status-bar texts as "panel text"
// (with " *" when highlighted), wait windows as their captions.
class TFakeMainWindow : public virtual IMainForm,
                        public virtual IAppConfig,
                        public virtual ISysForm,
                        public virtual IWaitForm,
                        public virtual IPrintReport,
                        public virtual IOnLine
{
public:
    QStringList status;
    QStringList waits;
    std::function<void()> onInitialize;

    void Initialize() override
    {
        if (onInitialize)
            onInitialize();
    }
    void Reserved1(int, int, int, int) override {}
    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    int Reserved3() override { return 0; }
    void ShowStatus(int panel, const QString& text, bool bold) override
    {
        status << QStringLiteral("%1 %2%3").arg(panel).arg(text, bold ? QStringLiteral(" *") : QString());
    }
    IDelegateEvent* GetEvent(int) override { return nullptr; }
    QString GetValue(const QString&) override { return {}; }
    void SetValue(const QString&, const QString&) override {}
    bool GetList(const QString&, QStringList&) override { return false; }
    quint32 ShowWait(const QString& caption, int) override
    {
        waits << caption;
        return 1;
    }
    void SetWaitText(quint32, const QString&) override {}
    void StepWait(quint32, const QString&) override {}
    void CloseWait(quint32) override {}
    void Design(std::shared_ptr<TPrintData>) override {}
    void Preview(std::shared_ptr<TPrintData>) override {}
    bool Print(std::shared_ptr<TPrintData>) override { return false; }
    bool GetOnLineList(QStringList&) override { return false; }
    bool GetOnLineParams(const QString&, QStringList&) override { return false; }
    bool SelectOnLine(const QString&) override { return false; }
    int GetZHList(QStringList&, bool&) override { return 0; }
    int DownloadParam(TEventType, QStringList&) override { return 0; }
    void UpLoadParam(TEventType, const QStringList&, bool, QString&) override {}
};

// sys() with the system tables, the managers a device registers with, the
// fake main window and the recording dialog, for as long as it lives.
class TDeviceStand
{
public:
    TDeviceStand();
    ~TDeviceStand();

    // A packed definition in the scratch folder, made from the default one
    // after edit (which may change the plain document); the root's value
    // becomes typeKey when one is given.
    QString Definition(const QString& name, const std::function<void(pugi::xml_document&)>& edit = {},
                       const QString& typeKey = QString());
    QString Folder() const { return m_dir.path(); }

    TFakeMainWindow window;
    fakes::RecordingDialog dialog;

private:
    TUnitTables m_units;
    QTemporaryDir m_dir;
    std::vector<TRegistration> m_registrations;
};

// An element of a definition document found by a path of keys below the
// root ("SAMPLELIST/SP00/CTRL/CTRL03"); fails the test when absent.
pugi::xml_node NodeByKeys(pugi::xml_document& document, const QString& path);
// The same in a packed definition file: the attribute's text.
QString FileValue(const QString& file, const QString& path, const char* attribute = "value");
// Loading timing small enough for the tests: replies awaited for at most
// 200 ms (queries 400 ms), contact lost after lostMs.
void FastTiming(pugi::xml_document& document, int lostMs = 10000);
