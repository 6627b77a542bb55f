#pragma once

#include "TestPanels.h"

#include "intf/BaseIntf.h"

#include <QWidget>

#include <memory>
#include <vector>

class TParamAttrItem;

namespace Ui {
class TfrmUITestParam;
}

namespace TestMethod {

class TMethodTest;

// One row of the run panel's parameter grid.
struct TRunParamRow
{
    QString Key;   // PARAM key, or "SDKN" / "SP0".."SP2" (rows without an item)
    QString Name;  // "参数名称"
    QString Used;  // the item's "used" attribute
    int Index = 0; // display order
};

// The run panel's rows for a PARAM group, in display order: every child
// whose "used" reads true; after "SD" given in MPa a row "SDKN" (its name
// with the first "MPA" replaced by "kN"); after "SS" the rows "SP0".."SP2"
// named "--". Rows of equal index keep the document's order.
std::vector<TRunParamRow> RunParamRows(TParamAttrItem* params);

// The run panel of a test on the test screen: the group's parameters, the
// results of the blocks and of the group, run, stop and reset, the end of a
// group and the deletion of the last block. The test hands it out for its
// run panel's key; the panel enrols with the test as it is made and leaves
// it as it goes. Closing frees it.
class TfrmUITestParam : public QWidget, public virtual IUI, public ITestRunPanel
{
    Q_OBJECT
public:
    explicit TfrmUITestParam(TMethodTest& test, QWidget* parent = nullptr);
    ~TfrmUITestParam() override;

    // ---- IUI
    IKeyDisplayValue* GetKDV() override { return nullptr; }
    QWidget* GetControl() override { return this; }
    // RefreshParams; true.
    bool LoadData() override;
    bool SaveData() override { return false; }
    // Commits a pending edit; true.
    bool CheckData() override;
    bool IsDisplay() override { return true; }
    // Leaves the test and closes; the panel frees itself.
    void CloseUI() override;

    // ---- ITestRunPanel
    void CommitEdit() override;
    void RefreshParams() override;
    void SetEditState(bool editable, bool running) override;
    void SetBlockResult(int block, const QString& text1, const QString& text2) override;
    void SetResultRow(int from, int to, const QString& text1, const QString& text2) override;
    void ClearResults() override;
    // Leaves the test and hides; a panel no host holds frees itself once
    // control returns to the event loop.
    void ReleasePanel() override;

    // A value entered into the row of that key (what the cell editors hand over).
    void ValueEdited(const QString& key, const QString& text);
    // The value shown in the row of that key; empty when there is none.
    QString RowValue(const QString& key) const;
    // The result text of a grid row (0-based) and column (1 or 2).
    QString ResultText(int row, int column) const;
    int ResultRows() const;
    bool ValuesEditable() const { return m_editable; }
    // The editor kind of a row: "pZH", "pCBB", "pEDIT", or empty (read-only).
    QString EditorFor(const QString& key) const;
    // The choices of a row's combo box.
    QStringList ChoicesFor(const QString& key) const;
    bool ChoicesFixed(const QString& key) const;
    // The result grid's menu as it opens: "删除第%d块试验数据" with the blocks done.
    void PrepareMenu();
    // miSingleDelete: the last block deleted after the test's question,
    // then, without asking again, every block before it that was never run.
    void DeleteLastBlock();

private:
    void BuildRows();
    int RowOf(const QString& key) const;
    void SetRowValue(const QString& key, const QString& value);
    void RebuildResults(int blocks);
    void ResizeResults();
    void ShowShapes();
    void RefreshSDKN();
    void StartRecalc();
    void Command(const std::function<void()>& action);
    void TakeValue(const QString& key, const QString& text);

    std::unique_ptr<Ui::TfrmUITestParam> ui;
    TMethodTest* m_test; // the owner; nullptr once the panel left it
    TParamAttrItem* m_params; // the test's PARAM group
    QString m_hint;           // ZH when the last block result was written
    bool m_editable = true;
};

} // namespace TestMethod
