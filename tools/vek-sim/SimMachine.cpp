/*
 * Simulates the machine as a small state machine: command calls such as LoadStep, Up, Position,
 * Stop and Reset set the motion and its parameters, and Advance slices elapsed time into control
 * cycles. Each cycle runs the current motion, then either decays the force of a broken specimen or
 * breaks it at the failure load, raises the piston to match the compression, and checks the
 * protections. A raised error stops the motion and stays latched; LoadStep, Up and Position do
 * nothing until ClearErrorBits.
 */
#include "tools/vek-sim/SimMachine.h"

#include <algorithm>
#include <cmath>

TSimMachine::TSimMachine(const TSimMachineOptions& options)
    : m_options(options)
{
}

int32_t TSimMachine::Code(int channel) const
{
    return CodeAt(channel, m_force);
}

int32_t TSimMachine::CodeAt(int channel, double force) const
{
    const size_t c = channel == 1 ? 1 : 0;
    // A channel other than 1 counts as 0. Counts are rounded to the nearest whole: 150.04 N at 10
    // counts/N gives 1500; with offset 200 and zero code 200 the code is 1500.
    const double counts = std::nearbyint(force * m_options.CountsPerNewton[c]);
    return static_cast<int32_t>(static_cast<int64_t>(counts) + m_options.SensorOffset[c] - m_zero[c]);
}

uint8_t TSimMachine::Status() const
{
    // Ramp reports 1 going up and 3 going down, so a downward step reads like Lower.
    switch (m_motion) {
    case Motion::Ramp:
        return m_rampDown ? 3 : 1;
    case Motion::Hold:
        return 2;
    case Motion::Rise:
        return 1;
    case Motion::Lower:
        return 3;
    case Motion::Idle:
        break;
    }
    return 0;
}

void TSimMachine::LoadStep(int channel, uint32_t speed, uint32_t target, uint16_t hold)
{
    if (m_error != 0)
        return;  // a latched fault keeps the machine stopped until ClearErrorBits
    // A broken specimen is replaced only when a new step begins, not on Stop or Reset.
    if (m_broken) {  // the next block of a group: a new specimen, the debris cleared away
        m_broken = false;
        m_force = 0;
    }
    m_channel = channel == 1 ? 1 : 0;
    m_speed = speed;
    m_target = target;
    // 65535 means hold forever; any other value is counted down in seconds during Hold.
    m_holdForever = hold == 65535;
    m_holdLeft = hold;
    // The direction is fixed here from the current force; SetForce recomputes it when it changes
    // the force mid-ramp.
    m_rampDown = m_target < m_force;
    m_motion = Motion::Ramp;
    // LoadsSpecimen reads m_channel, so it must come after m_channel is set.
    m_loadsSpecimen = LoadsSpecimen(target);
    const TSimLimits& limits = m_limits[static_cast<size_t>(m_channel)];
    // The speed limit is checked only when a step starts; RaiseError then stops the step just set
    // up.
    if (limits.Protect1 > 0 && m_speed > static_cast<double>(limits.Protect1))
        RaiseError(2);
}

bool TSimMachine::LoadsSpecimen(uint32_t target) const
{
    if (m_options.FailureChannel >= 0 && m_channel != m_options.FailureChannel)
        return false;
    if (!m_options.FailureToMax)
        return true;
    // A force already at the failure load was carried by a proving device.
    return static_cast<int64_t>(target) >= m_limits[static_cast<size_t>(m_channel)].MaxValue
        && m_force < m_options.FailureLoad;
}

void TSimMachine::Stop()
{
    m_motion = Motion::Idle;
    m_valve = 0;
}

void TSimMachine::Reset()
{
    // An unloading ramp to zero force at ResetSpeed, with no hold after it.
    m_motion = Motion::Ramp;
    m_speed = m_options.ResetSpeed;
    m_target = 0;
    m_rampDown = true;
    m_holdForever = false;
    m_holdLeft = 0;
}

void TSimMachine::Up(int /*channel*/)
{
    // Rises only when unloaded and still below the specimen; Ramp and AdvanceCycle keep the piston
    // at or above the gap once force is carried.
    if (m_error == 0 && m_force <= 0 && m_piston < m_options.Gap)
        m_motion = Motion::Rise;
}

void TSimMachine::Position(int /*channel*/)
{
    if (m_error == 0)
        m_motion = Motion::Lower;
}

void TSimMachine::ZeroChannel(int channel, int32_t zeroCode)
{
    m_zero[channel == 1 ? 1 : 0] = zeroCode;
}

