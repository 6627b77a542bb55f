#pragma once

#include "shell/screen/UIItem.h"

#include <pugixml.hpp>

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// What the slot property dialog shows and hands back.
struct TPropData
{
    int Tag = 0; // 1 panel slot, 2 splitter slot
    bool Visible = false;
    QString RefKey;
    int Height = 0; // pixels, 0 = not set
    int Width = 0;
};

// A panel the user-interface manager offers: its key and display text.
struct TUIEntry
{
    QString Key;
    QString Display;
};

// One screen of the LAYOUT part of a definition file as the layout designer
// edits it, free of widgets: the slot items of the 41 slots of the test
// screen, keyed by slot name (case ignored), with their refkeys absolute in
// memory and written relative ("." + the rest) when they belong to the
// loaded test.
//
// A child of the screen that names no slot has no panel in the designer: it
// is kept as it stands and written back in its place, so nothing the
// designer cannot show is lost. A slot named a second time is kept the same
// way (the screen uses the first), but goes when the slot's own item is no
// longer written, since it would then take over the slot.
class TLayoutDesignerModel
{
public:
    struct TSlotInfo
    {
        const char* Name;
        int Tag; // 1 panel slot, 2 splitter slot
    };
    // The 41 slots: 21 panel slots and 20 splitter slots.
    static const std::vector<TSlotInfo>& Slots();
    // The slot's tag; 0 when the name is no slot (case ignored).
    static int SlotTag(const QString& name);
    // The slot's name as the slot table spells it; empty when it is none.
    static QString SlotName(const QString& name);
    // A typed height or width: the integer, or 0 when the text is none.
    static int SizeFromText(const QString& text);
    // True for a panel that exists once per loaded test: the one offered
    // under the test's KDVUITESTPARAM descriptor (a test's run panel, a
    // calibration's procedure panel). Every other panel (charts, value
    // displays, device bars) is made anew for each slot that asks for it.
    static bool ExistsOnce(const QString& refKey);

    // Frees the items; then reads the screen of that key from the file's
    // LAYOUT (case ignored). True when the screen was found.
    bool Load(const QString& fileName, const QString& testKey, const QString& screenKey);
    // Writes the screen back: LAYOUT and the screen added when missing, the
    // screen's children replaced by every visible slot item (in the order
    // they were added) and the kept children. False on any failure (the file
    // is then left as it was).
    bool Save(const QString& fileName);
    void Clear();

    // The slot's item; nullptr when the slot has none.
    TUIItem* Item(const QString& slot) const;
    // What the property dialog starts with for the slot: the item's values,
    // or for a slot without one its tag, visible, no refkey, no size.
    TPropData Prop(const QString& slot) const;
    // The other shown panel slot that holds the refkey of a panel that
    // exists once; empty when there is none (or the panel may repeat).
    QString HeldElsewhere(const QString& slot, const QString& refKey) const;
    // The dialog's OK: the slot's item (made when missing) takes the values.
    // False, and nothing changes, when they would show a panel that exists
    // once in a second slot (HeldElsewhere).
    bool Apply(const QString& slot, const TPropData& data);
    // The slot panel's caption; displayOf gives the display text of a
    // user-interface manager key (empty when it has none).
    QString Caption(const QString& slot, const std::function<QString(const QString&)>& displayOf) const;
    // The children kept without a panel.
    int KeptCount() const;

private:
    // One child of the screen: a slot item, or a child kept as it stands.
    struct TEntry
    {
        std::unique_ptr<TUIItem> Item;
        std::shared_ptr<pugi::xml_document> Kept;
    };
    QString RelativeRefKey(const QString& refKey) const;

    std::vector<TEntry> m_entries;
    QString m_testKey;
    QString m_screenKey;
};
