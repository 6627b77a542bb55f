#pragma once

#include "package/model/SettingsRows.h"
#include "package/registry/QuendaGlobal.h"

#include <QDialog>

#include <memory>

class QTableWidget;
class TParamAttrItem;
namespace Ui {
class TfrmParamGroup;
}

// A modal editor of one parameter group: one row per child (hidden key,
// "参数名称", "参数值"), switches as check boxes, the group's display text
// as title. "确定" checks every value first (a bad one keeps the editor
// open with the error naming the field), then sets the children, saves the
// group and does what the kind of group asks after a save; an error keeps
// the editor open. "取消" closes without saving.
//
// A derived editor calls FillGrid from its constructor.
class QUENDA_EXPORT TfrmParamGroup : public QDialog
{
    Q_OBJECT
public:
    ~TfrmParamGroup() override;

    // The "确定" button: true when saved and closed with OK.
    bool Confirm();
    // Types a value ("True"/"False" ticks a switch).
    void SetCellText(const QString& key, const QString& text);
    QString CellText(const QString& key) const;
    std::vector<TParamRow> Rows() const;
    QTableWidget* Grid() const;

protected:
    explicit TfrmParamGroup(QWidget* parent);

    // The group shown (borrowed); nullptr: no rows.
    virtual TParamAttrItem* Group() const = 0;
    // The caption of a child's row.
    virtual QString RowName(const TParamAttrItem& item) const = 0;
    virtual bool IsSwitch(const QString& key) const = 0;
    // The error naming the first bad value, empty when all may be saved.
    virtual QString Check(const std::vector<TParamRow>& rows) const;
    // Writes the group where it is kept; raises what fails.
    virtual void SaveGroup() = 0;
    // After the group is saved: false (with the error shown) keeps the editor open.
    virtual bool AfterSave();
    // The rows of the group's children, with their values.
    void FillGrid();

private:
    std::unique_ptr<Ui::TfrmParamGroup> ui;
};
