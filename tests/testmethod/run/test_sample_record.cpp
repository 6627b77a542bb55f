// The record of a block and its two break detectors, on recorded (time, force) series.
#include "plugins/testmethod/common/run/SampleRecord.h"

#include <gtest/gtest.h>

#include <vector>

using namespace TestMethod;

namespace {

struct Point
{
    float time;
    float load;
};

// Offers the series; the index of the first sample at which a detector
// declared, and the texts then; -1 when none did.
struct Outcome
{
    int at = -1;
    QStringList texts;
};

Outcome Offered(TSampleRecord& record, const std::vector<Point>& series)
{
    Outcome outcome;
    for (size_t i = 0; i < series.size(); ++i) {
        if (!record.Offer(series[i].time, series[i].load))
            continue;
        const QStringList texts = record.Detect();
        if (!texts.isEmpty() && outcome.at < 0) {
            outcome.at = int(i);
            outcome.texts = texts;
        }
    }
    return outcome;
}

TBreakSettings Decay(float arm, float drop, int count)
{
    TBreakSettings s;
    s.ArmForce = arm;
    s.DecayOn = true;
    s.DecayDrop = drop;
    s.DecayCount = count;
    return s;
}

TBreakSettings Slope(float arm, float ratio, float span, int count)
{
    TBreakSettings s;
    s.ArmForce = arm;
    s.SlopeOn = true;
    s.SlopeRatio = ratio;
    s.SlopeSpan = span;
    s.SlopeCount = count;
    return s;
}

// Samples every 0.25 s (exact in a single): loading by 2 kN a sample up to
// the peak, then the listed loads.
std::vector<Point> RiseThen(float peak, std::initializer_list<float> after)
{
    std::vector<Point> series;
    int i = 0;
    for (float load = 0; load < peak; load += 2000)
        series.push_back({0.25f * float(i++), load});
    series.push_back({0.25f * float(i++), peak});
    for (float load : after)
        series.push_back({0.25f * float(i++), load});
    return series;
}

const QString kDecay = QString::fromUtf8(TSampleRecord::kDecayBreakText);
const QString kSlope = QString::fromUtf8(TSampleRecord::kSlopeBreakText);

} // namespace

TEST(SampleRecord, ForceDecayDeclaresWhenTheNewestSamplesAreAllFarEnoughBelowThePeak)
{
    struct Case
    {
        const char* name;
        TBreakSettings settings;
        std::vector<Point> series;
        int at; // index into the series, -1: no break
    } cases[] = {
        // Peak 200 kN, drop 5 kN, 3 samples: the third sample 5 kN or more below.
        {"three below", Decay(50000, 5000, 3), RiseThen(200000, {198000, 195000, 194000, 190000, 185000}), 104},
        {"one recovers", Decay(50000, 5000, 3), RiseThen(200000, {195000, 196000, 199000, 190000, 189000, 188000}),
         106},
        {"exactly the drop counts", Decay(50000, 5000, 2), RiseThen(200000, {195000, 195000}), 102},
        {"never armed", Decay(250000, 5000, 3), RiseThen(200000, {100000, 50000, 0}), -1},
        // Count 0: once armed, the next recorded sample declares.
        {"count 0", Decay(10000, 5000, 0), {{0, 0}, {0.25f, 12000}, {0.5f, 13000}}, 2},
    };
    for (const Case& c : cases) {
        TSampleRecord record;
        record.Reset(c.settings);
        const Outcome outcome = Offered(record, c.series);
        EXPECT_EQ(outcome.at, c.at) << c.name;
        if (c.at >= 0) {
            EXPECT_EQ(outcome.texts, QStringList{kDecay}) << c.name;
        }
    }
}

