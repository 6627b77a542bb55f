#pragma once

#include "ParamChecks.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmParamGroup;
}

class QTableWidgetItem;

namespace TestMethod {

class TMethodTest;

// A modal editor of one group of the test's UITESTPARAM tree: one row per
// child (hidden key, "参数名称" with the unit sign, "参数值"), switches as
// check boxes. "确定" checks every value first (a bad one keeps the editor
// open with the error naming the field), then sets the children, saves the
// group into the definition file and does what the kind of group asks;
// "取消" closes without saving.
class TfrmParamGroup : public QDialog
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

protected:
    TfrmParamGroup(TMethodTest& test, const QString& groupKey, QWidget* parent);
    // The error naming the first bad value, empty when all may be saved.
    virtual QString Check(const std::vector<TParamRow>& rows) const = 0;
    // After the group is saved: false (with the error shown) keeps the editor open.
    virtual bool AfterSave() = 0;
    virtual bool IsSwitch(const QString& key) const = 0;
    // Fills the rows; called by the kinds' constructors.
    void FillGrid();
    TMethodTest& Test() { return m_test; }

private:
    QTableWidgetItem* ValueCell(const QString& key) const;

    std::unique_ptr<Ui::TfrmParamGroup> ui;
    TMethodTest& m_test;
    QString m_groupKey;
};

// The SPEED group; after saving, the ring settings go to the speed channels.
class TfrmSpeedParam : public TfrmParamGroup
{
    Q_OBJECT
public:
    explicit TfrmSpeedParam(TMethodTest& test, QWidget* parent = nullptr);

protected:
    QString Check(const std::vector<TParamRow>& rows) const override { return CheckSpeedRows(rows); }
    bool AfterSave() override;
    bool IsSwitch(const QString& key) const override;
};

// The PROTECT group; after saving, the limits go to the machine
// ("保护参数发送失败!" keeps the editor open).
class TfrmProtectParam : public TfrmParamGroup
{
    Q_OBJECT
public:
    explicit TfrmProtectParam(TMethodTest& test, QWidget* parent = nullptr);

protected:
    QString Check(const std::vector<TParamRow>& rows) const override { return CheckProtectRows(rows); }
    bool AfterSave() override;
    bool IsSwitch(const QString&) const override { return false; }
};

} // namespace TestMethod
