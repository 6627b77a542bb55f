#pragma once

#include "package/channels/ExportChannel.h"

#include <array>
#include <utility>
#include <vector>

class IDevice;

// The rate of change of a source channel over a ring of samples, in source
// units per second when the times are seconds. Kind 2, zeroable.
//
// Each tick one sample (value, time) enters the ring; the speed is the mean
// slope over the pairs of entries a fixed distance apart whose times are
// both set and rising. Entries left empty by a zeroing have time 0 and do
// not count, so the speed builds up as samples arrive. Damping, when on,
// pulls speeds within a band around a base towards the base.
//
// Extra attributes: "srcchannel" and "timechannel", the keys of the source
// and time channels (bound by LoadSrcChannel).
class QUENDA_EXPORT TExportChannelSpeed : public TExportChannel, public virtual IExportChannelSpeed
{
public:
    static constexpr int kRingSize = 100;

    explicit TExportChannelSpeed(IChannelContext* context = nullptr);
    ~TExportChannelSpeed() override;

    // With the flag set takes the entry count (1 to 100) and the pair
    // distance (0 to count - 1); a value outside raises EChannelError and
    // changes nothing. With the flag off returns to 10 and 5. Keeps the ring.
    void SetSpeedCustom(const TSpeedCustom& settings) override;
    // With the flag set takes all four values; with the flag off returns to
    // no damping and clears the ring.
    void SetSpeedOpen(const TSpeedOpen& settings) override;

    // Binds the source and the time channel by key (an empty key keeps the
    // stored one); a key that finds no channel leaves that channel unbound.
    // The source device is the source's device when the source is a device channel.
    void LoadSrcChannel(const QString& srcKey, const QString& timeKey);

    // The common zeroing; when allowed, also the ring and its position.
    void Zero() override;

    bool LoadFrom(pugi::xml_node element) override;
    // Always writes "srcchannel" and "timechannel".
    bool SaveTo(pugi::xml_node element) override;

    const TSpeedCustom& SpeedCustom() const { return m_custom; }
    const TSpeedOpen& SpeedOpen() const { return m_open; }
    const QString& SrcChannelKey() const { return m_srcKey; }
    const QString& TimeChannelKey() const { return m_timeKey; }
    // Slot of the newest sample, always below the entry count once a sample was taken.
    int RingPosition() const { return m_ringPos; }

    // The pairs (p, q) of ring slots compared when the newest entry is in
    // slot newest: from the oldest slot on, count - distance slots, each
    // with the slot distance further on (both within 0 to count - 1).
    static std::vector<std::pair<int, int>> SpeedPairs(int newest, int count, int distance);

protected:
    void GetCurrValue() override;

private:
    struct Entry
    {
        double Value = 0;
        double Time = 0; // s; 0 marks an empty entry
    };

    void ClearRing();
    double SampleTime();

    int m_ringPos = 0; // slot of the newest sample
    QString m_srcKey;
    QString m_timeKey;
    IDevice* m_srcDevice = nullptr;         // borrowed
    IExportChannel* m_srcChannel = nullptr;  // borrowed
    IExportChannel* m_timeChannel = nullptr; // borrowed
    std::array<Entry, kRingSize> m_ring{};
    TSpeedCustom m_custom;
    TSpeedOpen m_open;
};
