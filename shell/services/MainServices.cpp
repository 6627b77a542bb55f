/*
 * Answers the plug-in service interfaces by handing each call to one of four helpers owned here.
 * Configuration calls go to TAPPConfig, wait-window calls to TWaitForms, report calls to
 * TfrmPrintSettings and online calls to TOnLine. The helpers are created in the constructor and
 * live exactly as long as this object, so no call ever finds one missing.
 */
#include "shell/services/MainServices.h"

#include "shell/report/TfrmPrintSettings.h"

#include "shell/services/AppConfig.h"
#include "shell/services/OnLine.h"
#include "shell/services/WaitForms.h"

// The same centreOn window goes to the wait windows and the print window; members are built in
// declaration order.
TMainServices::TMainServices(QWidget* centreOn)
    : m_appConfig(std::make_unique<TAPPConfig>())
    , m_waitForms(std::make_unique<TWaitForms>(centreOn))
    , m_onLine(std::make_unique<TOnLine>())
    , m_print(std::make_unique<TfrmPrintSettings>(centreOn))
{
}

// Defaulted here, where the helper types are complete, because the header only forward-declares
// them; the helpers go in reverse order, print window first and configuration last.
TMainServices::~TMainServices() = default;

QString TMainServices::GetValue(const QString& key)
{
    return m_appConfig->GetValue(key);
}

void TMainServices::SetValue(const QString& key, const QString& value)
{
    m_appConfig->SetValue(key, value);
}

bool TMainServices::GetList(const QString& key, QStringList& list)
{
    return m_appConfig->GetList(key, list);
}

int TMainServices::Reserved1()
{
    return 0;
}

int TMainServices::Reserved3()
{
    return 0;
}

// The id returned is the handle the other three wait calls take to reach the same window.
quint32 TMainServices::ShowWait(const QString& caption, int steps)
{
    return m_waitForms->ShowWait(caption, steps);
}

void TMainServices::SetWaitText(quint32 id, const QString& text)
{
    m_waitForms->SetWaitText(id, text);
}

void TMainServices::StepWait(quint32 id, const QString& text)
{
    m_waitForms->StepWait(id, text);
}

void TMainServices::CloseWait(quint32 id)
{
    m_waitForms->CloseWait(id);
}

// The job is moved on, so forwarding adds no reference of its own to the shared print data.
void TMainServices::Design(std::shared_ptr<TPrintData> job)
{
    m_print->Design(std::move(job));
}

void TMainServices::Preview(std::shared_ptr<TPrintData> job)
{
    m_print->Preview(std::move(job));
}

bool TMainServices::Print(std::shared_ptr<TPrintData> job)
{
    return m_print->Print(std::move(job));
}

bool TMainServices::GetOnLineList(QStringList& list)
{
    return m_onLine->GetOnLineList(list);
}

bool TMainServices::GetOnLineParams(const QString& name, QStringList& list)
{
    return m_onLine->GetOnLineParams(name, list);
}

bool TMainServices::SelectOnLine(const QString& name)
{
    return m_onLine->SelectOnLine(name);
}

// With no module selected, TOnLine answers 0 here and in DownloadParam.
int TMainServices::GetZHList(QStringList& groups, bool& flag)
{
    return m_onLine->GetZHList(groups, flag);
}

int TMainServices::DownloadParam(TEventType event, QStringList& fields)
{
    return m_onLine->DownloadParam(event, fields);
}

// errorText is written by the online service, which fills it itself when no module is selected.
void TMainServices::UpLoadParam(TEventType event, const QStringList& values, bool overwrite, QString& errorText)
{
    m_onLine->UpLoadParam(event, values, overwrite, errorText);
}
