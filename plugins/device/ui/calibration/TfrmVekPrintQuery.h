#pragma once

#include "package/ui/BaseForm.h"

#include <memory>

class QTableWidget;
class TVekTest;

namespace Ui {
class TfrmVekPrintQuery;
}

// The window "报表查询" of a calibration run: the records of its channel by
// group number and date of the save, newest first; a record's report
// previewed or designed through the report service with the channel's
// record template; one record or all listed ones deleted from both files.
// Every filter value reaches the query as a bound parameter.
class TfrmVekPrintQuery : public TfrmBaseForm
{
    Q_OBJECT
public:
    // run: the owner, borrowed; its record files are open.
    explicit TfrmVekPrintQuery(TVekTest& run, QWidget* parent = nullptr);
    ~TfrmVekPrintQuery() override;
    // The window over the run, modal over the main window (a window of its
    // own without one) until it closes.
    static void Execute(TVekTest& run);

    QTableWidget* Grid() const;
    // The filter: group numbers from .. to (texts, empty: no bound), dates
    // of the save from .. to (whole days). The dates bound the query only
    // while the date filter is on (chkDate "试验日期:", on when the window
    // opens with the last month); off, records of any date are listed.
    void SetFilter(const QString& groupFrom, const QString& groupTo, const QDate& from, const QDate& to);
    void SetDateFilter(bool on);
    bool DateFilter() const;

    void actQueryExecute();
    void actPrintExecute();
    void actSettingsExecute();
    void actDelExecute();
    void actBatDelExecute();

private:
    void BuildToolBar();
    // The code (bm) of the current row; empty on an empty list.
    QString CurrentCode() const;

    std::unique_ptr<Ui::TfrmVekPrintQuery> ui;
    TVekTest& m_run;
};
