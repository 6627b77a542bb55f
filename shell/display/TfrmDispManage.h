#pragma once

#include "shell/display/DisplayManage.h"
#include "package/ui/BaseForm.h"

#include <memory>

namespace Ui {
class TfrmDispManage;
}

// The display type editor: one row per display type of kind 0, 1 or 9 with
// the ticks "显示示值" and "显示速度". "保存退出" closes with OK; the bar's
// other commands do nothing.
class TfrmDispManage : public TfrmBaseForm
{
    Q_OBJECT
public:
    explicit TfrmDispManage(QWidget* parent = nullptr);
    ~TfrmDispManage() override;

    void SetRows(const QList<TDisplayManage::TTypeRow>& rows);
    QList<TDisplayManage::TTypeRow> Rows() const;
    // Ticks a row's column (2 "显示示值", 3 "显示速度"), as a click does.
    void SetTick(int row, int column, bool ticked);

private:
    std::unique_ptr<Ui::TfrmDispManage> ui;
    QList<TDisplayManage::TTypeRow> m_rows;
};
