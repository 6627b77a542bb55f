#pragma once

// A loading machine as the test plug-ins see it through the managers: the
// device VEK01 with a controller that records what it is asked, its force
// channel VEK01.EC01 (a value the test sets), the force's speed channel
// VEK01.EC01@SPEED and the control channel VEK01.ECC01.

#include "package/channels/ExportChannel.h"
#include "package/channels/ExportControlChannel.h"
#include "package/intf/DeviceIntf.h"
#include "package/intf/ManagerIntf.h"
#include "package/model/KeyDisplayValue.h"
#include "package/registry/Registration.h"
#include "package/registry/SysException.h"
#include "tests/support/FakeSysServices.h"

#include <QStringList>

#include <vector>

namespace tmfakes {

// The doubles of the device, its controller and its link are the shared ones.
using fakes::FakeConnect;
using fakes::FakeDevice;
using fakes::RecordingController;

// A device force channel whose value the test sets (N). It tells its frames
// as a device channel does: each new sample index brings a new frame unless
// the link is stalled, stamped with the system clock's time (the
// controller's clock keeps pace with the program's) less frameAge; peak,
// when above the value, is a frame of the tick peakAgo s before the newest.
class ForceChannel : public TExportChannel, public virtual IExportChannelDev, public virtual IExportChannelFrame
{
public:
    ForceChannel(IDevice* device, int index);
    double value = 0;
    int zeroed = 0;
    bool fails = false;    // reading the channel raises
    bool stalled = false;  // no new frame comes: the value repeats the last frame's
    double peak = 0;       // N; a frame of the tick above the newest when higher than value
    double peakAgo = 0.05; // s
    double frameAge = 0;   // s a new frame is older than the tick that reads it
    int lostMs = 10000;    // the device's lost-contact time
    quint64 frames = 0;    // frames so far
    IDevice* GetDevice() override { return m_device; }
    int GetChannelIndex() const override { return m_index; }
    void Zero() override { ++zeroed; TExportChannel::Zero(); }
    TChannelFrame CurrentFrame() override
    {
        CurrValue();
        return {frames, m_frameTime, m_currValue};
    }
    TChannelFrame PeakFrame() override
    {
        const TChannelFrame newest = CurrentFrame();
        return peak > newest.Value ? TChannelFrame{frames, newest.Time - peakAgo, peak} : newest;
    }
    int LostContactMs() override { return lostMs; }

protected:
    void GetCurrValue() override
    {
        if (fails)
            throw Exception(QStringLiteral("channel read failed"));
        if (IsNeedRefresh() && !stalled) {
            ++frames;
            m_frameValue = value;
            m_frameTime = Now() - frameAge;
        }
        m_currValue = stalled ? m_frameValue : value;
    }

private:
    IDevice* m_device;
    int m_index;
    // The system clock, s.
    static double Now();

    double m_frameValue = 0;
    double m_frameTime = 0; // s
};

// A speed channel that records its settings.
class SpeedChannel : public TExportChannel, public virtual IExportChannelSpeed
{
public:
    std::vector<TSpeedCustom> rings;
    std::vector<TSpeedOpen> dampings;
    void SetSpeedCustom(const TSpeedCustom& settings) override { rings.push_back(settings); }
    void SetSpeedOpen(const TSpeedOpen& settings) override { dampings.push_back(settings); }
};

// A device control channel: its base device is the device.
class DeviceControlChannel : public TExportControlChannel
{
public:
    explicit DeviceControlChannel(IKeyDisplayValue* device) : m_device(device) {}
    IKeyDisplayValue* GetBaseDevice() override { return m_device; }

private:
    IKeyDisplayValue* m_device;
};

// The machine VEK01 with its channels published in sys()'s managers while it lives.
class Machine : public virtual IExportChannelQuery, public virtual IExportControlChannelQuery
{
public:
    // channel: the load channel's number (its dataindex on the controller).
    explicit Machine(int channel = 1, bool publishSpeed = true);
    ~Machine() override;

    FakeDevice device{QStringLiteral("VEK01")};
    ForceChannel force;
    SpeedChannel speed;
    DeviceControlChannel control{&device};

    IKeyDisplayValue* GetKDV(const QString& key) override;
    IExportChannel* GetChannel(const QString& key) override;
    IExportControlChannel* GetControlChannel(const QString& key) override;
    IKeyDisplayValue* GetOwner() override { return &device; }
    // The speed channel taken back by its publisher, as the display manager
    // frees its own speed channels.
    void UnpublishSpeed()
    {
        m_speedReg.Release();
        m_publishSpeed = false;
    }

private:
    std::vector<TRegistration> m_regs;
    TRegistration m_speedReg;
    bool m_publishSpeed;
};

// The device manager with the machine's device as its only device.
using DeviceManager = fakes::FakeDeviceManager;

} // namespace tmfakes
