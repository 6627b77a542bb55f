#pragma once

#include "plugins/device/link/VekAdapter.h"

#include <QString>

#include <functional>

class QObject;
class TVekDevice;
class TVekParamCheck;

// The device's link to its controller as the device, its channels and its
// calibration run see it: whether it is connected, the result of the last
// reconciliation, the newest real-time record copied from the controller
// on every poll with its sequence number and the extremes of the tick, and
// the time factor of the record's time count. It opens the link with the
// given or stored settings, reconnects and reconciles, runs the checks
// before a run and waits for a fresh record. Owned by the device, whose
// settings, channels and controller it uses.
class TVekDeviceLink
{
public:
    // checkWindow: shows the reconciliation window over a reconciliation
    // (TVekForms::CheckParam); empty: no window, the differences stay.
    TVekDeviceLink(TVekDevice& device, std::function<void(TVekParamCheck&)> checkWindow);

    // Opens the link; an empty link or settings and port 0 take the stored
    // ones, and what was used is stored when it differs. The record of the
    // link before is forgotten. True when the link is open and the command
    // pair cleared.
    bool Connect(const QString& link, int port, const QString& settings);
    // Connect with the stored settings, then CheckParam. Shows "设备联机失败!"
    // (and clears the connected flag) or "软件与设备参数核对失败!".
    bool Reconnect();
    // The reconciliation: compare, let the operator decide when something
    // differs or cannot be read, then initialise the controller in any case.
    bool CheckParam();
    // Before a run: connected, reconciled, every channel's calibration table
    // valid, the error bits cleared (a lost link reconnected) and frames
    // coming; else the operator is told why.
    bool CheckReady();
    bool ClearError(bool sendClear, bool reconnect);
    bool IsConnected() const { return m_connected; }
    // -1 before the first reconciliation, else its remaining differences.
    int CheckResult() const { return m_checkResult; }

    // The seven DS values of the settings into the link; DS00 kept here.
    void ApplyTiming();
    // The device's tick: the controller polled, its record copied and the
    // extremes of the frames read since the last tick taken.
    void Tick(QObject* sender);
    // Polls the controller until its record holds a frame newer than the
    // one at the call; with confirmed, one that also reflects every command
    // acknowledged so far (so a zero just sent is in it). At most DS13 ms
    // (and at least one poll); false when no such frame came.
    bool AwaitFreshRecord(bool confirmed);

    // -10 Status, -2 Valve, -1 Time in s, 0 Code0, 1 Code1 of the last record.
    bool GetChannelValue(int code, double& value) const;
    TRealtimeRecord Record() const { return m_record; }
    // The link's number of the frame in Record(); 0 while no frame came
    // since the link was opened (the record is then all zeros).
    quint64 RecordSequence() const { return m_recordSeq; }
    // The link's count of breaks in its run of frames up to Record() (TVekAdapter::GapCount).
    quint64 GapCount() const { return m_gapCount; }
    // A time count of the controller in s (x DS00 x 0.001).
    double Seconds(qint32 time) const { return double(time) * double(m_timeFactor) * 0.001; }
    // The extremes of the frames read in the last tick (the newest of them is Record()).
    const TFrameExtremes& TickExtremes() const { return m_tickExtremes; }
    // The lost-contact time DS15, ms.
    int LostContactMs() const;

private:
    // The controller polled and its record copied, without the rest of a tick.
    void Poll(QObject* sender);
    // Each channel's code limit (ChannelCodeLimit of its table and MASTER00)
    // into the link: a reading beyond it is a garbled frame, never a value.
    void ApplyCodeLimits(TVekAdapter& link);
    bool ReadyChannels();

    TVekDevice& m_device;
    std::function<void(TVekParamCheck&)> m_checkWindow;
    bool m_connected = false;
    int m_checkResult = -1;
    TRealtimeRecord m_record;
    quint64 m_recordSeq = 0;
    quint64 m_gapCount = 0;
    TFrameExtremes m_tickExtremes;
    quint32 m_timeFactor = 0;  // DS00: Time x DS00 = ms
};
