#pragma once

#include "TfrmUITestParam.h"

class QPushButton;

namespace TestMethod {

// The strength test's run panel: the run panel of the modulus test with the
// block grid's captions "力值(<force unit>)" and "强度(MPa)" and a button
// "刷新" (btn1) that starts the panel's sample-number refresh timer tmr1.
class TfrmKeltUITestParam : public TfrmUITestParam
{
    Q_OBJECT
public:
    explicit TfrmKeltUITestParam(TMethodTest& test, QWidget* parent = nullptr);

    // btn1: the refresh timer tmr1 started, when the panel has one.
    void btn1Click();
    // The caption of a result-grid column (0..2).
    QString ResultCaption(int column) const;

private:
    QPushButton* m_btn1 = nullptr;
};

} // namespace TestMethod
