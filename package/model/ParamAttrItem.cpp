/*
 * Implements a tree item that holds extra XML attributes as a list of TParam and child items as a
 * list of TParamAttrItem, each list made on first use. Every item of one tree joins the root's
 * flat index through SetAncestryItem; FindChild searches that index by key, and the destructors
 * keep it free of freed items. TParamAttrList makes itself the root. LoadFrom builds the tree from
 * elements and text nodes, and only below a root. SaveTo writes it back, either into existing
 * child elements matched by key or value, or, with a child tag, into fresh elements that replace
 * all the old ones.
 */
#include "package/model/ParamAttrItem.h"

#include "package/registry/SysException.h"
#include "package/files/SysFunction.h"

#include <algorithm>

namespace {
bool SameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first direct child element whose attribute equals the text without regard to case.
pugi::xml_node FindTarget(pugi::xml_node element, const char* attr, const QString& text)
{
    // Only direct children are compared and the first match wins, so a later element with the same
    // text is never chosen.
    for (pugi::xml_node node : element.children()) {
        if (node.type() == pugi::node_element && node.attribute(attr)
            && SameText(XmlText(node.attribute(attr).value()), text))
            return node;
    }
    return {};
}

bool IsContentNode(pugi::xml_node node)
{
    const auto type = node.type();
    return type == pugi::node_element || type == pugi::node_pcdata || type == pugi::node_cdata;
}
} // namespace

TParamAttrItem::TParamAttrItem() = default;

TParamAttrItem::~TParamAttrItem()
{
    if (m_root == this) {
        // The root goes: every item still joined to it forgets it, so that
        // none reads the root later (its own children, freed right below, or
        // an item owned elsewhere that outlives it).
        for (TParamAttrItem* item : m_index)
            item->m_root = nullptr;
        m_index.clear();
    } else if (m_root) {
        // A non-root item leaves the root's index, so FindChild never hands out a freed item.
        m_root->Unindex(this);
    }
    // Children go after the index work: in the root case each child already has no root, otherwise
    // each child removes itself from the still-living root.
    m_children.reset();
    m_attrs.reset();
}

int TParamAttrItem::AttrCount() const
{
    return m_attrs ? m_attrs->Count() : 0;
}

TParamList& TParamAttrItem::AttrList()
{
    if (!m_attrs)
        m_attrs = std::make_unique<TParamList>();
    return *m_attrs;
}

TParam* TParamAttrItem::GetAttr(int index) const
{
    // An item that has no attribute list raises the list index error for any index, instead of
    // creating an empty list.
    if (!m_attrs)
        RaiseListIndexError(index);
    return m_attrs->GetParam(index);
}

int TParamAttrItem::IndexOfAttr(const QString& name) const
{
    return m_attrs ? m_attrs->IndexOf(name) : -1;
}

QString TParamAttrItem::GetAttrValue(const QString& name) const
{
    TParam* attr = m_attrs ? m_attrs->GetParam(name) : nullptr;
    return attr ? attr->GetValue() : QString();
}

TParam* TParamAttrItem::AttrAppend(const QString& name)
{
    auto attr = std::make_unique<TParam>(name);
    TParam* raw = attr.get();
    AttrList().Add(std::move(attr));
    return raw;
}

void TParamAttrItem::AttrDelete(const QString& name)
{
    const int i = IndexOfAttr(name);
    if (i >= 0)
        m_attrs->Delete(i);
}

void TParamAttrItem::AttrClear()
{
    if (m_attrs)
        m_attrs->Clear();
}

int TParamAttrItem::Count() const
{
    return m_children ? m_children->Count() : 0;
}

TParamList& TParamAttrItem::ChildList()
{
    if (!m_children)
        m_children = std::make_unique<TParamList>();
    return *m_children;
}

TParamAttrItem* TParamAttrItem::GetChild(int index) const
{
    if (!m_children)
        RaiseListIndexError(index);
    // The cast holds because every child is created as a TParamAttrItem, by Append or LoadFrom.
    return static_cast<TParamAttrItem*>(m_children->GetParam(index));
}

int TParamAttrItem::IndexOf(const QString& key) const
{
    return m_children ? m_children->IndexOf(key) : -1;
}

TParamAttrItem* TParamAttrItem::GetChildByKey(const QString& key) const
{
    return m_children ? static_cast<TParamAttrItem*>(m_children->GetParam(key)) : nullptr;
}

QString TParamAttrItem::GetChildValue(const QString& key) const
{
    TParamAttrItem* child = GetChildByKey(key);
    return child ? child->GetValue() : QString();
}

TParamAttrItem* TParamAttrItem::GetChildByValue(const QString& text) const
{
    for (int i = 0; i < Count(); ++i) {
        TParamAttrItem* child = GetChild(i);
        // Compared without regard to case; the first child with that value wins.
        if (SameText(child->GetValue(), text))
            return child;
    }
    return nullptr;
}

