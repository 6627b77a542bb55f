/*
 * Supplies the base sample value and loads the chart's axis list: attributes first, then four new
 * kinds in a fixed order.
 */
#include "plugins/device/model/AxisList.h"

double TAxisType::SampleValue(const TTestData&) const
{
    return 0;
}

bool TAxisList::LoadFrom(pugi::xml_node element)
{
    // A failed attribute read returns before any kind is made.
    if (!TParam::LoadFrom(element))
        return false;
    std::vector<std::unique_ptr<TAxisKind>> kinds;
    kinds.push_back(std::make_unique<TAxisTypeTime>(QStringLiteral("TIME")));
    kinds.push_back(std::make_unique<TAxisTypeLoad>(m_loadKey));
    kinds.push_back(std::make_unique<TAxisTypeValve>(QStringLiteral("VALVE")));
    kinds.push_back(std::make_unique<TAxisTypeLoadSpeed>(m_loadKey + QStringLiteral("@SPEED")));
    LoadKinds(element, std::move(kinds));
    return true;
}
