#pragma once

#include "shell/admin/units/UnitEditor.h"
#include "package/ui/BaseForm.h"

#include <memory>

namespace Ui {
class TfrmUnitSettings;
}
class IDB;
class QTreeWidgetItem;

// The unit dialog: unit types on the left, the units of the selected type on
// the right with the type's base unit in every row. New/change/delete of
// types and units wait in the editor until "保存" writes them; "保存并退出"
// writes and closes; closing otherwise discards them.
class TfrmUnitSettings : public TfrmBaseForm
{
    Q_OBJECT
public:
    // db: the system database (borrowed).
    explicit TfrmUnitSettings(IDB& db, QWidget* parent = nullptr);
    ~TfrmUnitSettings() override;

    TUnitEditor& Editor() const { return *m_editor; }

private:
    void act1Click();
    void act2Click();
    void act3Click();
    void act4Click();
    void act5Click();
    void act6Click();
    void act7Click();
    void act8Click();
    bool Save();
    // The selection handling of a type node: base-unit label and the unit grid.
    void TypeSelected();
    QTreeWidgetItem* AddNode(const TUnitType& type);
    bool SelectedType(TUnitType& type) const;
    bool FocusedUnit(TUnitData& unit) const;

    std::unique_ptr<Ui::TfrmUnitSettings> ui;
    std::unique_ptr<TUnitEditor> m_editor;
    QString m_baseLabel; // of the selected type
};
