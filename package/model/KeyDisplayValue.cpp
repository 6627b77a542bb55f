/*
 * Implements the key/display/value base: accessors over the four texts, the parent-prefixed key,
 * two copy forms and the XML round trip. Loading only overwrites fields whose attribute is
 * present, and saving keeps attributes the element already had, so a load and save pass leaves
 * unrelated attributes intact.
 */
#include "package/model/KeyDisplayValue.h"

#include "package/files/XmlAttribute.h"

namespace {
constexpr const char* kAttrKey = "key";
constexpr const char* kAttrChs = "chs";
constexpr const char* kAttrEng = "eng";
constexpr const char* kAttrValue = "value";

void LoadField(pugi::xml_node element, const char* name, QString& field)
{
    // A missing attribute leaves the field as it was, so loading onto a filled object changes only
    // what the element carries.
    if (pugi::xml_attribute attr = element.attribute(name))
        field = XmlText(attr.value());
}

// Writes the field when the element has the attribute already or the field is not empty.
void SaveField(pugi::xml_node element, const char* name, const QString& field)
{
    // An attribute already on the element is rewritten even with an empty field, so a text that
    // was emptied clears the stored one instead of leaving the old value.
    if (element.attribute(name) || !field.isEmpty())
        SetXmlAttribute(element, name, field);
}
} // namespace

TKeyDisplayValue::TKeyDisplayValue() = default;

TKeyDisplayValue::TKeyDisplayValue(const QString& key, const QString& display, const QString& value)
    : m_key(key)
    , m_display(display)
    , m_value(value)
{
}

TKeyDisplayValue::~TKeyDisplayValue() = default;

QString TKeyDisplayValue::GetKey() const
{
    if (!m_parent)
        return m_key;
    // When the parent is itself prefixed, the prefix chains: key "TIME" under "APP" under "SYS"
    // reads "SYS.APP.TIME".
    return m_parent->GetKey() + QLatin1Char('.') + m_key;
}

QString TKeyDisplayValue::GetDisplay() const
{
    return m_display;
}

QString TKeyDisplayValue::GetValue() const
{
    return m_value;
}

void TKeyDisplayValue::SetValue(const QString& value)
{
    m_value = value;
}

void TKeyDisplayValue::AssignKDV(const IKeyDisplayValue* source)
{
    if (!source)
        return;
    // GetKey includes the source's prefix, so the copy stores the whole dotted key as its own key.
    m_key = source->GetKey();
    m_display = source->GetDisplay();
    m_value = source->GetValue();
}

void TKeyDisplayValue::AssignKDV(const TKeyDisplayValue* source)
{
    if (!source || source == this)
        return;
    m_key = source->m_key;
    m_display = source->m_display;
    m_eng = source->m_eng;
    m_value = source->m_value;
    // The parent pointer is shared, not duplicated: both objects then borrow the same parent.
    m_parent = source->m_parent;
}

void TKeyDisplayValue::SetKey(const QString& key)
{
    m_key = key;
}

void TKeyDisplayValue::SetDisplay(const QString& display)
{
    m_display = display;
}

void TKeyDisplayValue::SetEnglish(const QString& english)
{
    m_eng = english;
}

void TKeyDisplayValue::ToDup(IKeyDisplayValue* parent)
{
    m_parent = parent;
}

void TKeyDisplayValue::ClearKDV(bool clearKey)
{
    m_value.clear();
    m_display.clear();
    m_eng.clear();
    m_parent = nullptr;
    if (clearKey)
        m_key.clear();
}

bool TKeyDisplayValue::LoadFrom(pugi::xml_node element)
{
    // A null node leaves every field untouched.
    if (!element)
        return false;
    LoadField(element, kAttrKey, m_key);
    LoadField(element, kAttrChs, m_display);
    LoadField(element, kAttrEng, m_eng);
    LoadField(element, kAttrValue, m_value);
    return true;
}

bool TKeyDisplayValue::SaveTo(pugi::xml_node element)
{
    if (!element)
        return false;
    // The key is written even when empty, so every saved element carries a "key" attribute.
    SetXmlAttribute(element, kAttrKey, m_key);
    SaveField(element, kAttrChs, m_display);
    SaveField(element, kAttrEng, m_eng);
    SaveField(element, kAttrValue, m_value);
    return true;
}
