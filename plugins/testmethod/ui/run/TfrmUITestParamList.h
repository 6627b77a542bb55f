#pragma once

#include "plugins/testmethod/ui/definition/ParamChecks.h"

#include "package/intf/BaseIntf.h"

#include <QWidget>

#include <array>
#include <memory>

namespace Ui {
class TfrmUITestParamList;
}

class QTableWidget;

namespace TestMethod {

class TMethodTest;

// The test-parameter list: the run parameters of the test (the first item of
// TESTPARAMLIST) on four pages by key, opening on "破碎判断参数". Switches
// are check boxes; TP03, TP04 and TP05 open the GROUP, SPEED and PROTECT
// editors. A settings panel of the main program: CheckData refuses a value
// that must be a number and is not, naming the field; SaveData writes the
// list into the definition file. Hosted by the container dialog, which
// closes it (CloseUI) before the test goes.
class TfrmUITestParamList : public QWidget, public virtual IUI
{
    Q_OBJECT
public:
    explicit TfrmUITestParamList(TMethodTest& test, QWidget* parent = nullptr);
    ~TfrmUITestParamList() override;

    // ---- IUI
    IKeyDisplayValue* GetKDV() override { return nullptr; }
    QWidget* GetControl() override { return this; }
    // Every item's value into its row; true.
    bool LoadData() override;
    // The rows into the items and TESTPARAMLIST into the file; false (with
    // the error shown) when the values are refused or the file not written.
    bool SaveData() override;
    // Every value that must be a number is one; else the error naming it, and false.
    bool CheckData() override;
    bool IsDisplay() override { return false; }
    void CloseUI() override;

    // The page grid holding that key; nullptr for a key not shown.
    QTableWidget* GridOf(const QString& key) const;
    QString CellText(const QString& key) const;
    void SetCellText(const QString& key, const QString& text);
    int CurrentPage() const;

    // The editors opened by the three buttons (modal; tests stand in for them).
    std::function<void(TMethodTest&, const QString& key)> OpenGroupEditor;

private:
    void FillGrids();
    void AddRow(QTableWidget* grid, const QString& key, const QString& name);
    std::vector<TParamRow> Rows() const;
    static void OpenEditor(TMethodTest& test, const QString& key);

    std::unique_ptr<Ui::TfrmUITestParamList> ui;
    TMethodTest& m_test;
    std::array<QTableWidget*, 4> m_grids{};
};

} // namespace TestMethod
