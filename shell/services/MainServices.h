#pragma once

#include "package/intf/BaseIntf.h"
#include "package/intf/OnLineIntf.h"
#include "package/intf/PrintIntf.h"
#include "package/intf/SysFormIntf.h"
#include "package/intf/WaitFormIntf.h"

#include <memory>

class QWidget;
class TAPPConfig;
class TOnLine;
class TfrmPrintSettings;
class TWaitForms;

// The services the main window offers the plug-ins besides IMainForm: the
// application configuration, the wait windows, the report service and the
// online service, each answered by an object owned here; ISysForm answers 0.
// The report service is the print window TfrmPrintSettings, made with the
// main window as its parent (it parents the preview, print and designer
// dialogs) and never shown itself.
// The main window derives from this class, so the registry finds every
// interface on the window itself.
class TMainServices : public virtual IAppConfig,
                      public virtual ISysForm,
                      public virtual IWaitForm,
                      public virtual IPrintReport,
                      public virtual IOnLine
{
public:
    // centreOn: the window the wait windows are centred on (borrowed).
    explicit TMainServices(QWidget* centreOn);
    ~TMainServices() override;
    TMainServices(const TMainServices&) = delete;
    TMainServices& operator=(const TMainServices&) = delete;

    // IAppConfig
    QString GetValue(const QString& key) override;
    void SetValue(const QString& key, const QString& value) override;
    bool GetList(const QString& key, QStringList& list) override;

    // ISysForm
    int Reserved1() override;
    int Reserved3() override;

    // IWaitForm
    quint32 ShowWait(const QString& caption, int steps) override;
    void SetWaitText(quint32 id, const QString& text) override;
    void StepWait(quint32 id, const QString& text) override;
    void CloseWait(quint32 id) override;

    // IPrintReport
    void Design(std::shared_ptr<TPrintData> job) override;
    void Preview(std::shared_ptr<TPrintData> job) override;
    bool Print(std::shared_ptr<TPrintData> job) override;

    // IOnLine
    bool GetOnLineList(QStringList& list) override;
    bool GetOnLineParams(const QString& name, QStringList& list) override;
    bool SelectOnLine(const QString& name) override;
    int GetZHList(QStringList& groups, bool& flag) override;
    int DownloadParam(TEventType event, QStringList& fields) override;
    void UpLoadParam(TEventType event, const QStringList& values, bool overwrite, QString& errorText) override;

    TAPPConfig& AppConfig() const { return *m_appConfig; }
    TWaitForms& WaitForms() const { return *m_waitForms; }
    TOnLine& OnLineService() const { return *m_onLine; }
    TfrmPrintSettings& PrintSettings() const { return *m_print; }

private:
    std::unique_ptr<TAPPConfig> m_appConfig;
    std::unique_ptr<TWaitForms> m_waitForms;
    std::unique_ptr<TOnLine> m_onLine;
    std::unique_ptr<TfrmPrintSettings> m_print;
};
