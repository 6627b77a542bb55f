#pragma once

#include "package/channels/ExportChannel.h"
#include "package/channels/ExportControlChannel.h"
#include "package/intf/FrameGapsIntf.h"

class TSampleParam;
class TVekDevice;

// The zero code of a channel: its CALI group's own value, 0 when that is not a whole number.
qint32 CaliZeroCode(const TSampleParam& param);

// A force channel of the device (EC00, EC01): the force of one controller
// channel in base units (N), from the raw code of the real-time record
// through that channel's calibration table. Its "value" names the channel
// parameters it is bound to ("SP00"). Zeroing sets the controller's zero of
// the channel so that the present force reads 0, and keeps the zero code in
// the definition file.
//
// It tells the frame its value comes from (IExportChannelFrame): no frame
// since the link was opened reads 0, and beside the newest frame's value it
// keeps the highest of the frames the device read in the tick before; and
// the link's count of breaks in its frames up to that frame (IExportChannelGaps).
class TExportChannelLoad : public TExportChannel,
                           public virtual IExportChannelDev,
                           public virtual IExportChannelFrame,
                           public virtual IExportChannelGaps
{
public:
    // device: the owner (borrowed; it outlives the channel).
    explicit TExportChannelLoad(TVekDevice& device);

    // IExportChannelDev
    IDevice* GetDevice() override;
    // The bound parameters' dataindex; -1 when unbound.
    int GetChannelIndex() const override;

    // IExportChannelFrame
    TChannelFrame CurrentFrame() override;
    TChannelFrame PeakFrame() override;
    int LostContactMs() override;

    // IExportChannelGaps
    quint64 FrameGaps() override;

    // The force in the device's record as it is now, not as the current
    // sample index read it (0 unbound or without a frame).
    double RecordValue() const;

    // With zeroing allowed: value and maximum 0, then the controller's zero
    // of the channel moves by the present reading (see the source), read
    // from a frame that came after the call. A failure (no such frame, the
    // controller not taking the zero) shows "清零失败!" with the reason and
    // keeps the previous zero code.
    void Zero() override;

    // The channel's attributes and "iscanzero", then binds the parameters
    // named by "value": raises "VekDevice SampleList can not find %s" when
    // the device has none of that key; unit type and zero code come from them.
    bool LoadFrom(pugi::xml_node element) override;
    // The channel's attributes, "iscanzero" always.
    bool SaveTo(pugi::xml_node element) override;

    TSampleParam* Param() const { return m_param; }
    // The zero code the controller holds for this channel (raw counts).
    qint32 ZeroCode() const { return m_zeroCode; }
    void SetZeroCode(qint32 code) { m_zeroCode = code; }

protected:
    // Once per sample index: the code of the record rounded, through the
    // calibration table, minus the force of code 0. Unbound: unchanged.
    void GetCurrValue() override;

private:
    // False with the reason.
    bool ZeroController(QString& why);
    // The force of a code: through the calibration table, less that of code 0.
    double ForceOf(qint64 code) const;

    TVekDevice& m_device;
    TSampleParam* m_param = nullptr;
    qint32 m_zeroCode = 0;
    TChannelFrame m_frame;  // behind m_currValue
    TChannelFrame m_peak;
    quint64 m_gaps = 0;     // the link's count of breaks up to m_frame
};

// The valve opening of the last real-time record; bound to no channel.
class TExportChannelValve : public TExportChannel, public virtual IExportChannelDev
{
public:
    explicit TExportChannelValve(TVekDevice& device);

    IDevice* GetDevice() override;
    int GetChannelIndex() const override { return -1; }

protected:
    void GetCurrValue() override;

private:
    TVekDevice& m_device;
};

// A control channel of the device (ECC00, ECC01): a force of one controller
// channel that a test can drive. Its "value" names the channel parameters.
class TVekExportControlChannel : public TExportControlChannel
{
public:
    explicit TVekExportControlChannel(TVekDevice& device);

    IKeyDisplayValue* GetBaseDevice() override;
    // Binds as TExportChannelLoad does (same message) and takes the unit type.
    bool LoadFrom(pugi::xml_node element) override;

    TSampleParam* Param() const { return m_param; }

private:
    TVekDevice& m_device;
    TSampleParam* m_param = nullptr;
};
