#pragma once

#include "plugins/testmethod/kelt/OnlineSelection.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmOnLineSelect;
}

namespace TestMethod {

// "联网试样编号选择": the samples the online module offers with the group
// numbers, one column per field; the operator picks one row. A column is
// made for every field the module lists.
class TfrmOnLineSelect : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOnLineSelect(QWidget* parent = nullptr);
    ~TfrmOnLineSelect() override;

    // The grid filled from the selection, the form sized to its width.
    void FillOnlineSelect(const TOnlineSelection& selection);
    // btn3 (and a double click in the grid): closes with OK when the grid holds a row.
    void btn3Click();
    // The focused row's cell of a column; empty without a focused row.
    QString FocusedCell(int column) const;
    int FocusedRow() const;
    void SetFocusedRow(int row);

private:
    std::unique_ptr<Ui::TfrmOnLineSelect> ui;
};

} // namespace TestMethod
