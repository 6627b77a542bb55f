#pragma once

#include "package/model/AxisKind.h"

// One stored sample of a calibration run (16 bytes, also the layout of the
// stored curve): time s since the entry, force N, valve opening, loading
// speed N/s.
struct TTestData
{
    float time = 0;
    float load = 0;
    float valve = 0;
    float loadspeed = 0;
};
static_assert(sizeof(TTestData) == 16);

// A quantity a chart of the calibration run can put on an axis (see
// TAxisKind): its value is the initial axis maximum in the base unit.
class TAxisType : public TAxisKind
{
public:
    using TAxisKind::TAxisKind;

    // The quantity of one sample; 0 in the base class.
    virtual double SampleValue(const TTestData& sample) const;
};

class TAxisTypeTime : public TAxisType
{
public:
    using TAxisType::TAxisType;
    double SampleValue(const TTestData& sample) const override { return sample.time; }
};

class TAxisTypeLoad : public TAxisType
{
public:
    using TAxisType::TAxisType;
    double SampleValue(const TTestData& sample) const override { return sample.load; }
};

class TAxisTypeValve : public TAxisType
{
public:
    using TAxisType::TAxisType;
    double SampleValue(const TTestData& sample) const override { return sample.valve; }
};

class TAxisTypeLoadSpeed : public TAxisType
{
public:
    using TAxisType::TAxisType;
    double SampleValue(const TTestData& sample) const override { return sample.loadspeed; }
};

// The axis kinds of the calibration chart, element UICHARTAXIS: "TIME", the
// load key (the calibrated channel's key), "VALVE" and the load key +
// "@SPEED", in this order.
class TAxisList : public TAxisKindList
{
public:
    // The owner sets the load key before loading.
    void SetLoadKey(const QString& key) { m_loadKey = key; }
    const QString& LoadKey() const { return m_loadKey; }

    // Reads the list's attributes, then makes the four kinds anew; each reads
    // the child with its key when there is one and is added in any case.
    bool LoadFrom(pugi::xml_node element) override;

    TAxisType* Axis(int index) const { return static_cast<TAxisType*>(GetParam(index)); }
    TAxisType* Axis(const QString& key) const { return dynamic_cast<TAxisType*>(GetParam(key)); }

private:
    QString m_loadKey;
};
