#pragma once

#include "plugins/testmethod/common/run/TestSample.h"

#include "package/model/AxisKind.h"

namespace TestMethod {

// One quantity a load-curve chart can put on an axis (see TAxisKind). Its
// value is the initial axis maximum in the base unit (s, N, MPa), as text;
// its unit type is set at activation from the channel behind it.
class TAxisType : public TAxisKind
{
public:
    // The quantity of one sample; 0 here.
    virtual double SampleValue(const TTestSample& sample) const;
};

// The sample's time, s.
class TAxisTypeTime : public TAxisType
{
public:
    double SampleValue(const TTestSample& sample) const override { return sample.Time; }
};

// The sample's load, N.
class TAxisTypeLoad : public TAxisType
{
public:
    double SampleValue(const TTestSample& sample) const override { return sample.Load; }
};

// The sample's stress, MPa: load / Area as a single; 0 while the area is 0.
class TAxisTypeStrength : public TAxisType
{
public:
    float Area = 0; // mm², set whenever the test recomputes the specimen area
    double SampleValue(const TTestSample& sample) const override;
};

// The axis kinds of one test: TIME, LOAD and STRENGTH, always in this order.
class TAxisList : public TAxisKindList
{
public:
    static constexpr const char* kTime = "TIME";
    static constexpr const char* kLoad = "LOAD";
    static constexpr const char* kStrength = "STRENGTH";

    // Its own attributes, then the three kinds anew, each loaded from the
    // child with its key when there is one (keyed by the kind otherwise).
    bool LoadFrom(pugi::xml_node element) override;

    // The kind with that key; nullptr when the list has none.
    TAxisType* Kind(const QString& key) const;
    TAxisTypeStrength* Strength() const;
};

} // namespace TestMethod
