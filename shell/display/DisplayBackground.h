#pragma once

#include <QColor>
#include <QString>

#include <pugixml.hpp>

// A colour as the definition files keep it: a 32-bit value with red in the
// low byte ($00BBGGRR), written as a colour name ("clBlue") when it has one,
// else "$" and eight hexadecimal digits.
namespace DisplayColor {
inline constexpr quint32 clBlack = 0x000000;
inline constexpr quint32 clTeal = 0x808000;
inline constexpr quint32 clBlue = 0xFF0000;
inline constexpr quint32 clWhite = 0xFFFFFF;
inline constexpr quint32 clMoneyGreen = 0xC0DCC0;

QString ToText(quint32 color);
// A name (any letter case), "$" and hexadecimal digits, or a decimal number;
// false for anything else.
bool FromText(const QString& text, quint32& color);
QColor ToQColor(quint32 color);
} // namespace DisplayColor

// The colours and settings of one display window, kept in the window's
// element of the test definition (eight attributes).
struct TDisplayBackground
{
    float RefreshTime = 0.2f; // s; stored and edited, not used as an interval
    bool IsAutoSave = true;
    // A new window's colours; the definitions shipped with the program set
    // their own.
    quint32 FontColor = DisplayColor::clBlue;
    quint32 UnitFontColor = DisplayColor::clTeal;
    quint32 BkColor = DisplayColor::clMoneyGreen;
    quint32 RunFontColor = DisplayColor::clWhite;
    quint32 RunUnitFontColor = DisplayColor::clTeal;
    quint32 RunBkColor = DisplayColor::clBlue;

    // Reads each attribute the element has; a colour or number that does not
    // read keeps the value before.
    void LoadFrom(pugi::xml_node element);
    // Writes all eight: colours as colour text, "isautosave" "True"/"False",
    // "refreshtime" with two decimals.
    void SaveTo(pugi::xml_node element) const;

    bool operator==(const TDisplayBackground&) const = default;
};
