#pragma once

#include "package/model/ParamAttrItem.h"
#include "package/model/ParamList.h"

namespace TestMethod {

// Sets the item's attribute, added when missing.
void SetAttribute(TParamAttrItem& item, const QString& name, const QString& value);

// The parameter tree of a test definition's UITESTPARAM: the groups PARAM,
// GROUP, RESULT, RESULTCHART, SPEED, PROTECT and QUERYFIELD with their items.
class TUITestParam : public TParamAttrList
{
};

// One SAMPLEPARAM item of TESTPARAMLIST, the root of its own tree; the first
// one holds the run parameters TP01..TP37 as children.
class TTestParam : public TParamAttrList
{
};

// The items of TESTPARAMLIST, keyed by their keys, owned by the list.
class TTestParamList : public TParamList
{
public:
    // The first item (the holder of the TP keys); nullptr when the list is empty.
    TTestParam* TestParams() const;
    TTestParam* Item(int index) const;

    // The element's own attributes, then one TTestParam per child element
    // (what the list held before is dropped). False when loading raised.
    bool LoadFrom(pugi::xml_node element) override;
    // The list's attributes, then each item into the child element with its
    // key, or into a new child element "SAMPLEPARAM" when there is none.
    bool SaveTo(pugi::xml_node element) override;
};

} // namespace TestMethod
