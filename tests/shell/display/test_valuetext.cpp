// The value panels: painted again only where their texts changed.
#include "shell/display/ValueText.h"

#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QWindow>

#include <fontconfig/fontconfig.h>

#include <cmath>

namespace {

// What the window shows: the pixels its backing store holds after the
// paints so far, not a fresh rendering.
QImage Shown(QWidget& window)
{
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage Rendered(QWidget& window)
{
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void SetColours(QWidget& text, const QColor& ground, const QColor& pen)
{
    QPalette colours = text.palette();
    colours.setColor(QPalette::Window, ground);
    colours.setColor(QPalette::WindowText, pen);
    text.setPalette(colours);
}

// Shows the window and waits until the platform has exposed it.
bool ShowExposed(QWidget& window)
{
    window.show();
    for (int turn = 0; turn < 100 && !window.windowHandle()->isExposed(); ++turn)
        QCoreApplication::processEvents();
    return window.windowHandle()->isExposed();
}

} // namespace

// Whatever a panel painted again for each new text, it shows what a fresh
// panel with that text shows: no stale digit, no part of a new one missing.
TEST(ValueText, WhatItShowsAfterEachNewTextIsWhatAFreshPanelShows)
{
    QWidget window;
    window.resize(260, 100);
    auto* text = new TValueText(56, &window);
    text->setGeometry(4, 4, 250, 90);
    SetColours(*text, QColor(0xC0, 0xDC, 0xC0), Qt::blue);
    ASSERT_TRUE(ShowExposed(window));
    QCoreApplication::processEvents();
    // The same length in place, longer, shorter, wider than the room (a
    // smaller font), back, a text that is shaped, empty.
    const char* const values[] = {"123.45", "123.46", "128.96", "-28.96", "1128.96", "28.9", "98765432.10",
                                  "7.00",   "7.01",   "NAN",    "kN/s",   "7.01",    "",     "0.00"};
    for (const char* value : values) {
        text->setText(QString::fromLatin1(value));
        QCoreApplication::processEvents();
        const QImage shown = Shown(window);
        const QImage fresh = Rendered(window);
        ASSERT_EQ(shown.size(), fresh.size());
        EXPECT_TRUE(shown == fresh) << "after " << value;
        if (shown != fresh) {
            SaveScreenshot(window, QStringLiteral("value-text-fresh"));
            const QString dir = qEnvironmentVariable("OSTRANA_SCREENSHOT_DIR");
            if (!dir.isEmpty())
                shown.save(dir + QStringLiteral("/value-text-shown.png"));
        }
    }
}

namespace {

QImage AsLabel(const TValueText& text)
{
    QLabel label(text.text());
    label.setFont(text.TextFont());
    label.setPalette(text.palette());
    label.setAutoFillBackground(true);
    label.setAlignment(Qt::AlignCenter);
    label.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label.resize(text.size());
    return label.grab().toImage();
}

} // namespace

// A panel looks as a sunken label with its text centred in the same font looks.
TEST(ValueText, LooksAsALabelWithItsTextLooks)
{
    const struct
    {
        int design;
        QSize size;
        const char* text;
    } cases[] = {{56, {221, 82}, "77.13"}, {56, {221, 82}, "-1234.5"}, {56, {150, 60}, "98765432.10"},
                 {32, {80, 46}, "2345.6"}, {19, {80, 32}, "kN/s"},     {19, {80, 32}, "MPa"},
                 {19, {80, 32}, "℃"},     {32, {80, 46}, "NAN"},      {32, {80, 46}, ""}};
    for (const auto& c : cases) {
        TValueText text(c.design, nullptr);
        text.resize(c.size);
        text.setText(QString::fromUtf8(c.text));
        SetColours(text, Qt::blue, Qt::white);
        EXPECT_TRUE(text.grab().toImage() == AsLabel(text)) << c.text;
    }
}

// The digits of a value are copied from pictures the panel keeps of each
// glyph at each place within a pixel it was drawn at: value after value, in
// one panel, in every form and colour (and after its colours change), it
// still looks as a label does.
TEST(ValueText, ValueAfterValueItLooksAsALabelDoes)
{
    const struct
    {
        int design;
        QSize size;
        QColor ground, pen;
    } panels[] = {{56, {221, 82}, Qt::blue, Qt::white},
                  {32, {80, 46}, Qt::blue, Qt::cyan},
                  {56, {150, 60}, QColor(0xC0, 0xDC, 0xC0), Qt::black}};
    for (const auto& panel : panels) {
        TValueText text(panel.design, nullptr);
        text.resize(panel.size);
        SetColours(text, panel.ground, panel.pen);
        int wrong = 0;
        for (int i = 0; i < 120 && wrong < 3; ++i) {
            if (i == 80)
                SetColours(text, panel.pen, panel.ground);
            // Values of every length, each digit in many places.
            const double value = (i % 2 ? -1 : 1) * std::pow(10.0, i % 6) * 0.0731 * (i + 1);
            text.setText(QString::number(value, 'f', i % 3));
            const bool same = text.grab().toImage() == AsLabel(text);
            EXPECT_TRUE(same) << panel.design << " px: " << qPrintable(text.text());
            wrong += same ? 0 : 1;
        }
    }
}

namespace {

// Subpixel (LCD) text with full hinting, as a desktop may ask for it, for
// fonts of one pixel size that no other test uses.
constexpr int kSubpixelPixels = 43;

void AskSubpixelText()
{
    const QByteArray rule = QStringLiteral(
                                "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
                                "<match target=\"font\"><test name=\"pixelsize\" compare=\"eq\"><double>%1</double></test>"
                                "<edit name=\"rgba\" mode=\"assign\"><const>rgb</const></edit>"
                                "<edit name=\"hintstyle\" mode=\"assign\"><const>hintfull</const></edit>"
                                "</match></fontconfig>")
                                .arg(kSubpixelPixels)
                                .toUtf8();
    FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(rule.constData()), FcTrue);
}

} // namespace

// With subpixel text a glyph's coloured fringe reaches further than its
// outline: value after value, a digit or two changing at a time, at many
// places within a pixel, the window shows what a fresh paint shows (no
// fringe of an old digit left, none of a new one missing).
TEST(ValueText, WithSubpixelTextWhatItShowsAfterEachNewValueIsWhatAFreshPaintShows)
{
    AskSubpixelText();
    for (int extra = 0; extra < 8; ++extra) {
        QWidget window;
        window.resize(300, 90);
        auto* text = new TValueText(kSubpixelPixels, &window);
        text->setGeometry(3, 5, 250 + extra * 3, 70 + extra);
        SetColours(*text, Qt::black, Qt::white);
        ASSERT_TRUE(ShowExposed(window));
        text->setText(QStringLiteral("1000.00"));
        QCoreApplication::processEvents();
        ASSERT_EQ(text->TextFont().pixelSize(), kSubpixelPixels);
        const QImage first = Rendered(window);
        bool coloured = false;
        for (int y = 0; y < first.height() && !coloured; ++y) {
            for (int x = 0; x < first.width() && !coloured; ++x)
                coloured = qRed(first.pixel(x, y)) != qBlue(first.pixel(x, y));
        }
        ASSERT_TRUE(coloured) << "the text is drawn in subpixels";
        int wrong = 0;
        for (int i = 0; i < 40 && wrong < 2; ++i) {
            const double value = 1000 + 7.31 * i * (extra + 1) + (i % 7) * 0.11;
            text->setText(QString::number(value, 'f', 2));
            QCoreApplication::processEvents();
            const bool same = Shown(window) == Rendered(window);
            EXPECT_TRUE(same) << "panel " << extra << ", after " << qPrintable(text->text());
            wrong += same ? 0 : 1;
        }
    }
}
