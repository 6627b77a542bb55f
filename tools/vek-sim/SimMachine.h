#pragma once

// The loading machine behind the simulated controller: a piston under speed
// control, a specimen with a stiffness and a failure load, two load cells
// and the controller's protections. Forces in N, speeds in N/s, positions in
// mm, times in s. Pure logic: the caller advances it with the elapsed time.

#include <array>
#include <cstdint>

struct TSimMachineOptions
{
    std::array<double, 2> CountsPerNewton{10.0, 1.0};   // load cell gain per channel, counts/N
    std::array<int32_t, 2> SensorOffset{0, 0};          // raw reading at zero force, counts
    double Stiffness = 200000.0;   // specimen, N/mm
    double Gap = 0.0;              // piston to specimen at start, mm
    double FailureLoad = 0.0;      // force at which the specimen breaks, N (0 = never)
    double FallTime = 0.2;         // time constant of the force after the break, s
    double UpSpeed = 5.0;          // piston speed of Up and Position, mm/s
    double ResetSpeed = 10000.0;   // unloading speed of Reset, N/s
    double ValvePerRate = 0.1;     // valve opening per N/s of loading speed
    // Where a specimen can break (a calibration loads a proving device, which
    // never does): only under steps of this control channel (-1: either) ...
    int FailureChannel = -1;
    // ... and, when set, only under a step towards its channel's maximum
    // force (the host's "load until it fails") begun below the failure load.
    bool FailureToMax = false;
};

// Limits of one channel as the host set them (0 = off).
struct TSimLimits
{
    int64_t MaxValue = 0;   // SetMaxValue, N -> error 3
    int64_t MaxValve = 0;   // SetMaxValve -> error 4
    int64_t Protect0 = 0;   // ProtectValue0: force limit, N -> error 3
    int64_t Protect1 = 0;   // ProtectValue1: loading speed limit, N/s -> error 2
    int64_t Protect2 = 0;   // ProtectValue2: kept, not acted on
};

class TSimMachine
{
public:
    enum class Motion { Idle, Ramp, Hold, Rise, Lower };

    // The control cycle of the controller, s: the machine moves and checks
    // its protections in steps no longer than this.
    static constexpr double kControlCycle = 0.001;

    explicit TSimMachine(const TSimMachineOptions& options);

    void Advance(double seconds);

    // Commands of the controller.
    void LoadStep(int channel, uint32_t speed, uint32_t target, uint16_t hold);
    void Stop();
    void Reset();
    void Up(int channel);
    void Position(int channel);
    void ZeroChannel(int channel, int32_t zeroCode);
    void ClearErrorBits() { m_error = 0; }
    // A fault of the controller (1..7) that stops the machine until cleared.
    void RaiseError(uint8_t code);
    // From outside the controller: a fresh specimen carries this force from
    // now on (as if pressed by hand); a running step goes on from there.
    void SetForce(double newtons);
    // From outside the controller: the specimen fails now, whatever its
    // failure load; its force falls with the fall time from here on.
    void Break() { m_broken = true; }

    std::array<TSimLimits, 2>& Limits() { return m_limits; }

    // Real-time values.
    uint8_t ErrorCode() const { return m_error; }
    int32_t Valve() const { return m_valve; }
    int32_t Code(int channel) const;
    // The code the channel's cell would report at this force.
    int32_t CodeAt(int channel, double force) const;
    uint8_t Status() const;
    double Force() const { return m_force; }
    bool Broken() const { return m_broken; }
    Motion CurrentMotion() const { return m_motion; }

private:
    void AdvanceCycle(double seconds);
    void Ramp(double seconds);
    void CheckProtections();
    int Control() const { return m_channel; }
    // Whether the step just begun can break a specimen (see TSimMachineOptions).
    bool LoadsSpecimen(uint32_t target) const;

    TSimMachineOptions m_options;
    std::array<TSimLimits, 2> m_limits{};
    std::array<int32_t, 2> m_zero{0, 0};

    Motion m_motion = Motion::Idle;
    int m_channel = 0;         // control channel of the current step
    double m_speed = 0;        // N/s
    double m_target = 0;       // N
    bool m_holdForever = false;
    double m_holdLeft = 0;     // s
    bool m_rampDown = false;

    double m_force = 0;        // N
    double m_piston = 0;       // mm above the start position
    bool m_broken = false;
    bool m_loadsSpecimen = true;  // the current step can break the specimen
    int32_t m_valve = 0;
    uint8_t m_error = 0;
};
