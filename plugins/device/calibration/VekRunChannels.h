#pragma once

#include <QString>

class IExportChannel;
class TVekTest;

// The channels a calibration run binds and what it sets through them: the
// device's force channel of the run's channel, the valve channel and the
// registered speed channel of the force channel ("…@SPEED"); the speed
// channel's smoothing and damping (the channel's SPEED group), the
// protection limits (its PROTECT group) and the load steps on its control
// channel. Owned by the calibration run, whose device, channel and time
// channel it uses.
class TVekRunChannels
{
public:
    // The hold of a calibration load step: until stopped, s.
    static constexpr int kHoldUntilStopped = 65535;

    explicit TVekRunChannels(TVekTest& test);

    // The channels found (the time channel unbound, its rate and factor 0)
    // and the protection limits sent.
    void Bind();
    // The speed channel, when none is bound yet and the force channel is.
    void BindSpeed();
    // The speed channel's smoothing and damping switched off, every channel let go.
    void Release();
    // The time channel's factor: P07 when P06 is set, else 0.
    void ApplyTimeFactor();

    // Smoothing of the speed channel (P00 .. P02); false when a setting is no number.
    bool ApplySpeedCustom(bool enabled);
    // Damping of the speed channel near base (P03 .. P05).
    void ApplySpeedOpen(bool enabled, double base);
    // The channel's PROTECT limits to the controller; ProtectSent := its answer.
    bool SendProtectLimits();
    bool ProtectSent() const { return m_protectSent; }

    // One load step towards target at speed (both base units), the speed
    // channel damped near speed once it is accepted; false when the
    // controller refused it (status panel 5 says so).
    bool LoadStep(double speed, double target);

    IExportChannel* Load() const { return m_load; }
    IExportChannel* Valve() const { return m_valve; }
    IExportChannel* Speed() const { return m_speed; }

private:
    QString SpeedSetting(const QString& key) const;

    TVekTest& m_test;
    IExportChannel* m_load = nullptr;
    IExportChannel* m_valve = nullptr;
    IExportChannel* m_speed = nullptr;
    bool m_protectSent = false;
};
