/*
 * Builds a test's axis kinds from XML and maps samples to axis values; the stress kind uses an
 * area set from outside.
 */
#include "plugins/testmethod/common/chart/AxisList.h"

namespace TestMethod {

double TAxisType::SampleValue(const TTestSample&) const
{
    return 0;
}

double TAxisTypeStrength::SampleValue(const TTestSample& sample) const
{
    if (Area == 0)
        return 0;
    // The quotient is rounded to single precision before widening back, e.g. 1000 N / 3 mm² gives
    // the single nearest 333.33.
    return float(sample.Load / Area);
}

bool TAxisList::LoadFrom(pugi::xml_node element)
{
    if (!TParamList::LoadFrom(element))
        return false;
    std::vector<std::unique_ptr<TAxisKind>> kinds;
    kinds.push_back(std::make_unique<TAxisTypeTime>());
    kinds.push_back(std::make_unique<TAxisTypeLoad>());
    kinds.push_back(std::make_unique<TAxisTypeStrength>());
    // Matched to kinds by index: TIME, LOAD, STRENGTH.
    const char* keys[] = {kTime, kLoad, kStrength};
    for (size_t i = 0; i < kinds.size(); ++i)
        kinds[i]->SetKey(QString::fromLatin1(keys[i]));
    LoadKinds(element, std::move(kinds));
    return true;
}

TAxisType* TAxisList::Kind(const QString& key) const
{
    return dynamic_cast<TAxisType*>(GetParam(key));
}

TAxisTypeStrength* TAxisList::Strength() const
{
    return dynamic_cast<TAxisTypeStrength*>(GetParam(QString::fromLatin1(kStrength)));
}

} // namespace TestMethod
