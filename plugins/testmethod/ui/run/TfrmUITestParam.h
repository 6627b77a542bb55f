#pragma once

#include "plugins/testmethod/common/run/RunParamRows.h"
#include "plugins/testmethod/common/TestPanels.h"

#include "package/intf/BaseIntf.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QDialog;
class TParamAttrItem;

namespace Ui {
class TfrmUITestParam;
}

namespace TestMethod {

class TMethodTest;
class TNetworkSamples;

// The run panel of a test on the test screen: the group's parameters, the
// results of the blocks and of the group, run, stop and reset, the end of a
// group and the deletion of the last block, the environment parameters. The
// test hands it out for its run panel's key; the panel enrols with the test
// as it is made and leaves it as it goes. Closing frees it.
//
// Network mode (the exchange database Network/TransDataDB.mdb exists): a
// strip above the title fetches the samples waiting for a test ("获取编号");
// choosing one fills the group's parameters, a run needs one, and every
// finished block is handed over to the outside program.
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
    // True while a block runs: no value is taken then (TakeValue refuses).
    bool Running() const { return m_running; }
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

    // ---- network mode
    bool NetworkMode() const { return m_network != nullptr; }
    TNetworkSamples* Network() const { return m_network.get(); }
    // "获取编号": Getsynum.exe run to its end (a bounded wait), testnum read
    // into the sample box and its first row chosen. A failure is shown and
    // changes nothing.
    void FetchSampleNumbers();
    // A row of the sample box chosen (-1: none): its values into the
    // parameters; refused (the box back on the sample of the group) while
    // a group is under way.
    void ChooseSample(int index);
    // tmr1: testnum read again (without Getsynum.exe), as a fetch goes on.
    void RefreshSampleNumbers();
    // The hand-over of block (0-based) as SetBlockResult starts it, at once.
    void HandOverBlock(int block);
    // The texts of the sample box's entries (synum).
    QStringList SampleTexts() const;
    int SampleIndex() const;

    // Runs the modal dialogs the panel opens; tests replace it.
    std::function<int(QDialog&)> RunModal;

protected:
    // A value entered into a row: the item, the derived rows and the results
    // follow (a plug-in with other inputs adds its own). Refused while a
    // block runs: the row shows the item's value again.
    virtual void TakeValue(const QString& key, const QString& text);
    // The row of that key shows the value (nothing without such a row).
    void SetRowValue(const QString& key, const QString& value);

private:
    void BuildRows();
    void BuildNetwork();
    void FillSampleBox();
    void ShowSample(const QStringList& keys);
    void ShowUnit();
    void RunCommand();
    void OpenInfo();
    int RowOf(const QString& key) const;
    void RebuildResults(int blocks);
    void ResizeResults();
    void ShowShapes();
    // The rows of the record code's keys as the test holds them, with the shape, area and rate that follow.
    void ShowKeyValues();
    void FitGrids();
    void RefreshSDKN();
    void StartRecalc();
    void Command(const std::function<void()>& action);

    std::unique_ptr<Ui::TfrmUITestParam> ui;
    TMethodTest* m_test; // the owner; nullptr once the panel left it
    TParamAttrItem* m_params; // the test's PARAM group
    QString m_hint;           // ZH when the last block result was written
    bool m_editable = true;
    bool m_running = false;
    std::unique_ptr<TNetworkSamples> m_network; // network mode only
};

} // namespace TestMethod
