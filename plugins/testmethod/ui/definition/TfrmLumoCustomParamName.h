#pragma once

#include "plugins/testmethod/ui/definition/ParamChecks.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmLumoCustomParamName;
}

namespace TestMethod {

class TMethodTest;

// The modal editor of the test's GROUP list (the environment parameters):
// one row per child, "编号" read-only, "显示" a check box, "序号",
// "环境参数名称" and "环境参数默认值". "确定" checks every "序号" first,
// then sets the children (an empty "序号" saves "99", an unticked "显示"
// "False") and saves the group into the definition file.
class TfrmLumoCustomParamName : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmLumoCustomParamName(TMethodTest& test, QWidget* parent = nullptr);
    ~TfrmLumoCustomParamName() override;

    bool Confirm();
    // Column 1 "显示" ("True"/"False"), 2 "序号", 3 the name, 4 the value, of that key's row.
    void SetCell(const QString& key, int column, const QString& text);

private:
    void FillGrid();
    int RowOf(const QString& key) const;
    QString Text(int row, int column) const;

    std::unique_ptr<Ui::TfrmLumoCustomParamName> ui;
    TMethodTest& m_test;
};

} // namespace TestMethod
