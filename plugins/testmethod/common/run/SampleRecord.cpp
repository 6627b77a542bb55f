/*
 * Keeps one block's recorded samples and peak, and runs two break detectors over them. Reset
 * starts each block with new settings. Offer records each sample from RecordStart on, and Detect
 * then checks the newest recorded sample. The detectors share the samples, the peak and
 * m_lastLoad, and each keeps its own arming state, which only Reset clears.
 */
#include "plugins/testmethod/common/run/SampleRecord.h"

namespace TestMethod {

const char* const TSampleRecord::kDecayBreakText = "试验结束 力值衰减值判断破碎";
const char* const TSampleRecord::kSlopeBreakText = "试验结束 斜率衰减率判断破碎";

TSampleRecord::TSampleRecord() = default;

void TSampleRecord::Reset(const TBreakSettings& settings)
{
    m_settings = settings;
    m_lastSample = -1;
    m_lastTime = 0;
    m_lastLoad = 0;
    m_peakLoad = 0;
    m_peakIndex = -1;
    m_decayArmed = false;
    m_slopeArmed = false;
    m_slopeMark = -1;
    m_slopeWindow = 0;
    m_slopeMax = 0;
}

void TSampleRecord::Reserve(int capacity)
{
    // Capacity only grows: a smaller request keeps the record, and new slots are zeroed samples.
    if (capacity > SampleCapacity())
        m_samples.resize(size_t(capacity));
}

bool TSampleRecord::Offer(float time, float load)
{
    m_lastTime = time;
    m_lastLoad = load;
    // LastTime and LastLoad follow even an unrecorded sample, and both detectors arm on LastLoad.
    if (time < m_settings.RecordStart)
        return false;
    const int index = m_lastSample + 1;
    // The record grows before the slot is written, keeping kSpare slots free.
    if (index >= SampleCapacity() - kSpare)
        m_samples.resize(m_samples.size() + size_t(kCapacityStep));
    // From an empty record, index 0 grows it to 1024 slots, and index 1021 (1024 minus 3) grows it
    // to 2048.
    m_samples[size_t(index)] = {time, load};
    m_lastSample = index;
    // The comparison is strict, so the first of equal peaks keeps the index. Because the peak
    // starts at 0, a load of 0 or less never sets it.
    if (load > m_peakLoad) {
        m_peakLoad = load;
        m_peakIndex = index;
    }
    return true;
}

QStringList TSampleRecord::Detect()
{
    QStringList texts;
    if (m_lastSample < 0)
        return texts;
    if (m_settings.DecayOn && DecayDeclares())
        texts << QString::fromUtf8(kDecayBreakText);
    if (m_settings.SlopeOn && SlopeDeclares())
        texts << QString::fromUtf8(kSlopeBreakText);
    return texts;
}

bool TSampleRecord::DecayDeclares()
{
    if (!m_decayArmed) {
        m_decayArmed = m_lastLoad >= m_settings.ArmForce;
        return false;
    }
    // With DecayCount 5 the check starts at index 5. A count of 0 or less declares on the first
    // Detect after arming.
    if (m_lastSample < m_settings.DecayCount)
        return false;
    for (int n = 0; n < m_settings.DecayCount; ++n) {
        if (m_peakLoad - m_samples[size_t(m_lastSample - n)].Load < m_settings.DecayDrop)
            return false;
    }
    return true;
}

bool TSampleRecord::WindowSlope(int i, double& slope) const
{
    const int j = i - m_slopeWindow;
    if (j < 0 || i > m_lastSample)
        return false;
    const TTestSample& a = m_samples[size_t(j)];
    const TTestSample& b = m_samples[size_t(i)];
    if (b.Time == a.Time)
        return false;
    slope = (double(b.Load) - a.Load) / (double(b.Time) - a.Time);
    return true;
}

bool TSampleRecord::SlopeDeclares()
{
    if (!m_slopeArmed) {
        if (m_lastLoad >= m_settings.ArmForce) {
            m_slopeArmed = true;
            m_slopeMark = m_lastSample;
        }
        return false;
    }
    // Example: mark at index 10 at t 2.0 s and SlopeSpan 1.0. Sample 60 at t 3.0 fixes a 50-sample
    // window, and the first largest slope is (load60 − load10) / 1.0.
    if (m_slopeWindow == 0) {
        const TTestSample& mark = m_samples[size_t(m_slopeMark)];
        const double d = double(m_lastTime) - mark.Time;
        // A window of no samples or no time has no slope: it is found on a later sample.
        if (d >= m_settings.SlopeSpan && d > 0 && m_lastSample > m_slopeMark) {
            m_slopeWindow = m_lastSample - m_slopeMark;
            m_slopeMax = float((double(m_lastLoad) - mark.Load) / d);
        }
        return false;
    }
    double slope = 0;
    if (WindowSlope(m_lastSample, slope) && slope > m_slopeMax)
        m_slopeMax = float(slope);
    if (m_slopeMark + m_settings.SlopeCount > m_lastSample)
        return false;
    // Example: a largest slope of 500 N/s and a SlopeRatio of 0.2 mean each of the SlopeCount
    // newest window slopes must be 100 N/s or less.
    const double low = double(m_slopeMax) * m_settings.SlopeRatio;
    for (int n = 0; n < m_settings.SlopeCount; ++n) {
        if (!WindowSlope(m_lastSample - n, slope) || slope > low)
            return false;
    }
    return true;
}

} // namespace TestMethod
