/*
 * Holds one layout screen as an ordered list of entries, each either a parsed slot item or a
 * verbatim copy of an XML child that the designer cannot show. Load stores the test and screen
 * keys and reads the screen's children in order. Prop, Apply, Caption and HeldElsewhere serve the
 * designer form and its property dialog. Save reuses the stored screen key and test key and
 * rewrites the screen's children from the entries, in order, so Load is expected before Save. The
 * static slot table supplies the 41 valid names and their tags.
 */
#include "shell/screen/LayoutDesignerModel.h"

#include "package/files/PackedXml.h"
#include "package/files/XmlAttribute.h"

#include <QFileInfo>

#include <exception>

namespace {

constexpr int kPanelSlot = 1;
constexpr int kSplitterSlot = 2;

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

const std::vector<TLayoutDesignerModel::TSlotInfo>& TLayoutDesignerModel::Slots()
{
    // Each group of the screen: its two panel slots, its inner splitter and
    // its outer splitter, from the outside in; the centre slot last.
    static const std::vector<TSlotInfo> table = [] {
        // Each row holds four names: the two panel slots, then the inner splitter, then the outer
        // splitter. The function-local static builds the table once, on first use.
        const char* const groups[][4] = {
            {"TL2", "TR2", "T2", "T12"}, {"TL1", "TR1", "T1", "T01"}, {"BL2", "BR2", "B2", "B12"},
            {"BL1", "BR1", "B1", "B01"}, {"LT1", "LB1", "L1", "L10"}, {"LT0", "LB0", "L0", "L0C"},
            {"RT1", "RB1", "R1", "R01"}, {"RT0", "RB0", "R0", "RC0"}, {"TL0", "TR0", "T0", "TC0"},
            {"BL0", "BR0", "B0", "BC0"},
        };
        std::vector<TSlotInfo> all;
        for (const auto& group : groups) {
            all.push_back({group[0], kPanelSlot});
            all.push_back({group[1], kPanelSlot});
            all.push_back({group[2], kSplitterSlot});
            all.push_back({group[3], kSplitterSlot});
        }
        // Ten groups of four plus C give 21 panel slots and 20 splitter slots.
        all.push_back({"C", kPanelSlot});
        return all;
    }();
    return table;
}

// Case-insensitive linear search returning the table's spelling, e.g. "tl2" gives "TL2".
QString TLayoutDesignerModel::SlotName(const QString& name)
{
    for (const TSlotInfo& slot : Slots())
        if (SameName(name, QString::fromLatin1(slot.Name)))
            return QString::fromLatin1(slot.Name);
    return QString();
}

int TLayoutDesignerModel::SlotTag(const QString& name)
{
    for (const TSlotInfo& slot : Slots())
        if (SameName(name, QString::fromLatin1(slot.Name)))
            return slot.Tag;
    return 0;
}

// Surrounding spaces are ignored: " 120 " gives 120, while "12px" or "" give 0.
int TLayoutDesignerModel::SizeFromText(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

bool TLayoutDesignerModel::ExistsOnce(const QString& refKey)
{
    // Only the last dot-separated part is compared, e.g. "A.B.KDVUITESTPARAM" matches; a key
    // without a dot is compared whole.
    return SameName(refKey.section(QLatin1Char('.'), -1), QStringLiteral("KDVUITESTPARAM"));
}

void TLayoutDesignerModel::Clear()
{
    m_entries.clear();
}

bool TLayoutDesignerModel::Load(const QString& fileName, const QString& testKey, const QString& screenKey)
{
    Clear();
    m_testKey = testKey;
    m_screenKey = screenKey;
    // The document is local, so elements that are kept are copied into documents of their own,
    // because the nodes here die when Load returns.
    pugi::xml_document document;
    const pugi::xml_node screen = LoadLayoutScreen(document, fileName, screenKey);
    if (!screen)
        return false;
    for (pugi::xml_node element : screen.children()) {
        // Comments, text and other non-element children are dropped here and are not written back
        // by Save.
        if (element.type() != pugi::node_element)
            continue;
        auto item = std::make_unique<TUIItem>();
        item->LoadFrom(element);
        const int tag = SlotTag(item->GetKey());
        TEntry entry;
        // A child is kept verbatim when its key names no slot or when its slot already has an
        // item; the first item of a slot wins.
        if (tag == 0 || Item(item->GetKey())) {
            entry.Kept = std::make_shared<pugi::xml_document>();
            entry.Kept->append_copy(element);
        } else {
            // A relative refkey gets the test key in front, e.g. test key T and ".Run" give
            // "T.Run".
            if (item->RefKey.startsWith(QLatin1Char('.')))
                item->RefKey = testKey + item->RefKey;
            item->Tag = tag;
            entry.Item = std::move(item);
        }
        m_entries.push_back(std::move(entry));
    }
    return true;
}

QString TLayoutDesignerModel::RelativeRefKey(const QString& refKey) const
{
    const QString own = m_testKey + QLatin1Char('.');
    // This is the inverse of Load: with test key T, "t.Run" gives ".Run", because mid keeps the
    // dot. With an empty test key, the refkey is left unchanged.
    if (!m_testKey.isEmpty() && refKey.startsWith(own, Qt::CaseInsensitive))
        return refKey.mid(m_testKey.size());
    return refKey;
}

bool TLayoutDesignerModel::Save(const QString& fileName)
{
    try {
        // The file must already exist; Save never creates it.
        if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
            return false;
        pugi::xml_document document;
        if (!LoadXMLFile(document, fileName))
            return false;
        pugi::xml_node root = document.document_element();
        pugi::xml_node layout = FindNodeByPath(root, QStringLiteral("LAYOUT"));
        if (!layout) {
            layout = root.append_child("LAYOUT");
            layout.append_attribute("key") = "LAYOUT";
        }
        pugi::xml_node screen = FindNodeByAttr(layout, QStringLiteral("key"), m_screenKey);
        if (!screen) {
            screen = layout.append_child("ITEM");
            screen.append_attribute("key") = m_screenKey.toUtf8().constData();
        }
        // All existing children are removed, and the screen is then rebuilt from m_entries, so the
        // file order follows load order, with items added by Apply at the end.
        while (pugi::xml_node child = screen.first_child())
            screen.remove_child(child);
        QStringList written; // slots whose item went in (upper case)
        for (const TEntry& entry : m_entries) {
            if (entry.Kept) {
                // A second item of a slot stays only behind the slot's own:
                // without it, it would take the slot the operator emptied.
                const pugi::xml_node kept = entry.Kept->first_child();
                const QString slot = SlotName(QString::fromUtf8(kept.attribute("key").value()));
                if (slot.isEmpty() || written.contains(slot.toUpper()))
                    screen.append_copy(kept);
                continue;
            }
            // Hidden items are left out of the file entirely rather than written with a flag.
            if (!entry.Item->Visible)
                continue;
            written << entry.Item->GetKey().toUpper();
            // Written relative; the item in memory keeps its absolute refkey.
            TUIItem& item = *entry.Item;
            const QString absolute = item.RefKey;
            item.RefKey = RelativeRefKey(absolute);
            const bool written = item.SaveTo(screen.append_child("ITEM"));
            // The absolute refkey is restored before the result is checked, so memory stays
            // absolute even when the write fails.
            item.RefKey = absolute;
            if (!written)
                return false;
        }
        return SaveXMLFile(document, fileName);
    } catch (const std::exception&) {
        return false;
    }
}

TUIItem* TLayoutDesignerModel::Item(const QString& slot) const
{
    // Only slot items are searched; kept duplicates never answer, so the first loaded item of a
    // slot is the one edited.
    for (const TEntry& entry : m_entries)
        if (entry.Item && SameName(entry.Item->GetKey(), slot))
            return entry.Item.get();
    return nullptr;
}

TPropData TLayoutDesignerModel::Prop(const QString& slot) const
{
    TPropData data;
    if (const TUIItem* item = Item(slot)) {
        data.Tag = item->Tag;
        data.Visible = item->Visible;
        data.RefKey = item->RefKey;
        data.Height = item->Height;
        data.Width = item->Width;
    } else {
        // A slot without an item starts visible, with its table tag and no refkey or size.
        data.Tag = SlotTag(slot);
        data.Visible = true;
    }
    return data;
}

QString TLayoutDesignerModel::HeldElsewhere(const QString& slot, const QString& refKey) const
{
    if (refKey.isEmpty() || !ExistsOnce(refKey))
        return QString();
    // Returns the first other visible panel-slot item with the same refkey, compared
    // case-insensitively.
    for (const TEntry& entry : m_entries) {
        const TUIItem* item = entry.Item.get();
        if (item && item->Visible && item->Tag == kPanelSlot && !SameName(item->GetKey(), slot)
            && SameName(item->RefKey, refKey))
            return item->GetKey();
    }
    return QString();
}

bool TLayoutDesignerModel::Apply(const QString& slot, const TPropData& data)
{
    // Only showing a panel in a panel slot can be refused; hiding a slot or editing a splitter
    // always passes. The check comes before any change, so a refusal creates no item.
    if (data.Visible && SlotTag(slot) == kPanelSlot && !HeldElsewhere(slot, data.RefKey).isEmpty())
        return false;
    TUIItem* item = Item(slot);
    if (!item) {
        // The new item's key takes the table spelling, and an unknown slot name is refused.
        const QString name = SlotName(slot);
        if (name.isEmpty())
            return false;
        TEntry entry;
        entry.Item = std::make_unique<TUIItem>();
        entry.Item->SetKey(name);
        entry.Item->Tag = SlotTag(name);
        item = entry.Item.get();
        m_entries.push_back(std::move(entry));
    }
    item->Visible = data.Visible;
    item->RefKey = data.RefKey;
    item->Height = data.Height;
    item->Width = data.Width;
    return true;
}

QString TLayoutDesignerModel::Caption(const QString& slot,
                                      const std::function<QString(const QString&)>& displayOf) const
{
    const TUIItem* item = Item(slot);
    if (!item || item->Tag <= 0 || !item->Visible)
        return QString();
    // The size reads height then width, e.g. "(200,0)".
    const QString size = QStringLiteral("(%1,%2)").arg(item->Height).arg(item->Width);
    if (item->Tag == kPanelSlot)
        return (displayOf ? displayOf(item->RefKey) : QString()) + QLatin1Char('\n') + size;
    return QStringLiteral("显示") + QLatin1Char('\n') + size;
}

int TLayoutDesignerModel::KeptCount() const
{
    int kept = 0;
    for (const TEntry& entry : m_entries)
        kept += entry.Kept ? 1 : 0;
    return kept;
}
