#pragma once

#include "plugins/testmethod/common/print/PrintDataLayout.h"

#include <QDialog>

#include <memory>
#include <vector>

class QTableWidget;

namespace Ui {
class TfrmQueryFieldSettings;
}

namespace TestMethod {

// "字段设置": the report query's columns as rows, sorted by "序号" (the
// column index): "编号" (the field, read-only), "参数名称" (the caption),
// a hidden band index, "序号", "宽度" and "显示" (a check box), all but the
// field editable. "确定" closes with OK, "取消" cancels.
class TfrmQueryFieldSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmQueryFieldSettings(QWidget* parent = nullptr);
    ~TfrmQueryFieldSettings() override;

    // One row per column, in the order given; shown sorted by column index.
    void SetColumns(const std::vector<TQueryColumn>& columns);
    // The rows as edited, in the shown order; a number cell that is not an
    // integer keeps the value it was given. Fields the form does not show
    // (line count, row index) keep theirs.
    std::vector<TQueryColumn> Columns() const;
    QTableWidget* Grid() const;

private:
    std::unique_ptr<Ui::TfrmQueryFieldSettings> ui;
    std::vector<TQueryColumn> m_given;
};

} // namespace TestMethod
