#pragma once

#include "package/db/SysDataRows.h"
#include "package/model/ParamAttrItem.h"
#include "plugins/device/model/VekClass.h"

#include <QStringList>

#include <array>
#include <memory>

class IVekDeviceContext;
class TController;

// The parameters of one controller channel, element SAMPLEPARAM of a device
// definition: attributes "dataindex" (the channel byte of its commands),
// "unittype" and "usedunit" (the unit its values are written in), and the
// groups CALI (calibration table; own value = zero code; points CALI00 ..
// CALI14 with value = force in the channel's unit and attribute "code"),
// CTRL, MASTER, PID, TEST, PARAM, PROTECT and SPEED. A parameter tree of its
// own; it keeps the calibration points rebuilt from CALI and its unit.
class TSampleParam : public TParamAttrList
{
public:
    // device: the owning device (borrowed); nullptr for a channel read on its own.
    explicit TSampleParam(IVekDeviceContext* device = nullptr);
    ~TSampleParam() override;

    void SetDevice(IVekDeviceContext* device) { m_device = device; }
    IVekDeviceContext* Device() const { return m_device; }

    // Strict integer; raises EConvertError.
    int GetDataIndex() const;
    QString GetUnitType() const;
    QString GetUsedUnit() const;

    // The channel's unit from the system table UnitList, looked up on first
    // use and kept. Raises "UNIT ERROR" when it is not there or its factor is
    // not above 0 (the next call tries again).
    const TUnitListItem& GetUnit();
    // Its factor k: value in the channel's unit x k = value in base units.
    float UnitFactor() { return GetUnit().k; }

    // The force in base units for a raw reading, over the kept points.
    double CodeToValue(qint32 code) const { return ::CodeToValue(m_cali, code); }
    const TCaliPoints& CaliPoints() const { return m_cali; }

    // The points of the CALI group as the controller takes them: keys CALI00 ..
    // CALI14 in order, absent keys skipped, the first present key with an
    // empty value ends the walk; each point packed into the next slot with
    // value x unit factor (single precision) and its "code" (strict 32-bit
    // integer). No CALI group gives no points. Conversion and unit errors raise.
    // baseValues, when given, receives each point's value x unit factor
    // before its rounding to single precision (what the controller is sent).
    TCaliPoints ReadCaliPoints(std::array<double, Vek::kCaliPoints>* baseValues = nullptr);
    // Rebuilds the kept points from CALI. On an error the kept table is
    // emptied (so no stale table is used) and the error raised.
    void RefreshCali();
    // CheckCaliPoints on the kept points; a message is prefixed with the display text.
    QString CheckCali() const;

    // The tree load, then RefreshCali (whose errors raise).
    bool LoadFrom(pugi::xml_node element) override;

    // The channel's editor (all its group editors on tabs), made by the
    // device; nullptr for a channel of no device.
    IUI* GetUI() override;
    // The editor of the group named (letter case ignored) when the channel
    // has that group and the device has an editor for it; else nullptr.
    IUI* GetUIs(const QString& name) override;

    // Writes this channel into its element under SAMPLELIST of the file (the
    // element is made with tag "SAMPLEPARAM" when missing) and saves the file.
    void SaveToFile(const QString& fileName);
    // The same for one group only: just the group's element inside the
    // channel's element is rewritten. An empty file name means the device's file.
    void SaveGroup(const QString& groupKey, const QString& fileName = QString());
    // The same for several groups in one write of the file: only their
    // elements are rewritten; a key the channel has no group for is left out.
    void SaveGroups(const QStringList& groupKeys, const QString& fileName = QString());
    // Sets the "value" of the channel's CALI element in the device's file to
    // the zero code in memory and saves the file.
    void SaveZeroCode();

    // RefreshCali; when save, SaveToFile on the device's file; then the
    // controller's group sends CTRL, MASTER, CALI, PID. Every value is checked
    // before the first is sent. waitHandle: a wait window to advance (0: none).
    void SendParams(bool save, quint32 waitHandle = 0);
    // The same with the CALI group only, without wait window.
    void SendCali(bool save);

private:
    QString DeviceFile() const;
    TController& DeviceController() const;
    pugi::xml_node ChannelElement(pugi::xml_document& document, const QString& fileName) const;

    IVekDeviceContext* m_device = nullptr;
    TCaliPoints m_cali;
    std::unique_ptr<TUnitListItem> m_unit;
};

// The key of point i (0 .. 14) of the CALI group: "CALI00" .. "CALI14".
QString CaliKey(int index);