TEST(SampleRecord, SlopeDecayComparesTheWindowSlopesWithTheLargestOne)
{
    // 10 kN/s for 30 samples of 0.25 s, then 1 kN/s: with 1 s windows (4
    // samples) the slope falls to 1 kN/s once a window holds only the slow part.
    std::vector<Point> series;
    for (int i = 0; i < 30; ++i)
        series.push_back({0.25f * float(i), 2500.0f * float(i)});
    for (int i = 30; i < 45; ++i)
        series.push_back({0.25f * float(i), 72500.0f + 250.0f * float(i - 29)});

    TSampleRecord record;
    record.Reset(Slope(10000, 0.3f, 1.0f, 3));
    const Outcome outcome = Offered(record, series);
    EXPECT_EQ(record.SlopeMark(), 4) << "armed at 10 kN";
    EXPECT_EQ(record.SlopeWindow(), 4) << "1 s of 0.25 s samples";
    EXPECT_FLOAT_EQ(record.SlopeMax(), 10000);
    // Window slopes ending at 30, 31, 32: 7750, 5500, 3250 N/s (above 30 %);
    // from 33 on 1000 N/s: the third low one is 35.
    EXPECT_EQ(outcome.at, 35);
    EXPECT_EQ(outcome.texts, QStringList{kSlope});
}

TEST(SampleRecord, SlopeWindowsWithoutASlopeNeitherRaiseTheMaximumNorCountAsLow)
{
    // One-sample windows; the clock stands still once: that window has no
    // slope, and neither raises the largest slope nor counts as low.
    std::vector<Point> series;
    for (int i = 0; i < 12; ++i)
        series.push_back({0.25f * float(i), 2500.0f * float(i)});
    series.push_back({2.75f, 27500}); // index 12: same time as index 11
    for (int i = 13; i < 20; ++i)
        series.push_back({0.25f * float(i - 1), 27500});

    TSampleRecord record;
    record.Reset(Slope(0, 0.5f, 0.25f, 2));
    const Outcome outcome = Offered(record, series);
    EXPECT_EQ(record.SlopeWindow(), 1);
    EXPECT_FLOAT_EQ(record.SlopeMax(), 10000) << "no division by zero raised it";
    EXPECT_EQ(outcome.at, 14) << "13 is low, but 12 has no slope: two low windows end at 14";

    // Armed at the first sample with 4-sample windows: at samples 5 and 6 the
    // older windows would start before the record; they are skipped, not read.
    TSampleRecord early;
    early.Reset(Slope(0, 0.3f, 1.0f, 4));
    const Outcome flat = Offered(early, RiseThen(20000, {20000, 20000, 20000, 20000, 20000, 20000}));
    EXPECT_EQ(early.SlopeMark(), 0);
    EXPECT_FLOAT_EQ(early.SlopeMax(), 8000);
    EXPECT_EQ(flat.at, 16) << "the plateau's windows from 13 on are low";
}

TEST(SampleRecord, BothDetectorsCanDeclareInTheSameSample)
{
    TBreakSettings both = Decay(50000, 5000, 2);
    both.SlopeOn = true;
    both.SlopeRatio = 0.5f;
    both.SlopeSpan = 0.5f;
    both.SlopeCount = 2;
    TSampleRecord record;
    record.Reset(both);
    const Outcome outcome = Offered(record, RiseThen(100000, {60000, 20000}));
    EXPECT_EQ(outcome.at, 52);
    EXPECT_EQ(outcome.texts, (QStringList{kDecay, kSlope}));
}

TEST(SampleRecord, SamplesBeforeTheRecordStartAreNotRecordedAndTheRecordGrowsBeforeWriting)
{
    TBreakSettings settings;
    settings.RecordStart = 2;
    TSampleRecord record;
    record.Reset(settings);
    record.Reserve(TSampleRecord::kCapacityStep);
    EXPECT_FALSE(record.Offer(1.9f, 50000));
    EXPECT_EQ(record.LastSample(), -1);
    EXPECT_EQ(record.PeakLoad(), 0) << "a sample before the start sets no peak";
    EXPECT_EQ(record.LastLoad(), 50000) << "but is the newest offered";
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(record.Offer(2.0f + float(i) * 0.25f, float(i)));
    EXPECT_EQ(record.LastSample(), 2999);
    EXPECT_GE(record.SampleCapacity() - record.LastSample(), TSampleRecord::kSpare);
    EXPECT_EQ(record.SampleCapacity() % TSampleRecord::kCapacityStep, 0);
    EXPECT_EQ(record.Sample(2999).Load, 2999);
    EXPECT_EQ(record.PeakIndex(), 2999);
}
