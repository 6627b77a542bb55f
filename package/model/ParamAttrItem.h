#pragma once

#include "package/model/ParamList.h"

// One element of a parameter tree: the four named fields, the element's other
// attributes as attribute items in document order, and its child items. The
// in-memory form of every configuration file and definition.
//
// Items belong to a tree through their root, which keeps an index of every
// item joined to it (for FindChild). Only items in a tree read children when
// loading; a TParamAttrList is the root of its own tree.
//
// Every item or attribute these operations hand out is owned by the item it
// belongs to and lives until it is deleted or cleared, or its owner goes.
class QUENDA_EXPORT TParamAttrItem : public TParam
{
public:
    TParamAttrItem();
    ~TParamAttrItem() override;

    // Attributes other than key/chs/eng/value; made on first use, owned.
    int AttrCount() const;
    TParamList& AttrList();
    TParam* GetAttr(int index) const;             // raises EListError outside the list
    int IndexOfAttr(const QString& name) const;
    QString GetAttrValue(const QString& name) const; // empty when absent
    TParam* AttrAppend(const QString& name);      // a new attribute with an empty value
    void AttrDelete(const QString& name);         // frees the first with that name
    void AttrClear();

    // Child items; made on first use, owned.
    int Count() const;
    TParamList& ChildList();
    TParamAttrItem* GetChild(int index) const;    // raises EListError outside the list
    int IndexOf(const QString& key) const;
    TParamAttrItem* GetChildByKey(const QString& key) const;
    QString GetChildValue(const QString& key) const;
    // The first child whose value equals the text without regard to letter case.
    TParamAttrItem* GetChildByValue(const QString& text) const;
    // A new child with that key, joined to this item's tree.
    TParamAttrItem* Append(const QString& key);
    void Delete(int index);                       // a position outside the list does nothing
    void Clear();

    // The root of the tree this item belongs to (borrowed); nullptr for an
    // item in no tree, or once the root has gone.
    TParamAttrItem* GetAncestryItem() const { return m_root; }
    void SetAncestryItem(TParamAttrItem* root);
    // The first item of the whole tree, in the order of joining, whose key matches.
    TParamAttrItem* FindChild(const QString& key) const;
    IUI* FindChildUI(const QString& name);

    // When set, SaveTo rewrites the child elements under this tag.
    void ReCreateChilds(const QString& tag) { m_childTag = tag; }
    const QString& ChildTag() const { return m_childTag; }

    // Both raise EXmlError for an element nested deeper than
    // kXmlNestingLimit in its document (files/XmlAttribute.h).
    bool LoadFrom(pugi::xml_node element) override;
    bool SaveTo(pugi::xml_node element) override;

    // Editing panels of parameter classes; none here.
    virtual IUI* GetUI();
    virtual IUI* GetUIs(const QString& name);

private:
    void Unindex(TParamAttrItem* item);

    TParamAttrItem* m_root = nullptr;
    std::vector<TParamAttrItem*> m_index; // kept by a root only
    QString m_childTag;
    std::unique_ptr<TParamList> m_attrs;
    std::unique_ptr<TParamList> m_children;
};

// The root of a parameter tree: every configuration file is read into one.
class QUENDA_EXPORT TParamAttrList : public TParamAttrItem
{
public:
    TParamAttrList();
};
