/*
 * Checks two display helpers against Qt's own font metrics. TDigitForms maps a text to a form with
 * the same length and width. TTextRun lays a text out either from its glyphs or by shaping, then
 * reports a width and, for glyph layouts, one position per character. Each test runs a table of
 * texts through several fonts and compares every result with QFontMetricsF, which measures the
 * text the way a label would.
 */
#include "shell/display/DigitForms.h"
#include "shell/display/TextRun.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QStringList>

namespace {

// Sets the size in pixels rather than points, so the widths in the tables do not depend on the
// screen's resolution.
QFont Font(const char* family, int pixels, bool bold)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

// A text and its form must be equally wide in every font, whether its digits
// give way or not; in the value displays' font they do.
TEST(DigitForms, ATextAndItsFormAreEquallyWideInEveryFont)
{
    const QList<QFont> fonts = {Font("DejaVu Sans Condensed", 56, true), Font("DejaVu Sans Condensed", 19, true),
                                Font("Noto Sans CJK SC", 12, false),     Font("DejaVu Serif", 15, false),
                                Font("Nimbus Roman", 17, false),         Font("C059", 23, true)};
    // The texts mix CJK, signs, separators, exponents, brackets and letter-digit mixes. This
    // covers texts whose digits a form may leave alone as well as plain numbers.
    const QStringList texts = {"12345.6",  "-0.25", "9876543.21", "当前力码:12000", "7.7",  "1/4",
                               "10,000 kN", "1e+12", "(71)",       "V7",            "AV17", "Ta11y"};
    for (const QFont& font : fonts) {
        const TDigitForms forms(font);
        const QFontMetricsF metrics(font);
        for (const QString& text : texts) {
            const QString form = forms.Form(text);
            // The form must keep exactly one character for each character of the text. The ASSERT
            // stops the whole test at the first mismatch, before any widths are compared.
            ASSERT_EQ(form.size(), text.size());
            EXPECT_EQ(metrics.horizontalAdvance(form), metrics.horizontalAdvance(text))
                << qPrintable(font.family() + " " + text + " as " + form);
        }
    }
    const TDigitForms display(Font("DejaVu Sans Condensed", 56, true));
    // In the display font every digit becomes 0 while the sign and decimal point stay: -9876.25
    // becomes -0000.00. A text without digits, such as kN, comes back unchanged.
    EXPECT_EQ(display.Form("12345.6"), "00000.0");
    EXPECT_EQ(display.Form("-9876.25"), "-0000.00");
    EXPECT_EQ(display.Form("kN"), "kN");
}

// Laid out from its glyphs or shaped, a text is as wide as a label measures it.
TEST(TextRun, ALineIsAsWideAsALabelMeasuresIt)
{
    const struct
    {
        const char* text;
        bool fromGlyphs; // in the value displays' font
    } cases[] = {{"12345.67", true}, {"-0.25", true},  {"9876543.21", true}, {"0", true},    {"1,234.5", true},
                 {"kN", false},      {"kN/s", false},  {"NAN", false},       {"-INF", false}, {"1..2", false},
                 {"当前力码:12000", false}, {"", false}};
    for (const QFont& font : {Font("DejaVu Sans Condensed", 56, true), Font("DejaVu Sans Condensed", 13, true),
                              Font("Noto Sans CJK SC", 12, false), Font("DejaVu Serif", 15, false)}) {
        TTextRun run(font);
        const QFontMetricsF metrics(font);
        for (const auto& c : cases) {
            const QString text = QString::fromUtf8(c.text);
            run.Lay(text);
            // Allows 0.01 pixel of difference between the run's width and the width the metrics
            // give.
            EXPECT_NEAR(run.Width(), metrics.horizontalAdvance(text), 0.01) << qPrintable(font.family() + " " + text);
            // The table's fromGlyphs flags hold for the condensed display font only, so the path
            // is checked there alone; in other fonts only the widths must match.
            if (font.family().startsWith(QLatin1String("DejaVu Sans Condensed"))) {
                EXPECT_EQ(run.FromGlyphs(), c.fromGlyphs) << c.text;
            }
            // Positions exist only for glyph layouts: one per character, with the first at the
            // origin.
            if (run.FromGlyphs()) {
                ASSERT_EQ(run.Positions().size(), text.size());
                EXPECT_EQ(run.Positions().first(), QPointF(0, 0));
            }
        }
    }
}
