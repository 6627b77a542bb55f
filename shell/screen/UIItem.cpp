/*
 * Reads and writes one layout slot's attributes on top of the key/display/value base, and finds a
 * screen's slot list in a definition file's LAYOUT part. ReadLayoutScreen loads the file through
 * LoadLayoutScreen, which locates the screen element, then ReadScreenSlots turns each element
 * child into a TUIItem in document order.
 */
#include "shell/screen/UIItem.h"

#include "package/files/PackedXml.h"
#include "package/files/XmlAttribute.h"

#include <QFileInfo>

namespace {

// A missing attribute gives the fallback (the current value). Text that is not a whole number
// gives 0, so height="abc" reads as 0, while " 12 " reads as 12 after trimming.
int ReadInt(pugi::xml_node element, const char* name, int fallback)
{
    const pugi::xml_attribute a = element.attribute(name);
    if (!a)
        return fallback;
    bool ok = false;
    const int value = XmlText(a.value()).trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

TUIItem::TUIItem() = default;

void TUIItem::ClearKDV(bool clearKey)
{
    TKeyDisplayValue::ClearKDV(clearKey);
    Control = nullptr;
    Tag = 0;
    Visible = false;
    RefKey.clear();
    Height = 0;
    Width = 0;
}

bool TUIItem::LoadFrom(pugi::xml_node element)
{
    // When the base load fails, this class's fields are left as they were.
    if (!TKeyDisplayValue::LoadFrom(element))
        return false;
    Tag = ReadInt(element, "tag", Tag);
    Visible = ReadInt(element, "visible", Visible ? 1 : 0) != 0;
    if (const pugi::xml_attribute a = element.attribute("refkey"))
        RefKey = XmlText(a.value());
    Height = ReadInt(element, "height", Height);
    Width = ReadInt(element, "width", Width);
    return true;
}

bool TUIItem::SaveTo(pugi::xml_node element)
{
    if (!TKeyDisplayValue::SaveTo(element))
        return false;
    SetXmlAttribute(element, "tag", QString::number(Tag));
    SetXmlAttribute(element, "visible", Visible ? QStringLiteral("1") : QStringLiteral("0"));
    SetXmlAttribute(element, "refkey", RefKey);
    SetXmlAttribute(element, "height", QString::number(Height));
    SetXmlAttribute(element, "width", QString::number(Width));
    return true;
}

TUIItems ReadScreenSlots(pugi::xml_node screen, const QString& testKey)
{
    TUIItems slotItems;
    for (pugi::xml_node element : screen.children()) {
        if (element.type() != pugi::node_element)
            continue;
        auto item = std::make_unique<TUIItem>();
        item->LoadFrom(element);
        // For example, test key T1 and refkey ".Chart" give "T1.Chart".
        if (item->RefKey.startsWith(QLatin1Char('.')))
            item->RefKey = testKey + item->RefKey;
        slotItems.push_back(std::move(item));
    }
    return slotItems;
}

// The node returned belongs to the caller's document and is valid only while that document lives.
pugi::xml_node LoadLayoutScreen(pugi::xml_document& document, const QString& fileName, const QString& screenKey)
{
    if (!QFileInfo(fileName).isFile() || !LoadXMLFile(document, fileName))
        return {};
    const pugi::xml_node layout = FindNodeByPath(document.document_element(), QStringLiteral("LAYOUT"));
    return layout ? FindNodeByAttr(layout, QStringLiteral("key"), screenKey) : pugi::xml_node();
}

bool ReadLayoutScreen(const QString& fileName, const QString& screenKey, const QString& testKey, TUIItems& slotItems)
{
    slotItems.clear();
    // The document is local, so each item takes its values out of it before the function returns.
    pugi::xml_document document;
    const pugi::xml_node screen = LoadLayoutScreen(document, fileName, screenKey);
    if (!screen)
        return false;
    slotItems = ReadScreenSlots(screen, testKey);
    return true;
}
