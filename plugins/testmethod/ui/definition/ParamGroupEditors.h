#pragma once

#include "plugins/testmethod/ui/definition/ParamChecks.h"

#include "package/ui/TfrmParamGroup.h"

namespace TestMethod {

class TMethodTest;

// An editor of one group of the test's UITESTPARAM tree: row names carry
// the force unit's sign, and OK saves the group into the definition file.
class TTestParamGroupEditor : public TfrmParamGroup
{
    Q_OBJECT
protected:
    TTestParamGroupEditor(TMethodTest& test, const QString& groupKey, QWidget* parent);

    TParamAttrItem* Group() const override;
    QString RowName(const TParamAttrItem& item) const override;
    void SaveGroup() override;
    TMethodTest& Test() const { return m_test; }

private:
    TMethodTest& m_test;
    QString m_groupKey;
};

// The SPEED group; after saving, the ring settings go to the speed channels.
class TfrmSpeedParam : public TTestParamGroupEditor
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
class TfrmProtectParam : public TTestParamGroupEditor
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
