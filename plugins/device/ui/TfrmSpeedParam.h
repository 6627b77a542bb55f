#pragma once

#include "ui/BaseForm.h"

#include <memory>

class QTableWidget;
class TParamAttrItem;
class TVekTest;

namespace Ui {
class TfrmSpeedParam;
}

// The speed settings of a calibration run's channel (group SPEED): switches
// as check boxes, the other values as text. OK writes the group into the
// device definition and hands the speed record to the run's speed channel.
class TfrmSpeedParam : public TfrmBaseForm
{
    Q_OBJECT
public:
    // run: borrowed; its channel's SPEED group is shown.
    explicit TfrmSpeedParam(TVekTest& run, QWidget* parent = nullptr);
    ~TfrmSpeedParam() override;

    QTableWidget* Grid() const;
    // Writes the rows into SPEED, saves the group and applies it; closes
    // with OK. A save that fails is shown and the dialog stays open.
    void btn3Click();

private:
    std::unique_ptr<Ui::TfrmSpeedParam> ui;
    TVekTest& m_run;
    TParamAttrItem* m_group = nullptr;
};
