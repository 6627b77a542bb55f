#pragma once

#include "plugins/testmethod/common/run/TestSample.h"

#include <QStringList>

#include <vector>

namespace TestMethod {

// The settings of one block's record and break detection, read from the run
// parameters before every block. Forces in N (display unit × k).
struct TBreakSettings
{
    float RecordStart = 0; // s: samples before it are not recorded ("TP22")
    float ArmForce = 0;    // N: both detectors arm once a load reaches it ("TP30" × k)
    bool DecayOn = false;  // force-decay detection ("TP31")
    float DecayDrop = 0;   // N below the peak ("TP32" × k)
    int DecayCount = 0;    // newest samples that must all be that far below ("TP33")
    bool SlopeOn = false;  // slope-decay detection ("TP34")
    float SlopeRatio = 0;  // fraction of the largest slope ("TP35" / 100)
    float SlopeSpan = 0;   // s: the slope window's length ("TP36")
    int SlopeCount = 0;    // newest window slopes that must all be that low ("TP37")
};

// The record of one block: the samples, the peak load and the two break
// detectors.
//
// Force decay arms once a load reaches ArmForce; it declares the break when
// each of the DecayCount newest loads lies DecayDrop or more below the peak.
// Slope decay arms likewise, marking the sample; once SlopeSpan seconds have
// passed since the mark, the samples in between fix the window and the
// slope over it is the first largest slope. It declares the break when the
// window slope ending at each of the SlopeCount newest samples is at most
// SlopeRatio × the largest slope seen. A window that would start before the
// record, or whose two ends have the same time, has no slope: it neither
// raises the largest slope nor counts as low. Each detector arms at most
// once per block and checks only from the sample after it armed.
class TSampleRecord
{
public:
    static constexpr int kCapacityStep = 1024; // samples added when the record grows
    static constexpr int kSpare = 3;           // the record grows while this many slots are still free

    static const char* const kDecayBreakText; // "试验结束 力值衰减值判断破碎"
    static const char* const kSlopeBreakText; // "试验结束 斜率衰减率判断破碎"

    TSampleRecord();

    // Before every block: no samples, peak 0 at index -1, both detectors
    // disarmed with the new settings. The capacity stays.
    void Reset(const TBreakSettings& settings);
    // At least that many slots (a new group asks for kCapacityStep).
    void Reserve(int capacity);

    // Takes one sample (time in s since the block's start, load in N) as the
    // newest offered. Below RecordStart: false, nothing recorded. Otherwise
    // it is recorded (the record growing first when it must) and the peak
    // follows it: true.
    bool Offer(float time, float load);
    // Runs the armed detectors on the newest recorded sample; the texts of
    // those that declare the break (both may, in the same sample).
    QStringList Detect();

    const std::vector<TTestSample>& Samples() const { return m_samples; }
    const TTestSample& Sample(int index) const { return m_samples.at(size_t(index)); }
    int SampleCapacity() const { return int(m_samples.size()); }
    int LastSample() const { return m_lastSample; }
    float LastTime() const { return m_lastTime; }
    float LastLoad() const { return m_lastLoad; }
    float PeakLoad() const { return m_peakLoad; }
    int PeakIndex() const { return m_peakIndex; }
    const TBreakSettings& Settings() const { return m_settings; }

    bool DecayArmed() const { return m_decayArmed; }
    bool SlopeArmed() const { return m_slopeArmed; }
    int SlopeMark() const { return m_slopeMark; }
    int SlopeWindow() const { return m_slopeWindow; }
    float SlopeMax() const { return m_slopeMax; }

private:
    bool DecayDeclares();
    bool SlopeDeclares();
    // The slope over the window ending at sample i; false when the window
    // starts before the record or its two ends share their time.
    bool WindowSlope(int i, double& slope) const;

    TBreakSettings m_settings;
    std::vector<TTestSample> m_samples;
    int m_lastSample = -1;
    float m_lastTime = 0;
    float m_lastLoad = 0;
    float m_peakLoad = 0;
    int m_peakIndex = -1;
    bool m_decayArmed = false;
    bool m_slopeArmed = false;
    int m_slopeMark = -1;
    int m_slopeWindow = 0; // samples; 0 until found
    float m_slopeMax = 0;  // N/s
};

} // namespace TestMethod
