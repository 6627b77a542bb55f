#pragma once

#include "plugins/testmethod/ui/run/NewGroupRows.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmNewTest;
}

namespace TestMethod {

class TMethodTest;

// The new-group dialog "新建一组": the used PARAM items of the test, the
// group number proposed, a choice list's values offered in a box (a fixed
// list for "key" items), the shape's three parameters under its row.
// The group number offers the online group numbers when the test has
// them (only those when the module's list is closed).
// "确定" accepts only a record code that the test's data does not hold yet;
// the caller applies the rows (Apply) after OK.
class TfrmNewTest : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNewTest(TMethodTest& test, QWidget* parent = nullptr);
    ~TfrmNewTest() override;

    // The cells into the rows, the record code built and checked; closes
    // with OK when the group is new, else shows why and stays open.
    bool Confirm();
    // The rows' values into the test's parameters (after OK).
    void Apply();
    TNewGroupRows& Rows() { return m_rows; }
    // The text shown in the value cell of the row with that key.
    QString CellText(const QString& key) const;
    // Types a text into the value cell of that key (a choice box picks it).
    void SetCellText(const QString& key, const QString& text);

    // Opens the dialog modally over the test; true when the operator
    // confirmed it and its values were applied.
    static bool Execute(TMethodTest& test);

private:
    void FillGrid();
    void GroupNumberBox(int row, const QString& value);
    void ShapeChosen(const QString& name);
    void ShowShapeRows();
    void ReadGrid();

    std::unique_ptr<Ui::TfrmNewTest> ui;
    TMethodTest& m_test;
    TNewGroupRows m_rows;
};

} // namespace TestMethod
