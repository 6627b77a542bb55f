/*
 * Sets attributes on parameter items and loads and saves the TESTPARAMLIST. Loading replaces the
 * items with one TTestParam per child element. Saving writes each item back into the child element
 * that carries its key, and appends a SAMPLEPARAM element when there is none.
 */
#include "plugins/testmethod/common/definition/TestParams.h"

#include "package/files/SysFunction.h"

namespace TestMethod {

void SetAttribute(TParamAttrItem& item, const QString& name, const QString& value)
{
    // An existing attribute is reused, so the name never appears twice on the item; a missing one
    // is appended first and then given the value.
    const int at = item.IndexOfAttr(name);
    (at >= 0 ? item.GetAttr(at) : item.AttrAppend(name))->SetValue(value);
}

TTestParam* TTestParamList::TestParams() const
{
    return Count() > 0 ? Item(0) : nullptr;
}

TTestParam* TTestParamList::Item(int index) const
{
    // dynamic_cast gives nullptr for an entry that is not a TTestParam.
    return dynamic_cast<TTestParam*>(GetParam(index));
}

bool TTestParamList::LoadFrom(pugi::xml_node element)
{
    try {
        if (!TParamList::LoadFrom(element))
            return false;
        // The old items are dropped only after the base load of the element's own attributes
        // succeeded; when that fails, the list keeps what it held.
        Clear();
        for (pugi::xml_node child : element.children()) {
            // Text, comment and other non-element nodes are skipped, so each item comes from an
            // element.
            if (child.type() != pugi::node_element)
                continue;
            auto item = std::make_unique<TTestParam>();
            item->LoadFrom(child);
            Add(std::move(item));
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TTestParamList::SaveTo(pugi::xml_node element)
{
    if (!TParamList::SaveTo(element))
        return false;
    for (int i = 0; i < Count(); ++i) {
        TTestParam* item = Item(i);
        // Matching on the stored key updates the element the item came from in place and leaves
        // the file's other children as they are.
        pugi::xml_node target = FindNodeByAttr(element, QStringLiteral("key"), item->StoredKey());
        if (!target)
            target = element.append_child("SAMPLEPARAM");
        item->SaveTo(target);
    }
    return true;
}

} // namespace TestMethod
