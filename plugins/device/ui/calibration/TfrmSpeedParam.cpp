/*
 * Fills TfrmParamGroup's hooks for the SPEED group of a run's channel. The hooks say which group
 * is shown, how rows are named, which keys are switches, how the group is saved and what follows
 * the save. Group looks the group up on each call instead of keeping a pointer. AfterSave applies
 * the run's speed settings and reports failure through its return value.
 */
#include "plugins/device/ui/calibration/TfrmSpeedParam.h"

#include "plugins/device/calibration/VekTest.h"
#include "package/files/KeyCompare.h"
#include "package/intf/DialogIntf.h"
#include "plugins/device/model/SampleParam.h"
#include "package/registry/Sys.h"
#include "plugins/device/ui/calibration/VekParamGrid.h"

#include <QTableWidget>

namespace {
const QString kSpeed = QStringLiteral("SPEED");
}

TfrmSpeedParam::TfrmSpeedParam(TVekTest& run, QWidget* parent)
    : TfrmParamGroup(parent)
    , m_run(run)
{
    setObjectName(QStringLiteral("TfrmSpeedParam"));
    // The value column is sized before FillGrid builds the rows.
    Grid()->setColumnWidth(ParamGrid::kValue, 100);
    FillGrid();
}

TParamAttrItem* TfrmSpeedParam::Group() const
{
    return m_run.Channel()->GetChildByKey(kSpeed);
}

QString TfrmSpeedParam::RowName(const TParamAttrItem& item) const
{
    // false means every "[UNIT]" in the row name becomes the channel's unit sign, not only the
    // first.
    return VekParamGrid::RowName(item, m_run.Channel()->GetUnit().sign, false);
}

bool TfrmSpeedParam::IsSwitch(const QString& key) const
{
    return SameKey(key, "P00") || SameKey(key, "P03") || SameKey(key, "P06");
}

void TfrmSpeedParam::SaveGroup()
{
    m_run.Channel()->SaveGroup(kSpeed);
}

bool TfrmSpeedParam::AfterSave()
{
    // A thrown error is shown and false is returned instead of letting the exception propagate.
    try {
        m_run.ApplySpeedSettings();
        return true;
    } catch (const std::exception& error) {
        sys().Dialogs()->ShowError(error);
        return false;
    }
}