TParamAttrItem* TParamAttrItem::Append(const QString& key)
{
    auto child = std::make_unique<TParamAttrItem>();
    child->SetKey(key);
    // The child joins this item's root; under an item without a root it stays out of every index,
    // and FindChild from it finds nothing.
    child->SetAncestryItem(m_root);
    TParamAttrItem* raw = child.get();
    ChildList().Add(std::move(child));
    return raw;
}

void TParamAttrItem::Delete(int index)
{
    // Out-of-range indexes are ignored here, whereas GetChild raises on them.
    if (index >= 0 && index < Count())
        m_children->Delete(index);
}

void TParamAttrItem::Clear()
{
    if (m_children)
        m_children->Clear();
}

void TParamAttrItem::SetAncestryItem(TParamAttrItem* root)
{
    if (m_root && m_root != this && m_root != root)
        m_root->Unindex(this);
    m_root = root;
    if (!root)
        return;
    if (root == this)
        m_index.clear();
    else
        root->m_index.push_back(this);
}

void TParamAttrItem::Unindex(TParamAttrItem* item)
{
    auto it = std::find(m_index.begin(), m_index.end(), item);
    if (it != m_index.end())
        m_index.erase(it);
}

TParamAttrItem* TParamAttrItem::FindChild(const QString& key) const
{
    if (!m_root)
        return nullptr;
    // The whole tree is searched flat, in the order the items joined, by GetKey (with any parent
    // prefix) and without regard to case.
    for (TParamAttrItem* item : m_root->m_index) {
        if (SameText(item->GetKey(), key))
            return item;
    }
    return nullptr;
}

IUI* TParamAttrItem::FindChildUI(const QString& name)
{
    // Delegated to the root; in this class GetUIs answers nullptr.
    return m_root ? m_root->GetUIs(name) : nullptr;
}

namespace {
// Loading and saving recurse along the elements: a document nested deeper
// than any definition needs is refused before the recursion goes deep.
void CheckNesting(pugi::xml_node element)
{
    // Throws EXmlError, so a document nested too deep makes LoadFrom and SaveTo raise instead of
    // returning false.
    if (XmlNestingLevel(element) > kXmlNestingLimit)
        throw EXmlError(NestedTooDeepText(element));
}
} // namespace

bool TParamAttrItem::LoadFrom(pugi::xml_node element)
{
    if (!element)
        return false;
    CheckNesting(element);
    if (!TParam::LoadFrom(element))
        return false;
    for (pugi::xml_attribute attr : element.attributes()) {
        const QString name = XmlText(attr.name());
        // Every attribute for which IsDefault is false becomes an attribute entry, in document
        // order.
        if (IsDefault(name))
            continue;
        AttrAppend(name)->SetValue(XmlText(attr.value()));
    }
    // An item outside a tree reads only its own attributes; child nodes are loaded only below a
    // root.
    if (!m_root)
        return true;
    for (pugi::xml_node node : element.children()) {
        // Elements, text and CDATA each become a child item; comments and other node kinds are
        // skipped.
        if (!IsContentNode(node))
            continue;
        auto child = std::make_unique<TParamAttrItem>();
        // Joined to the root before loading, so this child finds a root and loads its own children
        // in turn.
        child->SetAncestryItem(m_root);
        child->LoadFrom(node);
        ChildList().Add(std::move(child));
    }
    return true;
}

bool TParamAttrItem::SaveTo(pugi::xml_node element)
{
    if (!element)
        return false;
    CheckNesting(element);
    if (!TParam::SaveTo(element))
        return false;
    for (int i = 0; i < AttrCount(); ++i) {
        TParam* attr = m_attrs->GetParam(i);
        // Written under the stored key, without any parent prefix.
        SetXmlAttribute(element, XmlBytes(attr->StoredKey()).constData(), attr->GetValue());
    }
    if (!m_children)
        return true;
    if (!m_childTag.isEmpty()) {
        // Every child node goes, text included, so the children below are the only content left.
        while (pugi::xml_node node = element.first_child())
            element.remove_child(node);
    }
    for (int i = 0; i < Count(); ++i) {
        TParamAttrItem* child = GetChild(i);
        // With a child tag every child gets an element of its own: the only
        // elements left to match are those of earlier children, and writing
        // into one of them would drop a child with an equal key or value.
        pugi::xml_node target;
        if (!m_childTag.isEmpty())
            target = element.append_child(XmlBytes(m_childTag).constData());
        else if (child->StoredKey().isEmpty())
            target = FindTarget(element, "value", child->GetValue());
        else
            target = FindTarget(element, "key", child->StoredKey());
        if (target)
            child->SaveTo(target);
    }
    return true;
}

IUI* TParamAttrItem::GetUI()
{
    // This class has no user interface of its own.
    return nullptr;
}

IUI* TParamAttrItem::GetUIs(const QString&)
{
    return nullptr;
}

TParamAttrList::TParamAttrList()
{
    // The list is the root of its own tree, so items appended or loaded below it join its index.
    SetAncestryItem(this);
}
