#pragma once

#include "package/ui/TfrmParamGroup.h"

class TVekTest;

// The speed settings of a calibration run's channel (group SPEED): P00, P03
// and P06 as check boxes, the other values as text. OK writes the group into
// the device definition and hands the speed record to the run's speed
// channel; a failure is shown and the dialog stays open.
class TfrmSpeedParam : public TfrmParamGroup
{
    Q_OBJECT
public:
    // run: borrowed; its channel's SPEED group is shown.
    explicit TfrmSpeedParam(TVekTest& run, QWidget* parent = nullptr);

protected:
    TParamAttrItem* Group() const override;
    QString RowName(const TParamAttrItem& item) const override;
    bool IsSwitch(const QString& key) const override;
    void SaveGroup() override;
    bool AfterSave() override;

private:
    TVekTest& m_run;
};
