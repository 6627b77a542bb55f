#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <memory>

// The form of a number's text: the text with each of its digits as '0'.
//
// Measuring a text shapes it, and a value display measures its value on
// every tick. In a font whose digits are all equally wide and kern with
// neither each other nor the characters beside them, every text of one form
// is as wide as the form itself: a width measured once for a form holds for
// every value of that form. Where a digit of the text could change the width,
// its form is the text itself. What a font's digits do is found out once per
// font and shared.
class TDigitForms
{
public:
    explicit TDigitForms(const QFont& font);
    ~TDigitForms();

    TDigitForms(const TDigitForms&) = delete;
    TDigitForms& operator=(const TDigitForms&) = delete;

    // The text's form, or the text itself.
    QString Form(const QString& text) const;
    // Whether the text's glyphs stand side by side at their own advances, as
    // shaping would place them: digits, and characters of the ASCII range
    // that are neutral beside them, no two of those next to each other.
    bool Plain(const QString& text) const;

private:
    struct TFontDigits;
    std::shared_ptr<TFontDigits> m_digits;
};
