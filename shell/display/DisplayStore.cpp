/*
 * Reads and writes one display window's element inside the packed test definition. Each call loads
 * the whole file, finds the element through WindowNode, which walks EX, UI, the screen ITEM and
 * the window ITEM, and a save writes the whole file back. Load orders items by the SortName text
 * and not by number: positions 7 and 12 give "D0007" and "D0012", and a missing index (-1) gives
 * "D-0001", which sorts before "D0000".
 */
#include "shell/display/DisplayStore.h"

#include "package/files/PackedXml.h"
#include "package/files/XmlAttribute.h"

#include <algorithm>

QString TDisplayStore::SortName(int position)
{
    // The sign is written apart from the digits, so -5 gives "D-0005" and 12345 gives "D12345",
    // with no padding needed.
    const QString digits = QString::number(position < 0 ? -position : position);
    return QStringLiteral("D") + (position < 0 ? QStringLiteral("-") : QString())
           + digits.rightJustified(4, QLatin1Char('0'));
}

pugi::xml_node TDisplayStore::KeyedChild(pugi::xml_node parent, const char* name, const QString& key, bool create)
{
    if (!parent)
        return {};
    // The first element child whose key matches, ignoring case, wins; text and other non-element
    // children are skipped.
    for (pugi::xml_node child : parent.children()) {
        if (child.type() == pugi::node_element && child.attribute("key")
            && XmlText(child.attribute("key").value()).compare(key, Qt::CaseInsensitive) == 0)
            return child;
    }
    // A null parent returns null before this point, even when create is set.
    if (!create)
        return {};
    pugi::xml_node child = parent.append_child(name);
    SetXmlAttribute(child, "key", key);
    return child;
}

pugi::xml_node TDisplayStore::WindowNode(pugi::xml_node root, const TWindowRef& ref, bool create)
{
    // EX and UI are looked up by name, and when made they get a "key" equal to that name.
    auto child = [create](pugi::xml_node parent, const char* name) {
        if (!parent)
            return pugi::xml_node();
        pugi::xml_node node = FindNodeByPath(parent, QString::fromLatin1(name));
        if (!node && create) {
            node = parent.append_child(name);
            SetXmlAttribute(node, "key", QString::fromLatin1(name));
        }
        return node;
    };
    pugi::xml_node ui = child(child(root, "EX"), "UI");
    pugi::xml_node screen = KeyedChild(ui, "ITEM", ref.ScreenKey, create);
    return KeyedChild(screen, "ITEM", ref.WindowKey, create);
}

bool TDisplayStore::Load(const TWindowRef& ref, TDisplayBackground& background,
                         std::vector<std::unique_ptr<TEXUIItem>>& items)
{
    pugi::xml_document doc;
    if (!LoadXMLFile(doc, ref.FileName))
        return false;
    const pugi::xml_node window = WindowNode(doc.document_element(), ref, false);
    // A file without the window's element is no error: background and items are left as they were.
    if (!window)
        return true;
    background.LoadFrom(window);
    std::vector<std::pair<QString, std::unique_ptr<TEXUIItem>>> loaded;
    for (pugi::xml_node element : window.children()) {
        if (element.type() != pugi::node_element)
            continue;
        auto item = std::make_unique<TEXUIItem>();
        item->LoadFrom(element);
        // With test key "T1", ".SPEED" becomes "T1.SPEED".
        if (ref.RelativeKeys && item->ChannelKey().startsWith(QLatin1Char('.')))
            item->SetChannelKey(ref.TestKey + item->ChannelKey());
        loaded.emplace_back(SortName(item->Position()), std::move(item));
    }
    // The stable sort keeps file order among items with equal positions. Items are appended to
    // those already in the vector.
    std::stable_sort(loaded.begin(), loaded.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : loaded)
        items.push_back(std::move(entry.second));
    return true;
}

bool TDisplayStore::SaveItems(const TWindowRef& ref, const std::vector<TEXUIItem*>& items)
{
    pugi::xml_document doc;
    if (!LoadXMLFile(doc, ref.FileName))
        return false;
    pugi::xml_node window = WindowNode(doc.document_element(), ref, true);
    // Removes every child so that items no longer present vanish; the background stays, being
    // attributes of the element itself.
    while (pugi::xml_node child = window.first_child())
        window.remove_child(child);
    const QString prefix = ref.TestKey + QLatin1Char('.');
    for (TEXUIItem* item : items) {
        pugi::xml_node element = window.append_child("ITEM");
        const QString full = item->ChannelKey();
        // The prefix is matched without case, and the cut keeps the dot: "T1.SPEED" is stored as
        // ".SPEED".
        if (ref.RelativeKeys && !ref.TestKey.isEmpty() && full.startsWith(prefix, Qt::CaseInsensitive))
            item->SetChannelKey(full.mid(ref.TestKey.size()));
        item->SaveTo(element);
        // The full key is put back, so the caller's item is unchanged after the save.
        item->SetChannelKey(full);
    }
    return SaveXMLFile(doc, ref.FileName);
}

bool TDisplayStore::SaveBackground(const TWindowRef& ref, const TDisplayBackground& background)
{
    pugi::xml_document doc;
    if (!LoadXMLFile(doc, ref.FileName))
        return false;
    // Only the window element's attributes change; its item children stay as they are.
    background.SaveTo(WindowNode(doc.document_element(), ref, true));
    return SaveXMLFile(doc, ref.FileName);
}
