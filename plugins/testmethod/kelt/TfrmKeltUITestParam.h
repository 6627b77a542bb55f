#pragma once

#include "plugins/testmethod/ui/run/TfrmUITestParam.h"

class QPushButton;

namespace TestMethod {

class TKeltTest;

// The strength test's run panel: the run panel of the modulus test with the
// block grid's captions "力值(<force unit>)" and "强度(MPa)", a button "刷新"
// (btn1) that starts the panel's sample-number refresh timer tmr1, and the
// strip pnlOnline with "获取联网信息" (btnOnline), shown when the online
// module offers a sample table, from which the operator picks a sample.
class TfrmKeltUITestParam : public TfrmUITestParam
{
    Q_OBJECT
public:
    explicit TfrmKeltUITestParam(TMethodTest& test, QWidget* parent = nullptr);

    // RefreshParams and the online strip; true.
    bool LoadData() override;
    void CloseUI() override;
    void ReleasePanel() override;
    // As the modulus panel's; the online strip enabled with editable.
    void SetEditState(bool editable, bool running) override;

    // btn1: the refresh timer tmr1 started, when the panel has one.
    void btn1Click();
    // btnOnline: the sample picker filled from the test's sample table and
    // shown modally; on OK each column whose ONLINE source is a PARAM item
    // gives that item the focused sample's value (ApplyOnlineParam).
    void btnOnlineClick();
    // The PARAM item of that key takes the text, and its row shows it.
    void ApplyOnlineParam(const QString& key, const QString& text);
    // The caption of a result-grid column (0..2).
    QString ResultCaption(int column) const;
    bool OnlineStripShown() const;
    bool OnlineStripEnabled() const;

private:
    void ShowOnlineStrip();

    TKeltTest* m_kelt; // the owner; nullptr once the panel left it
    QPushButton* m_btn1 = nullptr;
    QWidget* m_pnlOnline = nullptr;
    QPushButton* m_btnOnline = nullptr;
};

} // namespace TestMethod
