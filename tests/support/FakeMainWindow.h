#pragma once

// The main window as the start-up, the device and the test plug-ins see it
// through its six interfaces, recording what they ask of it: status-bar
// texts, wait windows and report jobs. It owns the two events a test
// attaches to, and a recording dialog service that Initialize puts in place
// of the real one (as the real window's start-up does with its own).

#include "tests/support/RecordingDialog.h"

#include "package/intf/BaseIntf.h"
#include "package/intf/MainFormIntf.h"
#include "package/intf/OnLineIntf.h"
#include "package/intf/PrintIntf.h"
#include "package/intf/SysFormIntf.h"
#include "package/intf/WaitFormIntf.h"
#include "package/model/DelegateEvent.h"
#include "package/registry/Registration.h"
#include "package/registry/Sys.h"
#include "package/report/PrintData.h"

#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>

namespace fakes {

class FakeMainWindow : public virtual IMainForm,
                       public virtual IAppConfig,
                       public virtual ISysForm,
                       public virtual IWaitForm,
                       public virtual IPrintReport,
                       public virtual IOnLine
{
public:
    // Status-bar texts in order as "panel text", " *" added when highlighted.
    QStringList statusLog;
    // Wait windows by caption, in the order they were opened.
    QStringList waits;
    // Report requests as "design <template>", "preview <template>" and
    // "print <template>"; the last job; Print's answer.
    QStringList reports;
    std::shared_ptr<TPrintData> reportJob;
    std::function<void(TPrintData&)> onReport;
    bool printAnswer = false;
    // Put in place of the dialog service by Initialize.
    RecordingDialog dialog;
    TRegistration dialogReg;
    int initialized = 0;
    std::function<void()> onInitialize; // runs at the end of Initialize
    TDelegateEvent displayRefreshed;    // event 2
    TDelegateEvent protectEvent;        // event 3

    // The newest text of a status panel (empty when none was shown).
    QString Status(int panel) const { return m_newest.value(panel); }
    // The kinds of the report requests in order ("preview", "print", "design").
    QStringList ReportKinds() const
    {
        QStringList kinds;
        for (const QString& report : reports)
            kinds << report.section(QLatin1Char(' '), 0, 0);
        return kinds;
    }

    void Initialize() override
    {
        ++initialized;
        sys().UnRegIntf(TIntfId::Of<IDialog>());
        dialogReg = RegUser<IDialog>(sys(), &dialog);
        if (onInitialize)
            onInitialize();
    }
    void Reserved1(int, int, int, int) override {}
    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; } // both IMainForm's and ISysForm's
    int Reserved3() override { return 0; }
    void ShowStatus(int panel, const QString& text, bool bold) override
    {
        statusLog << QStringLiteral("%1 %2%3").arg(panel).arg(text, bold ? QStringLiteral(" *") : QString());
        m_newest[panel] = text;
    }
    IDelegateEvent* GetEvent(int kind) override
    {
        if (kind == 2)
            return &displayRefreshed;
        if (kind == 3)
            return &protectEvent;
        return nullptr;
    }
    QString GetValue(const QString&) override { return {}; }
    void SetValue(const QString&, const QString&) override {}
    bool GetList(const QString&, QStringList&) override { return false; }
    quint32 ShowWait(const QString& caption, int) override
    {
        waits << caption;
        return quint32(waits.size());
    }
    void SetWaitText(quint32, const QString&) override {}
    void StepWait(quint32, const QString&) override {}
    void CloseWait(quint32) override {}
    void Design(std::shared_ptr<TPrintData> job) override { Report(QStringLiteral("design"), std::move(job)); }
    void Preview(std::shared_ptr<TPrintData> job) override { Report(QStringLiteral("preview"), std::move(job)); }
    bool Print(std::shared_ptr<TPrintData> job) override
    {
        Report(QStringLiteral("print"), std::move(job));
        return printAnswer;
    }
    bool GetOnLineList(QStringList&) override { return false; }
    bool GetOnLineParams(const QString&, QStringList&) override { return false; }
    bool SelectOnLine(const QString&) override { return false; }
    int GetZHList(QStringList&, bool&) override { return 0; }
    int DownloadParam(TEventType, QStringList&) override { return 0; }
    void UpLoadParam(TEventType, const QStringList&, bool, QString&) override {}

private:
    void Report(const QString& kind, std::shared_ptr<TPrintData> job)
    {
        reports << kind + QLatin1Char(' ') + (job ? job->ReportFile : QString());
        reportJob = std::move(job);
        if (onReport && reportJob)
            onReport(*reportJob);
    }

    QMap<int, QString> m_newest;
};

} // namespace fakes
