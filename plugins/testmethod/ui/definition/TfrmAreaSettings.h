#pragma once

#include "plugins/testmethod/ui/definition/ShapeRows.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmAreaSettings;
}

class TParamAttrItem;

namespace TestMethod {

// The shape editor over the shape list of a working tree (the PARAM item
// "SS"): one row per shape with its code, name, three parameters and area
// formula. "保存并退出" checks every row (CheckShapes; an error keeps the
// editor open), then replaces the item's children and closes with OK.
class TfrmAreaSettings : public QDialog
{
    Q_OBJECT
public:
    // shapes: borrowed, outlives the editor.
    explicit TfrmAreaSettings(TParamAttrItem& shapes, QWidget* parent = nullptr);
    ~TfrmAreaSettings() override;

    // "新增形状": an empty row, focused.
    void AddRow();
    // "删除形状": the focused row, when there is one.
    void DeleteRow();
    // "保存并退出": true when saved and closed with OK.
    bool SaveAndExit();
    // The focused shape's name; empty without rows.
    QString Result() const;

    // Cell access by row and column (0 code, 1 name, 2/3 SP0 name/value,
    // 4/5 SP1, 6/7 SP2, 8 formula).
    void SetCell(int row, int column, const QString& text);
    int RowCount() const;
    void FocusRow(int row);

private:
    std::vector<TShapeRow> Rows() const;
    QString Text(int row, int column) const;

    std::unique_ptr<Ui::TfrmAreaSettings> ui;
    TParamAttrItem& m_shapes;
};

} // namespace TestMethod
