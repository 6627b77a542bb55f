/*
 * Converts the 32-bit colours of the definition files to and from text and to QColor. It also
 * reads and writes one display window's background settings with them. ToText and FromText share
 * one name table, so a named colour written by one reads back with the other, and LoadFrom and
 * SaveTo use the pair for all six colour attributes.
 */
#include "shell/display/DisplayBackground.h"

#include "package/files/Format.h"
#include "package/files/XmlAttribute.h"

#include <array>

namespace DisplayColor {

namespace {

// One entry of the name table: ToText takes the first entry whose value matches, and FromText the
// first whose name matches.
struct TNamed
{
    const char* name;
    quint32 color;
};

// The standard colour names of the colour text.
constexpr std::array<TNamed, 20> kNames{{
    {"clBlack", 0x000000},   {"clMaroon", 0x000080},     {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},    {"clPurple", 0x800080},     {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},  {"clRed", 0x0000FF},        {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},    {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
}};

} // namespace

QString ToText(quint32 color)
{
    for (const TNamed& n : kNames) {
        if (n.color == color)
            return QString::fromLatin1(n.name);
    }
    // An unnamed colour is padded to eight upper-case digits: 0x123456 gives $00123456.
    return QLatin1Char('$') + QStringLiteral("%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

bool FromText(const QString& text, quint32& color)
{
    const QString t = text.trimmed();
    for (const TNamed& n : kNames) {
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            color = n.color;
            return true;
        }
    }
    bool ok = false;
    const qlonglong value = t.startsWith(QLatin1Char('$')) ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok, 10);
    // Decimal text may be a signed 32-bit value: -1 passes the range check and becomes 0xFFFFFFFF.
    // On any failure color is left untouched.
    if (!ok || value < -0x80000000LL || value > 0xFFFFFFFFLL)
        return false;
    color = quint32(value);
    return true;
}

QColor ToQColor(quint32 color)
{
    // The top byte is ignored: 0x00123456 gives red 0x56, green 0x34 and blue 0x12.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

} // namespace DisplayColor

namespace {

// A missing attribute or unreadable text leaves color as it was.
void ReadColor(pugi::xml_node element, const char* name, quint32& color)
{
    if (const pugi::xml_attribute a = element.attribute(name))
        DisplayColor::FromText(XmlText(a.value()), color);
}

} // namespace

void TDisplayBackground::LoadFrom(pugi::xml_node element)
{
    if (const pugi::xml_attribute a = element.attribute("refreshtime")) {
        bool ok = false;
        const float value = XmlText(a.value()).trimmed().toFloat(&ok);
        // refreshtime changes only when its trimmed text parses as a float.
        if (ok)
            RefreshTime = value;
    }
    if (const pugi::xml_attribute a = element.attribute("isautosave"))
        IsAutoSave = XmlBoolean(XmlText(a.value()));
    ReadColor(element, "fontcolor", FontColor);
    ReadColor(element, "ufontcolor", UnitFontColor);
    ReadColor(element, "bkcolor", BkColor);
    ReadColor(element, "rfontcolor", RunFontColor);
    ReadColor(element, "rufontcolor", RunUnitFontColor);
    ReadColor(element, "rbkcolor", RunBkColor);
}

void TDisplayBackground::SaveTo(pugi::xml_node element) const
{
    SetXmlAttribute(element, "refreshtime", FormatFixed(double(RefreshTime), 2));
    SetXmlAttribute(element, "isautosave", IsAutoSave ? QStringLiteral("True") : QStringLiteral("False"));
    SetXmlAttribute(element, "fontcolor", DisplayColor::ToText(FontColor));
    SetXmlAttribute(element, "ufontcolor", DisplayColor::ToText(UnitFontColor));
    SetXmlAttribute(element, "bkcolor", DisplayColor::ToText(BkColor));
    SetXmlAttribute(element, "rfontcolor", DisplayColor::ToText(RunFontColor));
    SetXmlAttribute(element, "rufontcolor", DisplayColor::ToText(RunUnitFontColor));
    SetXmlAttribute(element, "rbkcolor", DisplayColor::ToText(RunBkColor));
}
