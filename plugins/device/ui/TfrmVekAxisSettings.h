#pragma once

#include "calibration/VekAxisSettings.h"
#include "ui/BaseForm.h"

#include <memory>
#include <vector>

class QTreeWidget;

namespace Ui {
class TfrmVekAxisSettings;
}

// The window "坐标轴设置" of a calibration chart: the initial maximum of
// each axis kind in the unit the kind is shown in, under the category
// "1.坐标初始值".
class TfrmVekAxisSettings : public TfrmBaseForm
{
    Q_OBJECT
public:
    explicit TfrmVekAxisSettings(QWidget* parent = nullptr);
    ~TfrmVekAxisSettings() override;

    // One row per kind of the list, from the record.
    void SetAxisData(const TAxisList& axes, const TAxisSettingsData& data);
    // The record as edited, in the base unit.
    TAxisSettingsData GetAxisData() const;
    // Enters a value in the kind's row, as the operator does.
    void SetValue(const QString& key, const QString& value);
    QTreeWidget* Grid() const;

private:
    std::unique_ptr<Ui::TfrmVekAxisSettings> ui;
    QString m_loadKey;
    TAxisSettingsData m_data;
    std::vector<TAxisSettingsRow> m_rows;
};
