#pragma once

#include "plugins/testmethod/common/print/PrintDataLayout.h"
#include "plugins/testmethod/common/print/PrintDataQuery.h"
#include "plugins/testmethod/common/print/ReportQueryRows.h"

#include "package/ui/BaseForm.h"

#include <memory>
#include <vector>

class QTableView;

namespace Ui {
class TfrmLumoPrintQuery;
}

namespace TestMethod {

class TMethodTest;

// "报表查询": the groups the test has stored, listed by group number and
// test date, newest first; a group's report previewed (or printed) or
// opened in the template editor; one group or all listed ones deleted from
// both databases; the grid's columns arranged in "字段设置" and kept in
// the definition's QUERYFIELD. Every filter value reaches the query as a
// bound parameter. Commands that read the current row do nothing on an
// empty grid; a command that raises shows its error. A delete that fails,
// in either database, lists the groups again, so the grid shows what is
// stored. "全部删除" deletes the listed groups in one go (one transaction
// per database); stopped by a group that cannot be deleted, the groups
// before it are gone and the rest stay.
class TfrmLumoPrintQuery : public TfrmBaseForm
{
    Q_OBJECT
public:
    // test: the owner, borrowed; its databases are open.
    explicit TfrmLumoPrintQuery(TMethodTest& test, QWidget* parent = nullptr);
    ~TfrmLumoPrintQuery() override;

    // Shows the window over the test modally until it closes.
    static void Execute(TMethodTest& test);

    QTableView* Grid() const;
    // The rows the grid lists.
    const TReportQueryRows& Rows() const { return m_rows; }
    // The grid column of the field ("gbc" + field), -1 when none.
    int ColumnOf(const QString& field) const;
    // The columns in the grid's order, as the layout would save them.
    std::vector<TQueryColumn> GridColumns() const;
    bool HasSavedLayout() const { return m_savedLayout; }
    // The filter strip: group numbers (texts, empty: no bound) and days
    // (an invalid date empties its edit: no bound).
    void SetFilter(const QString& groupFrom, const QString& groupTo, const QDate& from, const QDate& to);
    TReportFilter Filter() const;

    void actQueryExecute();
    void actPrintExecute();
    void actSettingsExecute();
    void actDelExecute();
    void actBatDelExecute();
    void actFieldSettingsExecute();
    // What "字段设置" does on OK with these rows: each applied to its column
    // (caption, band index, column index, width, visible), then the layout
    // saved into the definition file ("保存失败!" when it cannot be).
    void ApplyFieldSettings(const std::vector<TQueryColumn>& rows);

private:
    void BuildToolBar();
    void ApplyLayout();
    void ShowColumns();
    void FitToColumns();
    // The record code (bm) a row was listed with, whatever its cells show; empty for no row.
    QString RowCode(int row) const;
    // The code of the current row; empty on an empty grid.
    QString CurrentCode() const;
    // The current row; 0 when none is current.
    int CurrentRow() const;
    QString DefinitionFile() const;
    // Deletes the stored groups of the codes, listed from that row on, and
    // their rows; a failure lists the groups again and raises.
    void DeleteRows(int first, const QStringList& codes);

    std::unique_ptr<Ui::TfrmLumoPrintQuery> ui;
    TMethodTest& m_test;
    QString m_key;
    std::vector<TQueryColumn> m_columns; // grid column i shows m_columns[i]
    bool m_savedLayout = false;
    TReportQueryRows m_rows; // what the grid lists (qry1)
};

} // namespace TestMethod
