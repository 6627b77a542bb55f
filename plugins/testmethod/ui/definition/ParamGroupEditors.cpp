/*
 * Editors for the SPEED and PROTECT groups of the test's UITESTPARAM parameters. The shared base
 * holds the test and a group key. It looks the group up by key on every Group() call, adds the
 * unit sign to row names, and saves the group back into the definition file. Each subclass
 * supplies its own row check and switch keys, plus an AfterSave step that sends the saved values
 * to the hardware. A false result from that step reports an error.
 */
#include "plugins/testmethod/ui/definition/ParamGroupEditors.h"

#include "plugins/testmethod/common/MethodTest.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/files/KeyCompare.h"
#include "package/intf/DialogIntf.h"
#include "package/model/ParamAttrItem.h"
#include "package/registry/Sys.h"

namespace TestMethod {

TTestParamGroupEditor::TTestParamGroupEditor(TMethodTest& test, const QString& groupKey, QWidget* parent)
    : TfrmParamGroup(parent)
    , m_test(test)
    , m_groupKey(groupKey)
{
}

TParamAttrItem* TTestParamGroupEditor::Group() const
{
    // Looked up on every call rather than cached, so the editor always sees the test's current
    // group.
    return m_test.ParamGroup(m_groupKey);
}

QString TTestParamGroupEditor::RowName(const TParamAttrItem& item) const
{
    return WithUnitSign(m_test, item.GetDisplay());
}

void TTestParamGroupEditor::SaveGroup()
{
    // The group is saved from the test's whole UITESTPARAM tree, with an empty third argument.
    m_test.SaveParamGroup(*m_test.UITestParam(), m_groupKey, QString());
}

// ---- SPEED ------------------------------------------------------------------------------------

TfrmSpeedParam::TfrmSpeedParam(TMethodTest& test, QWidget* parent)
    : TTestParamGroupEditor(test, QStringLiteral("SPEED"), parent)
{
    setObjectName(QStringLiteral("TfrmSpeedParam"));
    FillGrid();
}

bool TfrmSpeedParam::IsSwitch(const QString& key) const
{
    // Must name the same keys that CheckSpeedRows skips; otherwise a switch value would be checked
    // as a number.
    return SameKey(key, "P00") || SameKey(key, "P03") || SameKey(key, "P06");
}

bool TfrmSpeedParam::AfterSave()
{
    // A std::exception from sending the ring settings is shown to the operator and turns into
    // false.
    try {
        Test().SetSpeedRing(true);
        return true;
    } catch (const std::exception& failure) {
        sys().Dialogs()->ShowError(failure);
        return false;
    }
}

// ---- PROTECT ----------------------------------------------------------------------------------

TfrmProtectParam::TfrmProtectParam(TMethodTest& test, QWidget* parent)
    : TTestParamGroupEditor(test, QStringLiteral("PROTECT"), parent)
{
    setObjectName(QStringLiteral("TfrmProtectParam"));
    FillGrid();
}

bool TfrmProtectParam::AfterSave()
{
    // SendProtection reports failure through its result, not by throwing, so the message is shown
    // here.
    if (Test().SendProtection())
        return true;
    sys().Dialogs()->ShowError(Utf8("保护参数发送失败!"));
    return false;
}

} // namespace TestMethod
