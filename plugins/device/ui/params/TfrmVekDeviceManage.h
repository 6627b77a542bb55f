#pragma once

#include "package/intf/BaseIntf.h"
#include "plugins/device/model/VekUnitNames.h"
#include "package/ui/BaseForm.h"


#include <functional>
#include <memory>

class QTableWidget;
class QTabWidget;

namespace Ui {
class TfrmVekDeviceManage;
}

// The editor of a device definition file for the device manager: page ts1
// with the DEVICESETTINGS values (grid g1: "序号", "参数名称", "参数值"),
// page ts2 with the channels of SAMPLELIST (grid g2: "key", "通道索引",
// "通道名称", "通道单位" with its chooser). It works on the file, not on a
// loaded device: every load and save reads the file anew.
class TfrmVekDeviceManage : public TfrmBaseForm, public virtual IUI
{
    Q_OBJECT
public:
    // Chooses a unit: true with the unit's type id and id; the unit chooser
    // by default, replaced in tests.
    using TUnitChooser = std::function<bool(QString& unitType, QString& unit)>;

    // deviceType: borrowed, answered by GetKDV.
    explicit TfrmVekDeviceManage(IKeyDisplayValue* deviceType, QWidget* parent = nullptr);
    ~TfrmVekDeviceManage() override;

    void SetFileName(const QString& fileName) { m_fileName = fileName; }
    const QString& FileName() const { return m_fileName; }
    void SetUnitChooser(TUnitChooser chooser) { m_chooseUnit = std::move(chooser); }

    QTabWidget* Pages() const;
    QTableWidget* SettingsGrid() const;
    QTableWidget* ChannelGrid() const;
    // The shown unit name of the pair: "<sign>(<name>)" from UnitList, or
    // "单位不可识别:<unit type>@<unit>" when there is none.
    QString UnitName(const QString& unitType, const QString& unit);

    // Fills both pages from the file; a file that cannot be read (missing,
    // damaged, without DEVICESETTINGS or SAMPLELIST) raises "读取设备定义文件出错!"
    // with the file and the reason, and the pages stay as they were.
    void Load();

    // ---- IUI
    IKeyDisplayValue* GetKDV() override { return m_deviceType; }
    QWidget* GetControl() override { return this; }
    // Load, its error shown to the operator; false then.
    bool LoadData() override;
    bool SaveData() override;
    // Every settings value a whole number, a timing value within its range.
    bool CheckData() override;
    bool IsDisplay() override { return false; }
    void CloseUI() override;

    // The unit button of a channel row: the chosen unit into the row.
    void gbcCUnitNamePropertiesButtonClick(int row);

private:
    void AddChannelRow(const QString& key, const QString& dataIndex, const QString& name, const QString& unitType,
                       const QString& unit);

    std::unique_ptr<Ui::TfrmVekDeviceManage> ui;
    IKeyDisplayValue* m_deviceType;
    QString m_fileName;
    TVekUnitNames m_units;
    TUnitChooser m_chooseUnit;
};
