#pragma once

#include "package/model/ParamList.h"

// One quantity a chart can put on an axis: key, display text, value (the
// initial axis maximum in the base unit, as text), the unit type of the
// quantity (attribute "unittype") and the UnitList id of the unit in use
// (attribute "usedunit"). Each owner derives the kinds that read a value
// from its own samples.
class QUENDA_EXPORT TAxisKind : public TParam
{
public:
    using TParam::TParam;

    QString UnitType;
    QString UsedUnit;

    // The key/display/value attributes, then "unittype" and "usedunit" where the element has them.
    bool LoadFrom(pugi::xml_node element) override;
    // The key/display/value attributes, then "unittype" and "usedunit" only
    // where the element has that attribute already.
    bool SaveTo(pugi::xml_node element) override;
};

// The axis kinds of one chart, in the order their owner made them.
class QUENDA_EXPORT TAxisKindList : public TParamList
{
public:
    // The kind with that key (letter case ignored); nullptr when the list has none.
    TAxisKind* Kind(const QString& key) const;
    // Only the list's own attributes: the kinds are written by their owner.
    bool SaveTo(pugi::xml_node element) override;

protected:
    // Empties the list, then adds the kinds in order, each loaded from the
    // child of element with its key when there is one.
    void LoadKinds(pugi::xml_node element, std::vector<std::unique_ptr<TAxisKind>> kinds);
};
