#pragma once

#include "package/ui/BaseForm.h"

#include <memory>

class QTableWidget;

namespace Ui {
class TfrmUnitSelect;
}

// The unit chooser: the units of the system table UnitList with their
// types, narrowed by a type ("单位类型", cbbType; the empty first entry
// means all) and a text found in the name, English name or sign ("单位名称",
// teName) by "查询". "确定" or a double click closes it with OK when a row is
// focused; the results are that unit's id and its type id.
class QUENDA_EXPORT TfrmUnitSelect : public TfrmBaseForm
{
    Q_OBJECT
public:
    explicit TfrmUnitSelect(QWidget* parent = nullptr);
    ~TfrmUnitSelect() override;

    QTableWidget* Grid() const;
    // The focused unit's id and type id (empty when none is focused).
    QString UnitId() const;
    QString UnitTypeId() const;

    // Fills the grid; a failing query is shown as an error and leaves it empty.
    void btnQueryClick();
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillTypes();
    QString Cell(int column) const;

    std::unique_ptr<Ui::TfrmUnitSelect> ui;
    bool m_filled = false;
};
