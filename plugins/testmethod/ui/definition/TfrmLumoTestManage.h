#pragma once

#include "plugins/testmethod/common/online/OnlineMatching.h"
#include "plugins/testmethod/common/definition/TestDefinitionEditor.h"

#include "package/intf/BaseIntf.h"
#include "package/model/ParamAttrItem.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TfrmLumoTestManage;
}

class QComboBox;

namespace TestMethod {

// The configuration editor of one test definition file, hosted by the main
// program's test management as a settings panel: the PARAM items with their
// choice lists and shapes, the result rule and curve treatment, the force
// and control channels (the force choice leaves out the test's own channels,
// so none can become its own source), the category, the system unit and the
// online settings. CheckData refuses incomplete settings with the error of
// the first gap; SaveData writes the settings into the file, leaving every
// other part as the file has it. The file is read and written by a
// TTestDefinitionEditor; the panel shows its settings and trees.
class TfrmLumoTestManage : public QWidget, public virtual IUI
{
    Q_OBJECT
public:
    // owner: the test type, answered by GetKDV (borrowed).
    explicit TfrmLumoTestManage(IKeyDisplayValue* owner, QWidget* parent = nullptr);
    ~TfrmLumoTestManage() override;

    void SetFileName(const QString& fileName) { m_fileName = fileName; }

    // ---- IUI
    IKeyDisplayValue* GetKDV() override { return m_owner; }
    QWidget* GetControl() override { return this; }
    // False when the file is missing or unreadable; else the controls filled.
    bool LoadData() override;
    // False when the file is missing; else the settings written (packed, the
    // file replaced whole through a temporary file).
    bool SaveData() override;
    bool CheckData() override;
    bool IsDisplay() override { return false; }
    void CloseUI() override;

    // The unit text of a unit type id and unit id, as the unit field shows it.
    static QString UnitText(const QString& typeId, const QString& unitId);

    // ---- the grid and the ellipsis buttons (also for tests)
    TParamAttrItem* WorkItem(const QString& key) const;
    QString CellText(const QString& key, int column) const;
    void SetCellText(const QString& key, int column, const QString& text);
    // "参数默认值" ellipsis of a row: the shape editor for SS, else the
    // choice-list editor, opened through EditList; then the row follows.
    void EditRowList(const QString& key);
    // Opens a list editor over the item; true on "保存并退出", with its result.
    // Replaceable for tests; by default the real modal editors.
    std::function<bool(TParamAttrItem& item, bool shapes, QString& result)> EditList;
    // "系统单位" ellipsis: the unit chooser; true on OK with the unit taken.
    std::function<bool(QString& typeId, QString& unitId)> ChooseUnit;
    void EditUnit();
    // "字段匹配": the option lists filled and the field matching opened on
    // the ONLINE tree (through MatchFields); on OK its children are written
    // as ITEM elements when the file is saved.
    void FieldMatch();
    // Opens the field matching over the lists and the tree; true on OK.
    // Replaceable for tests; by default the modal "联网匹配".
    std::function<bool(TOnlineMatching& matching, TParamAttrItem& online)> MatchFields;
    TParamAttrItem* OnlineTree() const { return m_definition.Online(); }
    const TTestDefinitionEditor& Definition() const { return m_definition; }

    QComboBox* Box(const char* name) const;

private:
    void FillLists();
    void FillGrid();
    void LoadResult();
    void LoadOnline();
    // The controls' values into the definition's settings; the grid's rows.
    void TakeSettings();
    std::vector<TParamRowEdit> GridRows() const;
    void CurveChanged();
    // The first bad number of the grid or the curve value, named; empty when none.
    QString CheckGrid() const;
    int RowOf(const QString& key) const;
    void ShowUnit();

    std::unique_ptr<Ui::TfrmLumoTestManage> ui;
    IKeyDisplayValue* m_owner;
    QString m_fileName;
    TTestDefinitionEditor m_definition;
    TOnlineMatching m_matching; // its option lists, kept while the editor is open
};

} // namespace TestMethod
