/*
 * Stands in for the main window's interfaces. ShowStatus, ShowWait, Design and Preview record what
 * they receive as text, which tests read back in call order. Initialize and the report calls also
 * run optional hooks, and every other method does nothing or answers with an empty value, false,
 * zero or null.
 */
#pragma once

#include "package/intf/BaseIntf.h"
#include "package/intf/MainFormIntf.h"
#include "package/intf/OnLineIntf.h"
#include "package/intf/PrintIntf.h"
#include "package/intf/SysFormIntf.h"
#include "package/intf/WaitFormIntf.h"
#include "package/report/PrintData.h"

#include <QStringList>

#include <functional>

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
    // Initialize runs this hook; when it is unset, Initialize does nothing.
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
        // The first arg fills %1, and the second fills %2 and %3 together; for example,
        // ShowStatus(2, "Ready", true) records "2 Ready *".
        status << QStringLiteral("%1 %2%3").arg(panel).arg(text, bold ? QStringLiteral(" *") : QString());
    }
    IDelegateEvent* GetEvent(int) override { return nullptr; }
    QString GetValue(const QString&) override { return {}; }
    void SetValue(const QString&, const QString&) override {}
    bool GetList(const QString&, QStringList&) override { return false; }
    quint32 ShowWait(const QString& caption, int) override
    {
        waits << caption;
        // Every wait gets handle 1, and the calls that take a handle do nothing with it.
        return 1;
    }
    void SetWaitText(quint32, const QString&) override {}
    void StepWait(quint32, const QString&) override {}
    void CloseWait(quint32) override {}
    // The report jobs handed over, as "design <template>" and "preview <template>".
    QStringList reports;
    // Runs after the job is recorded, so a test can inspect the job's data.
    std::function<void(TPrintData&)> onReport;
    void Design(std::shared_ptr<TPrintData> job) override { Report(QStringLiteral("design "), *job); }
    void Preview(std::shared_ptr<TPrintData> job) override { Report(QStringLiteral("preview "), *job); }
    // Printing is not recorded and always reports failure.
    bool Print(std::shared_ptr<TPrintData>) override { return false; }
    bool GetOnLineList(QStringList&) override { return false; }
    bool GetOnLineParams(const QString&, QStringList&) override { return false; }
    bool SelectOnLine(const QString&) override { return false; }
    int GetZHList(QStringList&, bool&) override { return 0; }
    int DownloadParam(TEventType, QStringList&) override { return 0; }
    void UpLoadParam(TEventType, const QStringList&, bool, QString&) override {}

private:
    // Dereferences the job, so Design and Preview need a non-null pointer.
    void Report(const QString& kind, TPrintData& job)
    {
        reports << kind + job.ReportFile;
        if (onReport)
            onReport(job);
    }
};