void TSimMachine::RaiseError(uint8_t code)
{
    m_error = code;
    Stop();
}

void TSimMachine::SetForce(double newtons)
{
    m_broken = false;
    m_force = std::max(0.0, newtons);
    // The piston is never below gap plus compression: a 2 mm gap and 100000 N at 200000 N/mm give
    // 2.5 mm.
    if (m_force > 0)
        m_piston = std::max(m_piston, m_options.Gap + m_force / m_options.Stiffness);
    if (m_motion == Motion::Ramp)
        m_rampDown = m_target < m_force;
}

void TSimMachine::Ramp(double seconds)
{
    const double step = m_speed * seconds;
    // Upward, the piston first travels to the specimen at UpSpeed and the force does not change
    // until it arrives.
    if (!m_rampDown && m_piston < m_options.Gap) {  // travel to the specimen first
        m_piston = std::min(m_options.Gap, m_piston + m_options.UpSpeed * seconds);
        // Valve opening is speed times ValvePerRate: 5000 N/s at 0.1 gives 500, negative when
        // ramping down.
        m_valve = static_cast<int32_t>(std::lround(m_speed * m_options.ValvePerRate));
        return;
    }
    m_valve = static_cast<int32_t>(std::lround((m_rampDown ? -m_speed : m_speed) * m_options.ValvePerRate));
    if (m_broken)
        return;  // the piston moves, but a broken specimen carries no more force
    // Clamped to the target so the force never overshoots; reaching it exactly switches to Hold
    // below.
    if (m_rampDown)
        m_force = std::max(m_target, m_force - step);
    else
        m_force = std::min(m_target, m_force + step);
    if (m_force == m_target) {
        m_motion = Motion::Hold;
        m_valve = 0;
    }
}

void TSimMachine::Advance(double seconds)
{
    // However late the caller comes, the machine moves one control cycle at
    // a time and checks its protections after each, as a controller does:
    // a limit stops it where the force crosses it, not a whole late tick on.
    while (seconds > 0) {
        // 0.0035 s runs as cycles of 0.001, 0.001, 0.001 and 0.0005.
        const double cycle = std::min(seconds, kControlCycle);
        AdvanceCycle(cycle);
        seconds -= cycle;
    }
}

void TSimMachine::AdvanceCycle(double seconds)
{
    switch (m_motion) {
    case Motion::Ramp:
        Ramp(seconds);
        break;
    case Motion::Hold:
        if (!m_holdForever) {
            m_holdLeft -= seconds;
            if (m_holdLeft <= 0)
                m_motion = Motion::Idle;
        }
        break;
    case Motion::Rise:
        m_piston = std::min(m_options.Gap, m_piston + m_options.UpSpeed * seconds);
        // Rise and Lower open the valve by UpSpeed times 100, not by ValvePerRate.
        m_valve = static_cast<int32_t>(std::lround(m_options.UpSpeed * 100));
        if (m_piston >= m_options.Gap)
            Stop();
        break;
    case Motion::Lower:
        m_force = 0;
        m_piston = std::max(0.0, m_piston - m_options.UpSpeed * seconds);
        m_valve = -static_cast<int32_t>(std::lround(m_options.UpSpeed * 100));
        if (m_piston <= 0)
            Stop();
        break;
    case Motion::Idle:
        break;
    }
    if (m_broken) {
        // Exponential decay: after one FallTime the force is about 37% of what it was; below 1 N
        // it snaps to zero.
        m_force *= std::exp(-seconds / m_options.FallTime);
        if (m_force < 1.0)
            m_force = 0;
    } else if (m_options.FailureLoad > 0 && m_force >= m_options.FailureLoad && m_loadsSpecimen) {
        m_broken = true;
    }
    if (m_force > 0)
        m_piston = std::max(m_piston, m_options.Gap + m_force / m_options.Stiffness);
    CheckProtections();
}

void TSimMachine::CheckProtections()
{
    if (m_error != 0)
        return;
    // The limits of the current step's control channel, whichever channel is read.
    const TSimLimits& limits = m_limits[static_cast<size_t>(Control())];
    if ((limits.MaxValue > 0 && m_force > static_cast<double>(limits.MaxValue))
        || (limits.Protect0 > 0 && m_force > static_cast<double>(limits.Protect0)))
        RaiseError(3);
    else if (limits.MaxValve > 0 && std::abs(static_cast<int64_t>(m_valve)) > limits.MaxValve)
        RaiseError(4);
}
